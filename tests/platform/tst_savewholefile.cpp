#include "chosts.h"
#include "globals.h"
#include "inifile.h"
#include "listfiles.h"
#include "logappender.h"
#include "savewholefile.h"
#include "secretsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A save that must not fit under the limit, yet small enough to stay in the file's write
// buffer until the last moment: the case a full disk hits with the suite's small files.
constexpr rlim_t FileSizeLimit = 64;

const QByteArray OldText = "the file as it was before the save\n";

// Lowers this process's file size limit while it lives; writes past it fail with EFBIG instead
// of ending the process.
class FileSizeLimitInForce
{
public:
    FileSizeLimitInForce()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signalBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_before;
        limited.rlim_cur = FileSizeLimit;
        m_inForce = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimitInForce()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signalBefore);
    }
    bool inForce() const { return m_inForce; }

private:
    rlimit m_before{};
    void (*m_signalBefore)(int) = SIG_DFL;
    bool m_inForce = false;
};

// One saver of the suite: writes its file in the folder, and says whether it saved.
using Saver = std::function<bool(const QDir &folder)>;

bool saveSettings(const QDir &folder)
{
    IniFile ini;
    for (int i = 0; i < 20; ++i)
        ini.setValue(QStringLiteral("Network"), QStringLiteral("Key%1").arg(i),
                     QStringLiteral("value %1").arg(i));
    return ini.save(folder.filePath(QStringLiteral("corvalen.ini"))).saved();
}

bool saveHostCache(const QDir &folder)
{
    globals().ProgramFolder = folder.path();
    cHosts hosts;
    for (int i = 1; i <= 20; ++i)
        hosts.AddHostToCatcher(QStringLiteral("203.0.113.%1:6346").arg(i), 0, 0);
    return hosts.SaveHostsforNextSession();
}

bool saveBlackList(const QDir &folder)
{
    QList<TitleEntry> entries;
    for (int i = 0; i < 20; ++i)
        entries.append({QStringLiteral("Pop-up title %1").arg(i), true});
    return ListFiles::writeChecked(folder.filePath(QStringLiteral("popups.ini")), entries, true)
        .saved();
}

// Another user, whose folder root's run writes into (a sudo mistake).
constexpr uid_t OtherUser = 65534;
constexpr gid_t OtherGroup = 65534;

// Owner, group and permission bits of the file, as one text for a comparison.
QString ownerOf(const QString &path)
{
    struct stat file = {};
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2 %3")
        .arg(file.st_uid)
        .arg(file.st_gid)
        .arg(file.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// One way a program makes or replaces a file in the folder; the path it wrote.
using Maker = std::function<QString(const QDir &folder)>;

} // namespace

Q_DECLARE_METATYPE(Saver)
Q_DECLARE_METATYPE(Maker)

class TestSaveWholeFile : public QObject
{
    Q_OBJECT

private slots:
    // A save that fails leaves the file it was to replace as it was, says so to its caller and
    // names the file and the reason in one line.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<Saver>("save");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("overSizeLimit"); // else the file's name is a folder's
        const struct
        {
            const char *name;
            Saver save;
            const char *fileName;
        } savers[] = {
            {"settings", saveSettings, "corvalen.ini"},
            {"host cache", saveHostCache, "hosts.txt"},
            {"black list", saveBlackList, "popups.ini"},
        };
        for (const auto &saver : savers) {
            for (const bool overSizeLimit : {true, false}) {
                QTest::addRow("%s, %s", saver.name,
                              overSizeLimit ? "over the file size limit" : "a folder in the way")
                    << saver.save << QString::fromLatin1(saver.fileName) << overSizeLimit;
            }
        }
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(Saver, save);
        QFETCH(QString, fileName);
        QFETCH(bool, overSizeLimit);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString path = folder.filePath(fileName);
        if (overSizeLimit) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write(OldText), OldText.size());
        } else {
            QVERIFY(folder.mkpath(fileName + QStringLiteral("/inside")));
        }
        const QString reason = overSizeLimit ? QStringLiteral("File too large") : ".+";
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^cannot save %1: %2$")
                                                 .arg(QRegularExpression::escape(path), reason)));

        std::optional<FileSizeLimitInForce> limit;
        if (overSizeLimit) {
            limit.emplace();
            QVERIFY(limit->inForce());
        }
        const bool saved = save(folder);
        limit.reset();

        QVERIFY(!saved);
        if (overSizeLimit) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), OldText);
        } else {
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/inside")));
        }
        // Nothing is left behind beside it.
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{fileName});
    }

    void rootsRunLeavesTheFolderToItsUser_data();
    void rootsRunLeavesTheFolderToItsUser();
};

void TestSaveWholeFile::rootsRunLeavesTheFolderToItsUser_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<QString>("owner");
    const QString theirs = QStringLiteral("%1:%2 ").arg(OtherUser).arg(OtherGroup);
    QTest::newRow("a file replaced keeps owner, group and mode") << Maker([](const QDir &folder) {
        const QString path = folder.filePath(QStringLiteral("hosts.txt"));
        QFile old(path);
        if (!old.open(QIODevice::WriteOnly) || old.write(OldText) != OldText.size() ||
            ::fchown(old.handle(), OtherUser, OtherGroup) != 0 || ::fchmod(old.handle(), 0640) != 0)
            return QString();
        old.close();
        return saveWholeFile(path, "new\n").saved() ? path : QString();
    }) << theirs + "0640";
    QTest::newRow("a new file") << Maker([](const QDir &folder) {
        const QString path = folder.filePath(QStringLiteral("corvalen.ini"));
        return writeIniValue(path, "Network", "Port", "6346").saved() ? path : QString();
    }) << theirs + "0644";
    QTest::newRow("a new log") << Maker([](const QDir &folder) {
        const QString path = folder.filePath(QStringLiteral("receive.log"));
        LogAppender log(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return log.append(path, "line\r\n") ? path : QString();
    }) << theirs + "0600";
    QTest::newRow("a new secrets file") << Maker([](const QDir &folder) {
        const QString path = folder.filePath(QStringLiteral("secrets.ini"));
        return SecretsFile(path).setValue("MailBox0", "Password", "pw").saved() ? path : QString();
    }) << theirs + "0600";
}

// Root's run on a user's data folder leaves every file in it to that user: a file it replaces
// keeps its owner, group and mode, and what it makes takes the folder's owner and group.
void TestSaveWholeFile::rootsRunLeavesTheFolderToItsUser()
{
    QFETCH(Maker, make);
    QFETCH(QString, owner);
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    const mode_t umaskBefore = ::umask(022);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QVERIFY(::chown(QFile::encodeName(folder.path()).constData(), OtherUser, OtherGroup) == 0);
    const QString path = make(folder);
    ::umask(umaskBefore);
    QVERIFY(!path.isEmpty());
    QCOMPARE(ownerOf(path), owner);
    // Nothing of root's is left beside it.
    for (const QString &name :
         folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        QVERIFY2(ownerOf(folder.filePath(name)).startsWith(owner.left(owner.indexOf(u' '))),
                 qPrintable(name));
}

QTEST_GUILESS_MAIN(TestSaveWholeFile)
#include "tst_savewholefile.moc"
