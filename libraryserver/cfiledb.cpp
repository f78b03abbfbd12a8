/*
 * Keeps the table of shared files and its search index in step with the disk and answers queries
 * from them. A full scan goes from startScanning through the delay timer and DoScan to runScan; a
 * change in a watched folder goes through onChangeDetected to a rescan of that folder. Changes
 * asked for during a scan are stored by afterScan and run in order by endScan. Row 0 of the table
 * is the web page, made at the first scan, and writeWebPage renews it after scans, additions and
 * removals.
 */
#include "cfiledb.h"

#include "cdirectoryscan.h"
#include "cextensionfilter.h"
#include "cindexrebuild.h"
#include "cquerymatcher.h"
#include "csearchqueue.h"
#include "cwatchdirforfilechanges.h"
#include "heldfolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QFileInfo>

#include <limits>

namespace {
const QString WebPageDescription = QStringLiteral("My Webpage");
} // namespace

cFileDB::cFileDB(const QString &programFolder, QObject *parent)
    : QObject(parent), m_programFolder(programFolder), m_searchQueue(new cSearchQueue(this)),
      m_scanTimer(new XTimer(this))
{
    m_scanTimer->setInterval(ScanDelayMs);
    connect(m_scanTimer, &XTimer::Tick, this, [this] {
        // Switched off first: left on, the timer would tick again and isScanIdle() would stay
        // false after the scan.
        m_scanTimer->setEnabled(false);
        DoScan();
    });
    connect(m_searchQueue, &cSearchQueue::match, this, &cFileDB::DoSearch);
}

void cFileDB::failCall(const char *errorName, const QString &message)
{
    // The error reply takes the place of the slot's own return value, so getWebPage can go on and
    // return its empty record.
    if (calledFromDBus())
        sendErrorReply(QString::fromLatin1(errorName), message);
    else
        qWarning().noquote() << "cFileDB:" << message;
}

void cFileDB::setMaxHits(qint16 maxHitsAllowed)
{
    m_maxHits = qMin(maxHitsAllowed, MaxHitsLimit);
}

cFile cFileDB::getWebPage()
{
    cFile record;
    if (!Item(0, record))
        failCall(CorvDB::ErrorFailed, QStringLiteral("there is no web page before the first scan"));
    return record;
}

bool cFileDB::Item(qint32 Index, cFile &record) const
{
    const std::optional<cFile> file = m_table.Item(Index);
    if (!file)
        return false;
    record = *file;
    return true;
}

// --- Scans ---------------------------------------------------------------------------

bool cFileDB::isScanIdle() const
{
    // The delay before a scan counts as busy too: work asked for while the timer runs waits until
    // that scan has ended.
    return !m_scan && !m_scanTimer->Enabled();
}

void cFileDB::afterScan(std::function<void()> work)
{
    if (isScanIdle())
        work();
    else
        m_afterScan.append(std::move(work));
    updateScanning();
}

void cFileDB::afterScanReplying(std::function<QVariantList()> work)
{
    // When idle, the work runs before this returns and the ordinary D-Bus reply follows. Its
    // result is dropped here, so AddNewDownloadToShared handles the idle case itself.
    if (isScanIdle() || !calledFromDBus()) {
        afterScan([work] { work(); });
        return;
    }
    // connection() and message() are valid only during the call, so the stored work holds copies
    // and sends the reply once it has run.
    setDelayedReply(true);
    QDBusConnection caller = connection();
    const QDBusMessage call = message();
    afterScan([work, caller, call]() mutable { caller.send(call.createReply(work())); });
}

void cFileDB::updateScanning()
{
    m_searchQueue->setScanning(!isScanIdle());
}

void cFileDB::startScanning()
{
    if (m_fullScanRequested)
        return; // the waiting scan will see everything
    // Cleared when DoScan starts: requests before that merge into one scan, and one made while it
    // runs queues another.
    m_fullScanRequested = true;
    afterScan([this] { m_scanTimer->setEnabled(true); });
}

void cFileDB::DoScan()
{
    m_fullScanRequested = false;
    // The page has to be the first row added, as it is addressed as row 0 throughout. addDownload
    // and onChangeDetected test m_firstScanDone for this. The size "1" holds until writeWebPage
    // knows the file's length.
    if (!m_firstScanDone) {
        m_firstScanDone = true;
        cFileRow page;
        page.name = QString::fromLatin1(cWebPage::FileName);
        page.directory = m_programFolder + QLatin1Char('/');
        page.size = QStringLiteral("1");
        page.description = WebPageDescription;
        page.extension = QStringLiteral("html");
        page.available = QStringLiteral("t");
        // The row is answered like any file even when the page cannot be written.
        page.hitRecord = cFileTable::hitRecord(0, 1, page.name, page.description);
        m_table.addRow(page, 0);
    }
    // Done before the walk, which turns only the files it finds back to available; a deleted one
    // stays unavailable.
    m_table.markUnavailable(QString());
    const QStringList directories = GetDirectories();
    runScan(directories, true, [this, directories] {
        if (!directories.isEmpty() && m_watchMyDirectories) {
            StopWatchingDirectories();
            StartWatchingDirectories();
        }
        emit ScanDone(FileCount());
    });
}

void cFileDB::RescanChangedDirectory(const QString &dir)
{
    m_table.markUnavailable(dir);
    runScan({dir}, false, [this, dir] {
        emit ScanDone(FileCount());
        emit FilesChanged(dir);
    });
}

void cFileDB::runScan(const QStringList &directories, bool fullScan, std::function<void()> done)
{
    // No other scan may be running here, as m_scan is replaced. The scan keeps its own copy of the
    // filter, so changed settings count from the next one. It gets all shared directories even
    // when it walks one, since a linked file may point into another.
    m_scan = new cDirectoryScan(m_table, cExtensionFilter(m_fileExtensions, m_scanAll),
                                GetDirectories(), m_mp3, this);
    updateScanning();
    connect(m_scan, &cDirectoryScan::Error, this, &cFileDB::Error);
    connect(m_scan, &cDirectoryScan::finished, this, [this, fullScan, done] {
        m_table.trim();
        m_table.setAvailable(0, true);
        // Comes before the index steps, because it may rewrite row 0.
        writeWebPage();
        if (!fullScan) {
            updateSearchIndex();
            // Runs before endScan(), while the scan still counts as running: work that a slot of
            // ScanDone passes to afterScan is queued, not started in here.
            done();
            endScan();
            return;
        }
        // The scan counts as running until the new index answers: nothing changes the table
        // meanwhile, and queries stay refused.
        m_table.takeChangedRows();
        // The changed rows taken just above are dropped because this rebuild takes the place of
        // updating them one by one.
        auto *rebuild = new cIndexRebuild(m_table, m_searchIndex, this);
        connect(rebuild, &cIndexRebuild::finished, this, [this, rebuild, done] {
            rebuild->deleteLater();
            done();
            endScan();
        });
        rebuild->start();
    });
    m_scan->start(directories);
}

void cFileDB::endScan()
{
    m_scan->deleteLater();
    m_scan = nullptr;
    // Work that starts a scan or the timer ends the loop, and the rest waits for the endScan() of
    // that scan.
    while (isScanIdle() && !m_afterScan.isEmpty())
        m_afterScan.takeFirst()();
    updateScanning();
}

void cFileDB::writeWebPage()
{
    const QString path = m_programFolder + QLatin1Char('/') + QLatin1String(cWebPage::FileName);
    // Written first, because the length is read from the finished file. A length of 0, as for a
    // missing file, leaves row 0 as it was. With 2048 bytes, both the size and the hit record are
    // set to 2048. The callers bring the index up to date afterwards.
    m_webPage.WriteMyWebpage(path, m_table, m_webpageHeader, m_versionNumber);
    // Peers ask for the page by its advertised size: keep row 0 on the page as written.
    const qint64 length = QFileInfo(HeldFolder::reachablePath(path)).size();
    cFileRow page = m_table.row(0);
    if (length > 0 && page.size != QString::number(length)) {
        page.size = QString::number(length);
        page.hitRecord = cFileTable::hitRecord(0, qint32(length), page.name, page.description);
        m_table.rewriteRow(0, page, 0);
    }
}

void cFileDB::updateSearchIndex()
{
    for (const qint32 row : m_table.takeChangedRows())
        m_searchIndex.updateRow(m_table, row);
}

void cFileDB::RemoveFileFromShared(qint32 FilePos)
{
    // Checked at once, while the call can still get an error reply.
    if (FilePos < 0 || FilePos >= m_table.FileIDMax()) {
        failCall(CorvDB::ErrorFailed, QStringLiteral("there is no file in row %1").arg(FilePos));
        return;
    }
    // Waits for a running scan, whose walk could otherwise mark the file available again.
    afterScanReplying([this, FilePos] {
        withdraw(FilePos);
        return QVariantList();
    });
}

void cFileDB::withdraw(qint32 FilePos)
{
    m_table.setAvailable(FilePos, false);
    writeWebPage();
    updateSearchIndex();
}

bool cFileDB::AddNewDownloadToShared(const QString &fileName, const QString &filePath)
{
    // Idle, the real result is returned. For a queued D-Bus call the delayed reply carries it, and
    // the false below is not sent.
    if (isScanIdle())
        return addDownload(fileName, filePath);
    afterScanReplying(
        [this, fileName, filePath] { return QVariantList{addDownload(fileName, filePath)}; });
    return false; // without a D-Bus caller to answer later: not added yet
}

bool cFileDB::addDownload(const QString &fileName, const QString &filePath)
{
    // Row 0 is the web page: nothing is added before the first scan has made it.
    if (!m_firstScanDone || !cExtensionFilter(m_fileExtensions, m_scanAll).accepts(fileName))
        return false;
    // The name is the file's own, not a way into another folder.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) ||
        fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return false;
    // Its folder as a scan would write it, so that later scans find this row; and only a
    // file inside a shared folder, also when the name is a link.
    const QString directory = cSharedDirectories::normalized(filePath);
    if (directory.isEmpty())
        return false;
    const QFileInfo file(HeldFolder::reachablePath(directory + fileName));
    // canonicalFilePath() resolves links, so it is the target that must lie in a shared folder.
    // The size limit is that of the hit record's 32 bits.
    if (!file.isFile() || !m_sharedDirectories.holdsFile(file.canonicalFilePath()) ||
        file.size() > std::numeric_limits<qint32>::max())
        return false;
    // The hit record carries the new row's number, taken from FileIDMax() before the row is added.
    // The time is in ms since the epoch, as in a scan, so a later scan finds an unchanged file
    // equal and keeps the row as it is.
    m_table.addRow(
        cDirectoryScan::fileRow(m_table.FileIDMax(), directory, fileName, file.size(), m_mp3),
        file.lastModified().toMSecsSinceEpoch(), 1);
    writeWebPage();
    updateSearchIndex();
    return true;
}

// --- Queries ---------------------------------------------------------------------------

qint32 cFileDB::QueueCount() const
{
    return m_searchQueue->QueueCount();
}

qint32 cFileDB::queueSearch(const QByteArray &something, const QByteArray &GUID, qint16 sockindex)
{
    // The identifier goes back unchanged in the query hit; any other length would
    // corrupt the client's reply.
    if (GUID.size() != QueryIdentifierLength) {
        emit Error(InvalidArgumentError,
                   QStringLiteral("queuesearch the query identifier is %1 bytes long, not %2")
                       .arg(GUID.size())
                       .arg(QueryIdentifierLength));
        return 1;
    }
    return m_searchQueue->queueSearch(cQuery{something, GUID, sockindex});
}

void cFileDB::raiseSearchHit(const cQuery &query, const QByteArray &hits, qint16 count)
{
    if (count > 0)
        emit SearchHit(query.gQuery, hits, count, query.gGUID, query.gSockIndex);
}

void cFileDB::DoSearch(const cQuery &dSearch)
{
    // A whole list comes from the table in batches, each raised with the same identifier;
    // m_maxHits is not applied to it.
    if (cQueryMatcher::isWholeListQuery(dSearch.gQuery)) {
        for (const cQueryMatcher::Answer &batch : cQueryMatcher::DoWholeList(m_table))
            raiseSearchHit(dSearch, batch.hits, batch.count);
        return;
    }
    const cQueryMatcher::Answer answer =
        cQueryMatcher::DoSearch(m_searchIndex, dSearch.gQuery, m_maxHits);
    raiseSearchHit(dSearch, answer.hits, answer.count);
}

void cFileDB::DoSearch2(const cQuery &dSearch)
{
    if (cQueryMatcher::isWholeListQuery(dSearch.gQuery)) {
        DoSearch(dSearch);
        return;
    }
    const cQueryMatcher::Answer answer =
        cQueryMatcher::DoSearch2(m_searchIndex, dSearch.gQuery, m_maxHits);
    raiseSearchHit(dSearch, answer.hits, answer.count);
}

// --- Directory watcher -----------------------------------------------------------------

void cFileDB::setWatchMyDirectories(bool WatchOn)
{
    if (WatchOn == m_watchMyDirectories)
        return;
    if (WatchOn)
        StartWatchingDirectories();
    else
        StopWatchingDirectories();
    // Set even when there was no directory to watch: the next full scan that has directories then
    // starts the watcher.
    m_watchMyDirectories = WatchOn;
}

void cFileDB::StartWatchingDirectories()
{
    const QStringList directories = GetDirectories();
    if (directories.isEmpty())
        return;
    StopWatchingDirectories();
    m_oWatchDir = new cWatchDirForFileChanges(this);
    connect(m_oWatchDir, &cWatchDirForFileChanges::ChangeDetected, this,
            &cFileDB::onChangeDetected);
    connect(m_oWatchDir, &cWatchDirForFileChanges::watchFailed, this,
            [this](const QString &description) {
                emit Error(PathAccessError, QStringLiteral("watch ") + description);
            });
    m_oWatchDir->StartWatch(directories, false);
}

void cFileDB::StopWatchingDirectories()
{
    if (!m_oWatchDir)
        return;
    m_oWatchDir->StopWatch();
    // The watcher lives on until the event loop deletes it, so its signals are cut now. The null
    // pointer tells WatchSuspend that nothing is watched.
    m_oWatchDir->disconnect(this);
    m_oWatchDir->deleteLater();
    m_oWatchDir = nullptr;
}

void cFileDB::WatchSuspend(bool TrueToPauseWatch)
{
    if (!m_oWatchDir) {
        failCall(CorvDB::ErrorNoWatcher,
                 QStringLiteral("the shared directories are not being watched"));
        return;
    }
    m_oWatchDir->setSuspendWatch(TrueToPauseWatch);
}

void cFileDB::onChangeDetected(qint32 eChangeType, const QString &Descriptor)
{
    Q_UNUSED(eChangeType) // every change rescans the whole watched directory
    // Before the first scan there is no table to follow the change: that scan sees it.
    if (!m_firstScanDone || m_rescansRequested.contains(Descriptor))
        return;
    // Three changes in a folder during a scan lead to one rescan. The mark is removed just before
    // that rescan starts, so a change during its walk asks for another.
    m_rescansRequested.insert(Descriptor);
    afterScan([this, Descriptor] {
        m_rescansRequested.remove(Descriptor);
        RescanChangedDirectory(Descriptor);
    });
}
