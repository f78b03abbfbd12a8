/*
 * Runs one download as a state machine driven by its timer. setDownStatus() enters a state, notes
 * the time and starts the timer; each tick then goes to the handler for that state, which
 * refreshes the displayed figures or reports an expired wait to the manager. Ending, queueing and
 * starting a download are left to the manager. The rest keeps the list of sources, with the
 * current one held outside the list of alternates, and moves the finished file out of the
 * temporary folder.
 */
#include "cdownload.h"

#include "cdownloadmanager.h"
#include "csocket.h"
#include "ctimer.h"
#include "downloadfiles.h"
#include "downloadlibrary.h"
#include "globals.h"
#include "heldfolder.h"
#include "localname.h"
#include "tickcount.h"
#include "timescale.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

QString infoLine(const QString &text)
{
    return QLatin1Char('<') +
           QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) +
           QLatin1Char('>') + text;
}

// The states whose waits or speeds are measured from downTime, which setDownStatus() restarts for
// them. Completed is left out on purpose: UpdateInactive() still needs the moment at which the
// transfer began.
bool isLive(int status)
{
    switch (status) {
    case cDownload::StatusConnecting:
    case cDownload::StatusSentPush:
    case cDownload::StatusHandshaking:
    case cDownload::StatusDownloading:
    case cDownload::StatusBusy:
    case cDownload::StatusRejected:
        return true;
    default:
        return false;
    }
}

} // namespace

cDownload::cDownload(cDownloadManager &manager)
    : QObject(&manager), m_manager(manager), m_timer(new cTimer(this))
{
    m_timer->setInterval(TickInterval);
    connect(m_timer, &cTimer::Tick, this, &cDownload::dTimer_Tick);
}

cDownload::~cDownload()
{
    m_timer->setEnabled(false);
}

bool cDownload::timerEnabled() const
{
    return m_timer->Enabled();
}

// Entering a live state restarts its clock, even when the state is the same as before, so
// connecting and handshaking each get their full time. The timer is started for finished states
// too: they need one more tick, in which UpdateInactive() settles the figures and stops it. The
// manager is told last, when status and times already agree.
void cDownload::setDownStatus(int status)
{
    m_status = status;
    if (status != StatusCompleted)
        m_moveFailure.clear();
    m_timer->setEnabled(true);
    const quint32 now = GetTickCount();
    if (isLive(status))
        downTime = now;
    CurrentServer.LastAction = status;
    CurrentServer.LastActionTime = now;
    m_manager.statusChanged(*this);
}

// Scales the time left back to unscaled seconds: for 15 seconds run in 1500 ms, 300 ms elapsed
// leaves 1200 * 15 / 1500 = 12. An overdue wait gives a negative number, and a wait without length
// gives 0, which the callers take as run out. Because of the rounding, half a second left already
// counts as 0.
qint32 cDownload::remainingSeconds(qint64 seconds, qint64 lengthMs) const
{
    if (seconds <= 0 || lengthMs <= 0)
        return 0;
    const double elapsed = tickDiff(GetTickCount(), downTime);
    return qint32(
        std::nearbyint((double(lengthMs) - elapsed) * double(seconds) / double(lengthMs)));
}

void cDownload::dTimer_Tick()
{
    switch (m_status) {
    case StatusConnecting:
    case StatusHandshaking: {
        const qint32 remaining =
            remainingSeconds(ConnectSeconds, TimeScale::timeoutMs(ConnectSeconds * 1000));
        downTimeToShow = remaining;
        if (remaining <= 0) {
            // An overdue wait would otherwise show as a negative time.
            downTimeToShow = 0;
            m_manager.KillADownload(downKey, 0,
                                    m_status == StatusConnecting
                                        ? QStringLiteral("Connection timed out, Download Stoppped")
                                        : QStringLiteral("Handshake timed out, Download Stoppped"));
        }
        break;
    }
    case StatusSentPush:
        UpdatePusher();
        break;
    case StatusDownloading:
        UpdateDownloadValues();
        break;
    case StatusBusy:
    case StatusRejected:
        UpdateWaiter();
        break;
    case StatusQueued:
    case StatusCompleted:
    case StatusAborted:
    case StatusTimedOut:
    case StatusNotShared:
    case StatusIncomplete:
    case StatusNoResume:
        UpdateInactive();
        break;
    default:
        break;
    }
}

// PushTime is read again on each tick, so a changed setting also applies to a push already sent. A
// setting of 0 ends the wait on the first tick.
void cDownload::UpdatePusher()
{
    const qint64 seconds = globals().PushTime;
    const qint32 remaining = remainingSeconds(seconds, TimeScale::timeoutMs(seconds * 1000));
    if (remaining > 0)
        downTimeToShow = remaining;
    else
        m_manager.KillADownload(downKey, 8, QStringLiteral("Push Not Answered, Download Stoppped"));
}

// Shared by the busy and rejected states. When the retry delay has run out, the download is not
// ended but goes back to the manager's queue.
void cDownload::UpdateWaiter()
{
    const qint64 seconds = globals().RetryDelay;
    const qint32 remaining = remainingSeconds(seconds, TimeScale::ms(seconds * 1000));
    if (remaining > 0) {
        downTimeToShow = remaining;
        return;
    }
    m_manager.QueueMe(*this);
    m_manager.FloodDownloads();
}

// Speeds are in bytes per millisecond. The shown speed covers the time since the last tick, while
// the time left uses the average since the transfer began, so that it jumps about less. An unknown
// total size, held as a negative number, shows 0 for the time left.
void cDownload::UpdateDownloadValues()
{
    const quint32 now = GetTickCount();
    const qint32 sinceStart = tickDiff(now, downTime);
    const qint32 sinceTick = tickDiff(now, m_lastTick);
    const double average =
        sinceStart > 0 ? double(downCurrentSize - downStartSize) / sinceStart : 0;
    if (average > 0 && sinceTick > 0) {
        downSpeed = float(double(downCurrentSize - m_lastSize) / sinceTick);
        // Bytes divided by 1000 and then by bytes per millisecond give seconds: 3,000,000 bytes
        // left at an average of 50 make 3000 / 50 = 60.
        downTimeToShow = downTotalSize < 0
                             ? 0
                             : qint32(std::nearbyint(
                                   (double(downTotalSize - downCurrentSize) / 1000) / average));
        // Tried once in the life of the download, as soon as enough of the file is there;
        // m_extraChecked is set even when nothing was read. The added space means that a result of
        // one character is an empty description, which is dropped.
        if (downCurrentSize > DescriptionBytes && !m_extraChecked) {
            if (downFilename.right(3).toLower() == "mp3" && m_manager.library()) {
                downExtra = m_manager.library()->GetMP3Data(downTempFileName) + QLatin1Char(' ');
                if (downExtra.size() <= 1)
                    downExtra.clear();
            }
            m_extraChecked = true;
        }
    } else {
        downSpeed = 0;
        downTimeToShow = 0;
    }
    // The next tick measures its speed from these two values, so they are stored whether or not a
    // speed could be worked out this time.
    m_lastSize = downCurrentSize;
    m_lastTick = now;
    // A source that sends nothing, not even after the good reply, is given up.
    if (downSpeed == 0 && CurrentServer.LastActionTime > 0 &&
        tickDiff(now, CurrentServer.LastActionTime) > TimeScale::timeoutMs(StallMs))
        m_manager.KillADownload(downKey, 14, QStringLiteral("No Data Received in 60 seconds."));
}

void cDownload::UpdateInactive()
{
    if (m_status == StatusCompleted) {
        // downTime still holds the start of the transfer, so the speed becomes the average of the
        // whole transfer and the time left turns into the time taken, in seconds.
        const qint32 elapsed = tickDiff(GetTickCount(), downTime);
        downSpeed = elapsed > 0 ? float(double(downCurrentSize - downStartSize) / elapsed) : 0;
        downTimeToShow = qint32(std::nearbyint(elapsed / 1000.0));
    } else {
        downSpeed = 0;
        downTimeToShow = 0;
    }
    // Nothing changes any more in these states; the next setDownStatus() starts the timer again.
    m_timer->setEnabled(false);
}

// Besides counting, this puts off the stall rule in UpdateDownloadValues(), which measures from
// LastActionTime. The percentage stays 0 while the total size is unknown or zero.
void cDownload::AddBytesToFileCount(qint64 bytes)
{
    downCurrentSize += bytes;
    downPercentDone = downTotalSize > 0 ? float(double(downCurrentSize) / downTotalSize * 100) : 0;
    CurrentServer.LastActionTime = GetTickCount();
}

void cDownload::InitInfoLine(const QString &text)
{
    downInfo = infoLine(text);
}

void cDownload::AddInfoLine(const QString &text)
{
    if (!downInfo.isEmpty())
        downInfo += QStringLiteral("\r\n");
    downInfo += infoLine(text);
}

// The current source is recognised by its client ID, the alternates by alternateKey(); a source
// already known is ignored. downServerCount includes the current source, hence the added one.
void cDownload::AddAlternateServer(const cDownloadServer &server)
{
    if (server.dlsClientID == CurrentServer.dlsClientID)
        return;
    const QString key = server.alternateKey();
    for (const cDownloadServer &alternate : std::as_const(AlternateServers)) {
        if (alternate.alternateKey() == key)
            return;
    }
    AlternateServers.append(server);
    downServerCount = qint32(AlternateServers.size()) + 1;
}

// Takes the first alternate and, if the old source is kept, puts that one at the end, so repeated
// calls go round the list. CurrentServer has to be replaced before AddAlternateServer() is called,
// since that refuses a source with the current one's ID. Without alternates nothing happens.
void cDownload::SwitchToANewServer(bool keepOldOne)
{
    if (AlternateServers.isEmpty())
        return;
    const cDownloadServer old = CurrentServer;
    CurrentServer = AlternateServers.takeFirst();
    if (keepOldOne)
        AddAlternateServer(old);
    else
        --downServerCount;
    ++m_switches;
    downHostAddress = CurrentServer.dlsIP;
    // Location and version described the old host, and the push count belonged to it.
    downLocationID = -1;
    downLocationName.clear();
    downVersion.clear();
    downPushCount = 0;
    InitInfoLine(QStringLiteral("Switched servers:") + old.dlsIP + QStringLiteral(" to ") +
                 CurrentServer.dlsIP);
    const quint32 now = GetTickCount();
    // Must be worked out before setDownStatus(), which overwrites LastActionTime. With an unscaled
    // delay of 30 seconds, a source last used 20 seconds ago has 10 left and counts as recently
    // used. It then waits the full delay again, not just the remainder.
    const bool recentlyUsed =
        CurrentServer.LastActionTime > 0 && TimeScale::ms(qint64(globals().RetryDelay) * 1000) -
                                                    tickDiff(now, CurrentServer.LastActionTime) >=
                                                0;
    // Ends the quick round through the sources: with three of them, the first three switches may
    // start the next source at once, while the fourth waits or queues. m_switches is not reset, so
    // later switches also come this way unless more sources are added.
    if (m_switches > downServerCount) {
        if (recentlyUsed)
            setDownStatus(StatusRejected);
        else
            m_manager.QueueMe(*this);
        m_manager.FloodDownloads();
    } else if (recentlyUsed) {
        setDownStatus(StatusBusy);
        m_manager.FloodDownloads();
    } else {
        m_manager.StartQueuedDownload(*this);
    }
}

// Makes the chosen alternate current and then ends the running attempt through the manager. Unlike
// SwitchToANewServer() it keeps the earlier info lines and leaves m_switches alone. An unknown key
// changes nothing.
void cDownload::SwitchToSpecifiedServer(const QString &serverKey)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < AlternateServers.size(); ++i) {
        if (AlternateServers[i].alternateKey() == serverKey)
            at = i;
    }
    if (at < 0)
        return;
    const cDownloadServer old = CurrentServer;
    CurrentServer = AlternateServers.takeAt(at);
    // Counted before the old source is put back, so the number is right even if
    // AddAlternateServer() refuses it.
    downServerCount = qint32(AlternateServers.size()) + 1;
    AddAlternateServer(old);
    downHostAddress = CurrentServer.dlsIP;
    downLocationID = -1;
    downLocationName.clear();
    downVersion.clear();
    downPushCount = 0;
    const QString change = old.dlsIP + QStringLiteral(" to ") + CurrentServer.dlsIP;
    AddInfoLine(QStringLiteral("Switched specific servers:") + change);
    m_manager.KillADownload(downKey, 7, QStringLiteral("Switched servers:") + change);
}

// Places running downloads above all other states, ordered by progress: 42.5 percent gives 142.5,
// while the remaining status codes stay at 12 or below.
float cDownload::GetSortStatusValue() const
{
    return m_status == StatusDownloading ? 100.0f + downPercentDone : float(m_status);
}

// While downloading, the text is the bare percentage, without a sign. iconNum is left untouched in
// the other states, so the caller has to give it a value beforehand.
QString cDownload::GetStatus(int *iconNum) const
{
    switch (m_status) {
    case StatusConnecting:
        return QStringLiteral("Connecting");
    case StatusSentPush:
        return QStringLiteral("Sent push");
    case StatusHandshaking:
        return QStringLiteral("Handshaking");
    case StatusDownloading:
        if (iconNum)
            *iconNum = -2;
        return QString::number(downPercentDone, 'g', 7);
    case StatusQueued:
        return QStringLiteral("Queued: %1 of %2").arg(QueuePosition).arg(m_manager.QueueCount());
    case StatusBusy:
        return QStringLiteral("Host is busy, waiting");
    case StatusCompleted:
        if (!bCantMoveFile)
            return QStringLiteral("Completed");
        return m_moveFailure.isEmpty()
                   ? QStringLiteral("Unable to move temp file")
                   : QStringLiteral("Unable to move temp file: ") + m_moveFailure;
    case StatusAborted:
        return QStringLiteral("Aborted");
    case StatusTimedOut:
        return QStringLiteral("Timed out");
    case StatusNotShared:
        return QStringLiteral("They are no longer sharing this file");
    case StatusIncomplete:
        return bNoPush ? QStringLiteral("Firewalled") : QStringLiteral("Incomplete");
    case StatusRejected:
        return QStringLiteral("Connection rejected, waiting");
    case StatusNoResume:
        return QStringLiteral("Resume not supported");
    default:
        return QStringLiteral("I dunno") + QString::number(m_status);
    }
}

void cDownload::DeleteTempFile()
{
    // The file is closed before it is removed, as some platforms will not delete an open one.
    tempFile.reset();
    // Only a file of ours: a stored path that points elsewhere is never deleted.
    if (DownloadFiles::usableTempFile(downTempFileName, globals().TempDirectory))
        QFile::remove(HeldFolder::reachablePath(downTempFileName));
    // Path and size are reset even when the file was not removed, so the download no longer refers
    // to it.
    downTempFileName.clear();
    downCurrentSize = 0;
}

// Can be called again after a failure: the status stays completed and the temporary path is kept,
// so a later call repeats the move. Folder watching, if it was on for a shared target folder, is
// suspended during the move. Both ways out turn it on again, and a new early return would have to
// do the same.
void cDownload::MoveCompletedFile()
{
    // By its cleaned path, as the move reaches it: the library would follow "data/../dl" through
    // a link on the data folder's path to the neighbour of the link's target.
    const QString folder = QDir::cleanPath(globals().DownloadsDirectory);
    DownloadLibrary *library = m_manager.library();
    const bool shared = library && library->CheckIfDirectoryShared(folder);
    // This is true only with a library, so the later checks of watchOff also cover a null library.
    const bool watchOff = shared && library->WatchMyDirectories();
    if (watchOff)
        library->setWatchMyDirectories(false);
    if (attemptSocket)
        attemptSocket->mvarTransferFileOpen = false;
    // Closing writes out buffered bytes, which must be in the file before its size is compared and
    // it is moved.
    tempFile.reset();

    QString finalPath;
    // This reason stands when the path is refused below and no move is tried.
    QString why = QStringLiteral("The temporary file is missing");
    if (DownloadFiles::usableTempFile(downTempFileName, globals().TempDirectory)) {
        // Bytes beyond the size (an old longer file written over) do not belong to the file.
        const QString reached = HeldFolder::reachablePath(downTempFileName);
        // With a total of 1000 and 1200 bytes on disk, the last 200 are cut off. A negative total
        // means the size is unknown, and nothing is cut.
        if (downTotalSize >= 0 && QFileInfo(reached).size() > downTotalSize)
            QFile::resize(reached, downTotalSize);
        finalPath = DownloadFiles::moveIntoFolder(downTempFileName, folder,
                                                  LocalName::make(downFilename), &why);
    }
    // An empty path is the sign of failure. The reason is kept in m_moveFailure, where GetStatus()
    // finds it until a move succeeds or the status changes.
    if (finalPath.isEmpty()) {
        bCantMoveFile = true;
        m_moveFailure = why;
        if (watchOff)
            library->setWatchMyDirectories(true);
        AddInfoLine(QStringLiteral("Unable to move file moved from temp directory: ") + why);
        // A temporary file already deleted is named by the download instead.
        qWarning("Corvalen: cannot move %s into %s: %s",
                 qPrintable(downTempFileName.isEmpty() ? displayName() : downTempFileName),
                 qPrintable(folder), qPrintable(why));
        return;
    }
    bCantMoveFile = false;
    m_moveFailure.clear();
    // The name on disk can differ from the one the network gave, so the download takes it over, as
    // UTF-8 because displayName() decodes it that way.
    downFilename = QFileInfo(finalPath).fileName().toUtf8();
    downTempFileName.clear();
    AddInfoLine(QStringLiteral("File moved from temp directory and named:") + finalPath);
    if (shared && library->AddNewDownloadToShared(QFileInfo(finalPath).fileName(), folder))
        library->NewDownload();
    if (watchOff)
        library->setWatchMyDirectories(true);
    // Comes last, when the name is final, the library has been told and watching is back on.
    m_manager.fileMoved(*this, finalPath);
}
