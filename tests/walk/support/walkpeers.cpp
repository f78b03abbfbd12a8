/*
 * Prepares the walk's two corvnode peers and takes them down again. start() makes a temporary home
 * for each, has makeSongs() fill the shared folders, writes the settings and only then starts the
 * processes, since a node scans its share once it runs. B comes first because C is told B's
 * address and port on its command line. The output lines of both are then waited for before the
 * setup gets the homes and ports. A failing step leaves its reason in m_error through fail(), and
 * stop() ends whichever nodes are running.
 */
#include "walkpeers.h"

#include "../../libraryserver/tonemp3.h"
#include "inifile.h"
#include "nodenetwork.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int ScanWaitMs = 90000;
constexpr char SongName[] = "tarnwood marimba.mp3";
constexpr char SecondSongName[] = "tarnwood glockenspiel.mp3";
// At lame's 128 kbit/s: about 300 KB, and about 400 KB for the second song.
constexpr int SongSeconds = 19;
// At 128 kbit/s a second of sound takes 16000 bytes, so 25 seconds make about 400000. At 20 KB a
// second that is some 20 seconds of transfer, time enough to exit the client in the middle of it.
constexpr int SecondSongSeconds = 25;

QString shareFolder(const QTemporaryDir &home)
{
    return home.filePath(QStringLiteral("share"));
}

} // namespace

WalkPeers::WalkPeers(const QString &folder, const QString &program)
    : m_folder(folder), m_b(program), m_c(program)
{
}

WalkPeers::~WalkPeers()
{
    stop();
}

// Returns false whatever the text, so a caller can record the reason and leave in one statement.
bool WalkPeers::fail(const QString &error)
{
    m_error = error;
    return false;
}

// Needs both home folders to exist already. The encoded originals stay in m_folder, outside the
// shares, and the setup points to those: the client runs compare their downloads with them.
bool WalkPeers::makeSongs(WalkSetup &setup)
{
    const QDir folder(m_folder);
    const QString wav = folder.filePath(QStringLiteral("tones.wav"));
    const QString longWav = folder.filePath(QStringLiteral("longer tones.wav"));
    if (!ToneMp3::writeTonesWav(wav, SongSeconds) ||
        !ToneMp3::writeTonesWav(longWav, SecondSongSeconds, 1))
        return fail(QStringLiteral("python3 could not write the tones"));
    const QString song = ToneMp3::encode(wav, folder.filePath(QLatin1String(SongName)),
                                         {QStringLiteral("-b"), QStringLiteral("128")});
    const QString second = ToneMp3::encode(longWav, folder.filePath(QLatin1String(SecondSongName)),
                                           {QStringLiteral("-b"), QStringLiteral("128")});
    if (song.isEmpty() || second.isEmpty())
        return fail(QStringLiteral("lame could not encode the tones"));
    QFile::remove(wav);
    QFile::remove(longWav);
    const QString shareB = shareFolder(*m_homeB);
    const QString shareC = shareFolder(*m_homeC);
    if (!QDir().mkpath(shareB) || !QDir().mkpath(shareC) ||
        !QFile::copy(song, shareB + QLatin1Char('/') + QLatin1String(SongName)) ||
        !QFile::copy(song, shareC + QLatin1Char('/') + QLatin1String(SongName)) ||
        !QFile::copy(second, shareB + QLatin1Char('/') + QLatin1String(SecondSongName)))
        return fail(QStringLiteral("cannot fill the peers' shared folders"));
    setup.song = song;
    setup.secondSong = second;
    return true;
}

bool WalkPeers::start(WalkSetup &setup)
{
    m_homeB = std::make_unique<QTemporaryDir>(m_folder + QStringLiteral("/peer-b-XXXXXX"));
    m_homeC = std::make_unique<QTemporaryDir>(m_folder + QStringLiteral("/peer-c-XXXXXX"));
    if (!m_homeB->isValid() || !m_homeC->isValid())
        return fail(QStringLiteral("cannot make the peers' folders"));
    if (!makeSongs(setup))
        return false;
    const QStringList shared{QStringLiteral("SharedExtensions=mp3"),
                             QStringLiteral("MonitorFilesForChanges=False")};
    // Both peers get the same settings apart from the address, on which the two nodes are told
    // apart on one machine.
    for (const QTemporaryDir *home : {m_homeB.get(), m_homeC.get()}) {
        const QString address =
            QLatin1String(home == m_homeB.get() ? WalkSetup::AddressB : WalkSetup::AddressC);
        if (!writeNodeSettings(*home, address, false, 5, shared) ||
            !writeIniValue(home->filePath(QStringLiteral("corvalen.ini")),
                           QStringLiteral("Uploads"), QStringLiteral("MaximumUploadSpeed"),
                           QStringLiteral("20")))
            return fail(QStringLiteral("cannot write the peers' settings"));
    }

    // An empty port stands for a failed start, here and for C below.
    const QString portB = startNode(m_b, *m_homeB, QLatin1String(WalkSetup::AddressB),
                                    {QStringLiteral("--share"), shareFolder(*m_homeB)});
    if (portB.isEmpty())
        return fail(QStringLiteral("peer B did not start"));
    const QString hostB = QLatin1String(WalkSetup::AddressB) + QLatin1Char(':') + portB;
    const QString portC = startNode(
        m_c, *m_homeC, QLatin1String(WalkSetup::AddressC),
        {QStringLiteral("--share"), shareFolder(*m_homeC), QStringLiteral("--connect"), hostB});
    if (portC.isEmpty())
        return fail(QStringLiteral("peer C did not start"));
    // The count takes in the library's own web page.
    if (waitLine(m_b, QStringLiteral("library scanned 3"), ScanWaitMs).isEmpty() ||
        waitLine(m_c, QStringLiteral("library scanned 2"), ScanWaitMs).isEmpty())
        return fail(QStringLiteral("the peers did not scan their songs"));
    if (waitLine(m_c, QStringLiteral("connection ") + QRegularExpression::escape(hostB) +
                          QStringLiteral(" socket \\d+ connected"))
            .isEmpty())
        return fail(QStringLiteral("C did not connect to B"));

    setup.homeB = m_homeB->path();
    setup.homeC = m_homeC->path();
    setup.portB = quint16(portB.toUInt());
    setup.portC = quint16(portC.toUInt());
    return true;
}

void WalkPeers::tellC(const QString &line)
{
    m_c.sendLine(line);
}

// May be called again: runWalk() calls it and the destructor does so once more, when ended nodes
// have the process id 0 and are passed over.
void WalkPeers::stop()
{
    for (NodeProcess *node : {&m_b, &m_c}) {
        if (node->processId() == 0)
            continue; // not started, or ended already
        // Asked to quit first, each node has ten seconds to end by itself before it is killed.
        node->sendLine(QStringLiteral("quit"));
        if (!node->waitForFinished(10000))
            node->kill();
    }
}
