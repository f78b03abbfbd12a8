/*
 * Stands between the program and the library server, which keeps the shared files and is reached
 * over D-Bus. start() brings the server up, RescanFiles() hands it folders and extensions, and
 * ScanDone brings totals and rows back. queueSearch() remembers which socket asked, and
 * Sharing_SearchHit() replies only on that same connection. A server that dies is started again
 * after a growing delay and given a new scan. The rows keep their order in LibraryRows; sorting
 * changes only m_sortIndex, which maps a displayed row to its record.
 */
#include "clibrary.h"

#include "cfiledbinterface.h"
#include "cfiledbproxy.h"
#include "csocket.h"
#include "frmsockets.h"
#include "globals.h"
#include "listcontrol.h"
#include "modglobalthings.h"
#include "monitorreceiver.h"
#include "numberformat.h"
#include "programversion.h"
#include "prompt.h"
#include "queryhitreply.h"
#include "sharedfileactions.h"
#include "shellsortorder.h"
#include "tickcount.h"
#include "timescale.h"
#include "uploadreceiver.h"

#include <QDBusPendingReply>
#include <QDBusReply>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdint>

cLibrary::cLibrary(frmSockets &pool, QObject *parent)
    : QObject(parent), m_pool(pool), m_sharing(new cFileDBProxy(this))
{
    connect(m_sharing, &cFileDBProxy::ScanDone, this, &cLibrary::Sharing_ScanDone);
    connect(m_sharing, &cFileDBProxy::SearchHit, this, &cLibrary::Sharing_SearchHit);
    // The server's errors and folder changes are its own business (a changed folder's rescan
    // ends in ScanDone); only its death matters.
    connect(m_sharing, &cFileDBProxy::serverDied, this, &cLibrary::serverDied);
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &cLibrary::restartServer);
    FillSharedDirs();
    FillSharedExtensions();
    const Globals &g = globals();
    ScanAllChecked = g.ShareAllFileTypes;
    MonitorFilesChecked = g.MonitorFilesForChanges;
}

cLibrary::~cLibrary() = default;

bool cLibrary::start(const QString &program, const QString &home)
{
    // Both are kept for restartServer(), which starts the same program again.
    m_program = program;
    m_home = home;
    return startServer();
}

bool cLibrary::startServer()
{
    if (!m_sharing->start(m_program, m_home))
        return false;
    cFileDBInterface *db = m_sharing->fileDB();
    // Each new server process has to be told these, so they are set here, on the path that first
    // starts and restarts share.
    db->setVersionNumber(programVersionText());
    db->setWebpageHeader(globals().WebpageHeader);
    // serverDied() measures from here whether the server ran long enough to count as stable.
    m_runningSince.start();
    return true;
}

void cLibrary::releaseServer()
{
    // The timer is stopped first: a restart still pending would bring back the server that is
    // being released.
    m_restartTimer.stop();
    m_sharing->disconnectFromServer();
}

QString cLibrary::errorString() const
{
    return m_sharing->errorString();
}

bool cLibrary::libraryAvailable() const
{
    return m_sharing->isConnected();
}

qint64 cLibrary::restartDelayMs(int restarts)
{
    if (restarts <= 0)
        return 0;
    // The delay doubles from one second: 1 gives 1000 ms, 2 gives 2000, 6 gives 32000. From 7 on
    // the shift stays at 6, and its 64000 is cut to 60000. A count of 0 means no delay.
    return std::min<qint64>(qint64(1000) << std::min(restarts - 1, 6), 60000);
}

void cLibrary::serverDied(const QString &reason)
{
    // A scan under way will get no ScanDone from a dead server; without this the scanning flag
    // would stay up and Rescan stay disabled.
    abandonScan(reason);
    // Nothing is shared while no server answers.
    Globals &g = globals();
    g.SharedFilesBytes = g.SharedKBBytes = modGlobalThings::LongToString(0);
    // A long enough run clears the count, so a server that dies once in a while returns at once,
    // while one that keeps dying waits longer each time.
    if (m_runningSince.isValid() && m_runningSince.elapsed() >= TimeScale::ms(StableRunMs))
        m_restarts = 0;
    // The count is raised after it is read: the first death restarts with no delay, the second in
    // a row after 1000 ms before scaling.
    m_restartTimer.start(int(TimeScale::ms(restartDelayMs(m_restarts++))));
    emit displayChanged();
}

void cLibrary::restartServer()
{
    if (!startServer()) {
        qWarning().noquote() << QStringLiteral("The library server was not started again: %1")
                                    .arg(m_sharing->errorString());
        // A failed start counts like another death and lengthens the next wait. The count is not
        // cleared on success either, but only in serverDied() after a stable run.
        m_restartTimer.start(int(TimeScale::ms(restartDelayMs(m_restarts++))));
        return;
    }
    // The new server knows no folders yet, so they are handed over again.
    RescanFiles();
}

QStringList cLibrary::splitSetting(const QString &setting)
{
    // Splitting an empty string would give a list with one empty entry, not an empty list.
    return setting.isEmpty() ? QStringList() : setting.split(QLatin1Char(';'));
}

QString cLibrary::joinSetting(const QStringList &entries)
{
    if (entries.isEmpty())
        return QString();
    // The first entry is written as it stands and later blank ones are left out: "a", " ", "b"
    // gives "a;b".
    QString text = entries.first();
    for (qsizetype i = 1; i < entries.size(); ++i) {
        if (!entries.at(i).trimmed().isEmpty())
            text += QLatin1Char(';') + entries.at(i);
    }
    return text;
}

void cLibrary::FillSharedDirs()
{
    lstShare = splitSetting(globals().SharedDirectories);
}

void cLibrary::FillSharedExtensions()
{
    lstExt = splitSetting(globals().SharedExtensions);
}

void cLibrary::MakeSharedDirString()
{
    globals().SharedDirectories = joinSetting(lstShare);
}

void cLibrary::MakeSharedExtString()
{
    globals().SharedExtensions = joinSetting(lstExt);
}

void cLibrary::RescanFiles()
{
    // Rescan stays disabled until Sharing_ScanDone() or abandonScan() enables it again, so every
    // early return below must have gone through abandonScan().
    RescanEnabled = false;
    emit displayChanged();
    cFileDBInterface *db = m_sharing->fileDB();
    if (!db || !m_sharing->isConnected()) {
        abandonScan(QStringLiteral("no library server"));
        return;
    }
    // A call that fails ends this rescan: nothing after it is handed over.
    const auto failed = [this](QDBusPendingCall reply) {
        // This blocks until the server has answered or the call has failed, which keeps the steps
        // below in order.
        reply.waitForFinished();
        if (!reply.isError())
            return false;
        abandonScan(reply.error().message());
        return true;
    };
    Globals &g = globals();
    // The old folders go first, as the whole of lstShare is added anew below.
    if (failed(db->ClearDirectories()))
        return;
    g.ShareAllFileTypes = ScanAllChecked;
    ExtensionBoxEnabled = !ScanAllChecked;
    db->setScanAll(g.ShareAllFileTypes);
    // The flag goes up before the folders are handed over; a failure from here on is logged by
    // abandonScan(), which also lowers it.
    g.LibraryScanning = true;
    QString extensions;
    for (const QString &extension : std::as_const(lstExt)) {
        // A blank entry names no extension: handed on, it would read as ";;".
        if (!extension.trimmed().isEmpty())
            extensions += extension + QLatin1Char(';');
    }
    // Each extension carries its own closing semicolon: "mp3" and "avi" give "mp3;avi;".
    db->setFileExtensions(extensions);
    db->setMaxHits(g.MaxHitsReturned);
    db->setWatchMyDirectories(MonitorFilesChecked);
    // With no folders the scan is started all the same, so an emptied list also reaches the server
    // as a scan.
    if (lstShare.isEmpty()) {
        FilesScannedText = QStringLiteral("No Directories Specified");
    } else {
        for (const QString &folder : std::as_const(lstShare)) {
            if (failed(db->AddDirectory(folder)))
                return;
        }
    }
    if (failed(db->startScanning()))
        return;
    // The settings take over the lists only once the server has accepted the scan; an abandoned
    // rescan leaves the saved strings as they were.
    MakeSharedDirString();
    MakeSharedExtString();
    emit displayChanged();
}

void cLibrary::abandonScan(const QString &why)
{
    Globals &g = globals();
    // This is also called with no scan running: then nothing is logged, but the button is still
    // enabled and the display told.
    if (g.LibraryScanning)
        qWarning().noquote() << QStringLiteral("The library scan was abandoned (%1): queries and "
                                               "uploads are served again")
                                    .arg(why);
    g.LibraryScanning = false;
    RescanEnabled = true;
    emit displayChanged();
}

bool cLibrary::CheckIfDirectoryShared(const QString &folder)
{
    cFileDBInterface *db = m_sharing->fileDB();
    // False stands for "not shared", for no server and for a failed call alike, since value() of a
    // failed reply is a default one.
    return db && db->CheckIfDirectoryShared(folder).value();
}

bool cLibrary::WatchMyDirectories()
{
    cFileDBInterface *db = m_sharing->fileDB();
    return db && db->watchMyDirectories();
}

void cLibrary::setWatchMyDirectories(bool watch)
{
    // Without a server the wish is dropped here; the next RescanFiles() sends MonitorFilesChecked
    // instead.
    if (cFileDBInterface *db = m_sharing->fileDB())
        db->setWatchMyDirectories(watch);
}

bool cLibrary::AddNewDownloadToShared(const QString &fileName, const QString &folder)
{
    cFileDBInterface *db = m_sharing->fileDB();
    return db && db->AddNewDownloadToShared(fileName, folder).value();
}

QString cLibrary::GetMP3Data(const QString &path)
{
    cFileDBInterface *db = m_sharing->fileDB();
    return db ? db->GetMP3Data(path).value() : QString();
}

void cLibrary::queueSearch(const QByteArray &query, const QByteArray &guid, int socketIndex)
{
    if (!m_sharing->fileDB())
        return;
    // The query is remembered before it is queued, so a hit can find its socket. Slot number and
    // socket are both kept, because a slot can be given to another connection.
    remember(guid, {socketIndex, m_pool.Sockets(socketIndex)});
    m_sharing->queueSearch(query, guid, qint16(socketIndex));
}

bool cLibrary::CheckItemNumber(qint32 row)
{
    cFileDBInterface *db = m_sharing->fileDB();
    if (!db)
        return false;
    const QDBusReply<bool> reply = db->CheckItemNumber(row);
    // A failed call counts as a row that does not exist.
    return reply.isValid() && reply.value();
}

std::optional<cFile> cLibrary::Item(qint32 row)
{
    cFileDBInterface *db = m_sharing->fileDB();
    cFile file;
    if (!db)
        return std::nullopt;
    // The server fills `file` through the reply; it is handed out only when the call succeeded and
    // the row was found.
    const QDBusReply<bool> found = db->Item(row, file);
    if (!found.isValid() || !found.value())
        return std::nullopt;
    return file;
}

qint32 cLibrary::GetFileIDByName(const QString &name)
{
    cFileDBInterface *db = m_sharing->fileDB();
    if (!db)
        return -1;
    const QDBusReply<int> reply = db->GetFileIDByName(name);
    // -1 means no server or a failed call; otherwise the server's own answer is passed on.
    return reply.isValid() ? reply.value() : -1;
}

void cLibrary::remember(const QByteArray &guid, const PendingQuery &query)
{
    // A GUID seen again gets the new query but keeps its place in the order. It is queued once, so
    // the queue and the hash hold the same keys.
    if (!m_pending.contains(guid))
        m_pendingOrder.enqueue(guid);
    m_pending.insert(guid, query);
    // Over the limit the oldest GUIDs go first; hits that come for them later find no socket and
    // are dropped.
    while (m_pendingOrder.size() > MaximumPendingQueries)
        m_pending.remove(m_pendingOrder.dequeue());
}

cSocket *cLibrary::askingSocket(const QByteArray &guid, int socketIndex) const
{
    const auto pending = m_pending.constFind(guid);
    // The entry must exist, name the same slot and still have its socket. It is not removed, so
    // further hits for the same query can be answered too.
    if (pending == m_pending.constEnd() || pending->socketIndex != socketIndex || !pending->socket)
        return nullptr;
    // A slot that was released since holds a fresh record: that is another connection.
    cSocket *socket = m_pool.Sockets(socketIndex);
    return socket == pending->socket.data() ? socket : nullptr;
}

void cLibrary::Sharing_SearchHit(const QByteArray &theQuery, const QByteArray &Hit,
                                 short NumberofHits, const QByteArray &GUID, short SocketIndex)
{
    // The key is the first 16 bytes, so the GUID given to queueSearch() must be just those for the
    // hit to find its query.
    const QByteArray guid = GUID.left(16);
    if (cSocket *socket = askingSocket(guid, SocketIndex)) {
        UploadReceiver *uploads = m_pool.uploads();
        // With no upload receiver the reply is made as for 0 running transfers.
        const QueryHitIdentity me =
            currentQueryHitIdentity(uploads ? uploads->transferringCount() : 0, GetTickCount());
        const auto reply = MakeQueryHitReply(guid, Hit, NumberofHits, me);
        // A reply that could not be built and one that could not be sent are reported the same
        // way.
        if (reply && SendQueryHitReply(*socket, *reply)) {
            emit replySent(SocketIndex, *reply);
        } else {
            emit replyDropped(SocketIndex, QStringLiteral("not sent"));
        }
    } else {
        emit replyDropped(SocketIndex, QStringLiteral("the connection that asked is gone"));
    }
    const Globals &g = globals();
    // The monitor is told of the search whether or not a reply went out, provided it is set, shown
    // and switched on with its hits.
    if (m_monitor && m_monitor->monitorShown() && g.MonitorHits && g.MonitorOn)
        m_monitor->NewSearch(theQuery, NumberofHits);
}

void cLibrary::Sharing_ScanDone()
{
    // Totals and rows are brought in while the scan still counts as running. The last
    // displayChanged is needed although UpdateLibraryTotals() emits one, because Rescan is enabled
    // only after that.
    UpdateLibraryTotals();
    RefreshLibrary();
    RescanEnabled = true;
    globals().LibraryScanning = false;
    emit displayChanged();
}

QString cLibrary::filesSharedText(qint32 files)
{
    return QStringLiteral("Number of files shared: ") +
           formatNumber(files, QStringLiteral("###,###,###,##0;;-"));
}

QString cLibrary::sizeSharedText(double bytes)
{
    const QString count = QStringLiteral("###,###,###,##0;;-");
    QString size;
    // The limits are decimal but the division is by 1024: 1500000000 bytes show as 1.397 GB, and
    // exactly 1000000 bytes still show in KB.
    if (bytes > 1000000000)
        size = formatNumber(bytes / 1024 / 1024 / 1024, QStringLiteral("0.000")) +
               QStringLiteral(" GB");
    else if (bytes > 1000000)
        size = formatNumber(bytes / 1024 / 1024, count) + QStringLiteral(" MB");
    else
        size = formatNumber(bytes / 1024, count) + QStringLiteral(" KB");
    return QStringLiteral("Size of files shared: ") + size;
}

void cLibrary::UpdateLibraryTotals()
{
    cFileDBInterface *db = m_sharing->fileDB();
    if (!db)
        return;
    const qint32 files = qint32(std::nearbyint(db->availableFileCount()));
    const double bytes = db->totalFileSize();
    // While this is 0 it takes the current count; once it holds a number, later changes of the
    // library leave it alone.
    if (InitialSharedFileCount == 0)
        InitialSharedFileCount = files;
    FilesSharedText = filesSharedText(files);
    SizeSharedText = sizeSharedText(bytes);
    Globals &g = globals();
    g.SharedFilesBytes = modGlobalThings::LongToString(files);
    // Pongs carry the kilobytes in 32 bits; a library beyond that announces the most they hold.
    const double kilobytes = std::min(std::nearbyint(bytes / 1024), double(INT32_MAX));
    g.SharedKBBytes = modGlobalThings::LongToString(qint32(kilobytes));
    FilesScannedText = QStringLiteral("Files scanned: ") + QString::number(files);
    emit libraryUpdated(files);
    emit displayChanged();
}

void cLibrary::NewDownload()
{
    cFileDBInterface *db = m_sharing->fileDB();
    if (!db)
        return;
    cFile file;
    const QDBusReply<bool> found = db->LastItem(file);
    if (!found.isValid() || !found.value())
        return;
    // The new record takes the next free row. LibraryRows, LibraryRowIcons and m_sortIndex must
    // each grow by one together, as they are read by the same numbers.
    const qint32 row = qint32(LibraryRows.size());
    cFileRow added;
    added.name = file.fileName();
    added.directory = file.filePath();
    added.size = QString::number(qint64(file.fileSize()));
    added.description = file.fileInfo();
    added.hitRecord = "0";
    added.available = QStringLiteral("t");
    added.extension = modGlobalThings::GetExtension(file.fileName());
    LibraryRows.append(added);
    LibraryRowIcons.append(0);
    // The file appears at the end of the list even when a sort is on; the next sort puts it in its
    // place.
    m_sortIndex.append(row);
    RefreshPageRow();
    UpdateLibraryTotals();
    m_rowCount = row + 1;
    if (m_list && m_list->isShown())
        m_list->SetItemCount(m_rowCount);
}

void cLibrary::DeleteSelected()
{
    const QList<int> selected = m_list ? m_list->GetSelectedRows() : QList<int>();
    if (selected.isEmpty()) {
        UpdateLibraryTotals();
        return;
    }
    // The rows as they are now: a reload before the answer must not delete other files.
    QList<QPair<int, QString>> rows;
    for (int displayRow : selected) {
        // The selection counts displayed rows; SortVal() gives the record behind each one.
        const int r = SortVal(displayRow);
        if (r >= 0 && r < LibraryRows.size())
            rows.append({r, LibraryRows.at(r).directory + LibraryRows.at(r).name});
    }
    Prompt::Question question;
    question.title = QStringLiteral("Confirm File Delete");
    question.text = QStringLiteral(
        "You have chosen to delete the selected files.  This will delete the files "
        "permanently, if you only wish to stop sharing them, move them from your shared "
        "directory.\r\nAre you sure you wish to delete the selected files?");
    question.buttons = Prompt::Buttons::YesNo;
    question.icon = Prompt::Icon::Warning;
    // The answer may come after this object is gone, so the lambda holds a guarded pointer and
    // tests it first.
    QPointer<cLibrary> self(this);
    Prompt::ask(question, [self, rows](Prompt::Answer answer) {
        if (!self || answer != Prompt::Answer::Yes)
            return;
        // Watching is off during the deletions, so that they do not set off the server's own
        // rescans, and comes back on only if it was on before.
        const bool watching = self->WatchMyDirectories();
        if (watching)
            self->setWatchMyDirectories(false);
        for (const auto &[r, path] : rows) {
            // A row is deleted only if it still holds the path that was selected; after a reload
            // the same number may stand for another file.
            if (r < self->LibraryRows.size() &&
                self->LibraryRows.at(r).directory + self->LibraryRows.at(r).name == path)
                self->deleteRow(r);
        }
        if (watching)
            self->setWatchMyDirectories(true);
        self->RefreshPageRow();
        self->UpdateLibraryTotals();
        if (self->m_list && self->m_list->isShown())
            self->m_list->RedrawVisibleRows();
    });
}

void cLibrary::RefreshPageRow()
{
    if (LibraryRows.isEmpty())
        return;
    // The server rewrites the page of shared files with every change of the list: its row
    // shows the page as it is now.
    if (const std::optional<cFile> page = Item(0))
        LibraryRows[0].size = QString::number(qint64(page->fileSize()));
}

bool cLibrary::deleteRow(int row)
{
    cFileRow &record = LibraryRows[row];
    // The file goes from the disk first: if that fails, the row stays available and the server
    // keeps sharing it.
    if (!SharedFileActions::remove(record.directory + record.name))
        return false;
    // The row is only marked, not taken out, so the row numbers DeleteSelected() has gathered stay
    // right for the files still to be deleted.
    record.available = QStringLiteral("f");
    // Waiting here lets the server finish the removal before the totals are asked for.
    if (cFileDBInterface *db = m_sharing->fileDB())
        db->RemoveFileFromShared(row).waitForFinished();
    return true;
}

void cLibrary::OpenSelected()
{
    if (!m_list || LibraryRows.isEmpty())
        return;
    const QString page = LibraryRows.first().directory + LibraryRows.first().name;
    for (int displayRow : m_list->GetSelectedRows()) {
        const int r = SortVal(displayRow);
        if (r >= 0 && r < LibraryRows.size())
            SharedFileActions::open(LibraryRows.at(r).directory + LibraryRows.at(r).name, page);
    }
}

QString cLibrary::LibraryField(const cFileRow &row, int field)
{
    // Both sorts use these numbers as well. An unknown field gives an empty string, so such rows
    // compare as equal.
    switch (field) {
    case 0:
        return row.name;
    case 1:
        return row.directory;
    case 2:
        return row.size;
    case 3:
        return row.description;
    case 4:
        return QString::fromLatin1(row.hitRecord);
    case 5:
        return row.available;
    case 6:
        return row.extension;
    default:
        return {};
    }
}

void cLibrary::RefreshLibrary()
{
    cFileDBInterface *db = m_sharing->fileDB();
    // A count of 0 or a failed call leaves the rows as they are.
    if (db && db->FileCount().value() > 0)
        SetLibraryRows(db->GetMyLibrary().value());
    // SetLibraryRows() puts the order back to the server's, so the chosen sort is applied again
    // before the list is redrawn.
    if (m_sortOn)
        DoSorting(m_sortColumn, m_sortDir, 1);
    if (m_list && m_list->isShown()) {
        m_list->SetItemCount(m_rowCount);
        m_list->RedrawVisibleRows();
    }
}

void cLibrary::SetLibraryRows(const QList<cFileRow> &rows)
{
    LibraryRows = rows;
    m_rowCount = int(LibraryRows.size());
    // Index and icons are brought to the new row count at once; a leftover index entry could point
    // past the records.
    m_sortIndex.resize(m_rowCount);
    ResetSort();
    LibraryRowIcons = QList<qint16>(m_rowCount, 0);
}

int cLibrary::SortVal(int row) const
{
    // A displayed row outside the index gives record 0, not an error, so callers still test the
    // result against LibraryRows.
    return m_sortIndex.value(row, 0);
}

void cLibrary::ResetSort()
{
    // Displayed row and record are the same again: 0, 1, 2 and so on.
    for (qsizetype i = 0; i < m_sortIndex.size(); ++i)
        m_sortIndex[i] = qint32(i);
}

void cLibrary::DoSorting(int column, int direction, int on)
{
    m_sortOn = on != 0;
    m_sortColumn = column;
    m_sortDir = direction;
    // Only 1 sorts; any other value brings back the server's order.
    if (on != 1) {
        ResetSort();
    } else if (column == 2) {
        // The size is sorted as a number, since as text "10" would come before "9".
        TwoDimensionArraySortNum(direction, 2);
    } else {
        // Column 4 is sorted by field 6, the extension; the other columns use the field of their
        // own number.
        TwoDimensionArraySort(direction, column == 4 ? 6 : column);
    }
}

void cLibrary::TwoDimensionArraySort(int direction, int field)
{
    // Only the index is reordered, because the records' positions are the row numbers used towards
    // the server. A pair with an index past the records gets no verdict.
    ShellSortOrder(m_sortIndex, [&](qint32 a, qint32 b) -> std::optional<bool> {
        if (a >= LibraryRows.size() || b >= LibraryRows.size())
            return std::nullopt;
        const int order =
            LibraryField(LibraryRows.at(a), field).compare(LibraryField(LibraryRows.at(b), field));
        // Equal texts count as in order in either direction; 0 is ascending, any other value
        // descending.
        return direction == 0 ? order <= 0 : order >= 0;
    });
}

void cLibrary::TwoDimensionArraySortNum(int direction, int field)
{
    ShellSortOrder(m_sortIndex, [&](qint32 a, qint32 b) -> std::optional<bool> {
        if (a >= LibraryRows.size() || b >= LibraryRows.size())
            return std::nullopt;
        bool okA = false;
        bool okB = false;
        const qint32 left = LibraryField(LibraryRows.at(a), field).trimmed().toInt(&okA);
        const qint32 right = LibraryField(LibraryRows.at(b), field).trimmed().toInt(&okB);
        // If either text is not a number that fits, the pair gets no verdict.
        if (!okA || !okB)
            return std::nullopt;
        return direction == 0 ? left <= right : left >= right;
    });
}

void cLibrary::InitListView()
{
    if (!m_list)
        return;
    lvManager.ShowTheListview(*m_list);
    // The row count is set before the focus, so that the row to be focused exists in the list.
    m_list->SetItemCount(m_rowCount);
    lvManager.SetFocusSelection(*m_list);
}

void cLibrary::SaveListView()
{
    // With no list attached there are no settings to save.
    if (m_list)
        lvManager.SaveSettings(*m_list);
}
