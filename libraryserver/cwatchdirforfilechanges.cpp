/*
 * Turns the notices of a QFileSystemWatcher into change flags, one set per watched directory,
 * which a timer hands out as signals. StartWatch walks each tree and records the names in every
 * folder and the stamp of every file it watches. The two notice handlers compare the disk with
 * these records, so a notice without a real difference sets no flag. Records and watched paths
 * must change together: watchTree and noteEntry gather both, addToWatch passes the paths on, and
 * forget drops both.
 */
#include "cwatchdirforfilechanges.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace {

QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

cWatchDirForFileChanges::cWatchDirForFileChanges(QObject *parent)
    : QObject(parent), m_checkTimer(new XTimer(this))
{
    m_checkTimer->setInterval(PollIntervalMs);
    connect(m_checkTimer, &XTimer::Tick, this, &cWatchDirForFileChanges::CheckTimer_Tick);
}

cWatchDirForFileChanges::~cWatchDirForFileChanges()
{
    StopWatch();
}

bool cWatchDirForFileChanges::StartWatch(const QStringList &directories, bool bStartSuspended)
{
    // Must come before the next line: StopWatch sets m_suspended back to false. It also drops the
    // records of a former watch.
    StopWatch();
    m_suspended = bStartSuspended;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this,
            &cWatchDirForFileChanges::onDirectoryChanged);
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this,
            &cWatchDirForFileChanges::onFileChanged);
    m_watchedDirectories = directories;
    // Runs parallel to m_watchedDirectories: the index from rootOf serves both lists. A directory
    // that does not exist keeps its place here but gets no watch.
    m_pending = QList<qint32>(directories.size(), 0);
    for (const QString &directory : directories) {
        if (QFileInfo(directory).isDir())
            watchTree(withSlash(directory));
    }
    m_checkTimer->setEnabled(true);
    return true;
}

void cWatchDirForFileChanges::StopWatch()
{
    m_checkTimer->setEnabled(false);
    m_watcher.reset();
    m_listings.clear();
    m_files.clear();
    m_suspended = false;
}

void cWatchDirForFileChanges::CheckTimer_Tick()
{
    // Leaves before the flags are taken, so they stay for the first poll after the suspension.
    if (m_suspended)
        return;
    for (qsizetype i = 0; i < m_watchedDirectories.size(); ++i) {
        // Cleared before the signal goes out: a change noted while a slot runs counts for the next
        // poll.
        const qint32 changes = std::exchange(m_pending[i], 0);
        if (changes != 0)
            emit ChangeDetected(changes, m_watchedDirectories.at(i));
    }
}

qsizetype cWatchDirForFileChanges::rootOf(const QString &path) const
{
    const QString folder = withSlash(path);
    for (qsizetype i = 0; i < m_watchedDirectories.size(); ++i) {
        // The closing slash on both sides keeps a neighbour apart: "/a/music2/" does not start
        // with "/a/music/", while "/a/music" itself is found.
        if (folder.startsWith(withSlash(m_watchedDirectories.at(i))))
            return i;
    }
    return -1;
}

QStringList cWatchDirForFileChanges::listing(const QString &directory)
{
    // The fixed order by name matters: onDirectoryChanged compares two listings as a whole, and
    // the same names in another order would pass for a change.
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

cWatchDirForFileChanges::Stamp cWatchDirForFileChanges::stamp(const QString &file)
{
    const QFileInfo info(file);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

void cWatchDirForFileChanges::watchTree(const QString &directory)
{
    QStringList paths;
    QStringList folders{directory};
    // Works through a list instead of calling itself: noteEntry appends the subfolders it meets,
    // and the loop ends when none is left.
    while (!folders.isEmpty()) {
        const QString folder = folders.takeLast();
        const QStringList names = listing(folder);
        m_listings.insert(folder, names);
        paths.append(folder);
        for (const QString &name : names)
            noteEntry(folder + name, folders, paths);
    }
    addToWatch(paths);
}

void cWatchDirForFileChanges::noteEntry(const QString &path, QStringList &folders,
                                        QStringList &files)
{
    const QFileInfo entry(path);
    // Leaves out links to files as well as to folders; a link to a folder above could lead the
    // walk in circles. The link's name still counts in its folder's listing.
    if (entry.isSymLink())
        return;
    if (entry.isDir()) {
        folders.append(path + QLatin1Char('/'));
    } else if (entry.isFile()) {
        m_files.insert(path, stamp(path));
        files.append(path);
    }
}

void cWatchDirForFileChanges::addToWatch(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList refused = m_watcher->addPaths(paths);
    // What vanished in the meantime is no failure: its folder reports it.
    refused.removeIf([](const QString &path) { return !QFileInfo::exists(path); });
    if (!refused.isEmpty())
        emit watchFailed(QStringLiteral("%1 paths cannot be watched, the first %2")
                             .arg(refused.size())
                             .arg(refused.constFirst()));
}

void cWatchDirForFileChanges::forget(const QString &path)
{
    const QString folder = withSlash(path);
    QStringList gone;
    // File keys have no closing slash, folder keys do, and one call covers both: "/m/a" drops the
    // file "/m/a" or the folder "/m/a/" with "/m/a/b.mp3", but not "/m/ab".
    const auto beneath = [&](const QString &key) {
        if (key != path && !key.startsWith(folder))
            return false;
        gone.append(key);
        return true;
    };
    m_files.removeIf([&](const auto &entry) { return beneath(entry.key()); });
    m_listings.removeIf([&](const auto &entry) { return beneath(entry.key()); });
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
}

void cWatchDirForFileChanges::onDirectoryChanged(const QString &path)
{
    const qsizetype root = rootOf(path);
    if (root < 0)
        return;
    const QString folder = withSlash(path);
    // The folder itself has gone, so there is nothing left to list and all its records go.
    if (!QFileInfo(folder).isDir()) {
        forget(folder);
        m_pending[root] |= NameChange;
        return;
    }
    const QStringList before = m_listings.value(folder);
    const QStringList now = listing(folder);
    if (now == before)
        return; // attributes only
    m_pending[root] |= NameChange;
    m_listings.insert(folder, now);
    // A rename shows as one name gone and one new: for "a.mp3" turned into "b.mp3" the first is
    // forgotten here and the second noted below.
    for (const QString &name : before) {
        if (!now.contains(name))
            forget(folder + name);
    }
    QStringList folders;
    QStringList files;
    for (const QString &name : now) {
        if (!before.contains(name))
            noteEntry(folder + name, folders, files);
    }
    addToWatch(files);
    // A folder moved in may already be full, so it is walked like a tree at the start.
    for (const QString &added : std::as_const(folders))
        watchTree(added);
}

void cWatchDirForFileChanges::onFileChanged(const QString &path)
{
    const qsizetype root = rootOf(path);
    // A notice can still arrive for a file that forget has already dropped.
    if (root < 0 || !m_files.contains(path))
        return;
    if (!QFileInfo::exists(path))
        return; // its folder reports the deletion
    const Stamp now = stamp(path);
    if (now == m_files.value(path))
        return; // read, or attributes only
    // Kept for the next comparison. A new time at an unchanged size is reported as SizeChange too.
    m_files.insert(path, now);
    m_pending[root] |= SizeChange;
}
