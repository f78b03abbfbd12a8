// Prints how long corvdb's matcher takes per query at 100,000 and 1,000,000 names, through
// the index from the moment a rebuilt index took over and through the walk over every name, what
// the index costs beside the names, how long the event loop waits during the end-of-scan rebuild,
// and how a scan compares with `find -type f` over the same tree.
#include "cdirectoryscan.h"
#include "cextensionfilter.h"
#include "cfiletable.h"
#include "cindexrebuild.h"
#include "cquerymatcher.h"
#include "csearchindex.h"
#include "modmp3new.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

const char *const Words[] = {"love",  "night", "blue",  "river", "dance", "fire",   "heart",
                             "storm", "gold",  "dream", "road",  "light", "shadow", "rain"};
constexpr int WordCount = int(std::size(Words));

QString fileName(int i)
{
    return QStringLiteral("Artist %1 - %2 %3 (Take %4).mp3")
        .arg(i % 997)
        .arg(QLatin1String(Words[i % WordCount]), QLatin1String(Words[(i / WordCount) % WordCount]))
        .arg(i);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The median of runs timings of work, in microseconds.
double medianMicroseconds(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1000.0);
    }
    return median(times);
}

// The end-of-scan rebuild as corvdb runs it, in slices on the event loop, in the place of
// index (freeing the old one in slices too): how long it takes, in seconds, and the longest
// time a call would wait for the loop meanwhile, in milliseconds.
std::pair<double, double> slicedRebuild(const cFileTable &table, cSearchIndex &index)
{
    cIndexRebuild rebuild(table, index);
    QEventLoop loop;
    QObject::connect(&rebuild, &cIndexRebuild::finished, &loop, &QEventLoop::quit);
    QTimer turn; // notes every turn of the loop
    QElapsedTimer total;
    QElapsedTimer sinceTurn;
    qint64 longestNs = 0;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, sinceTurn.nsecsElapsed());
        sinceTurn.start();
    });
    total.start();
    sinceTurn.start();
    turn.start(0);
    rebuild.start();
    loop.exec();
    longestNs = std::max(longestNs, sinceTurn.nsecsElapsed());
    return {double(total.nsecsElapsed()) / 1e9, double(longestNs) / 1e6};
}

void benchmarkQueries(int names)
{
    cFileTable table;
    for (int i = 0; i < names; ++i) {
        cFileRow row;
        row.name = fileName(i);
        row.directory = QStringLiteral("/music/");
        row.size = QStringLiteral("4000000");
        row.hitRecord = cFileTable::hitRecord(i, 4000000, row.name, QString());
        row.available = QStringLiteral("t");
        table.addRow(row, 0);
    }
    cSearchIndex index;
    QElapsedTimer build;
    build.start();
    index.RebuildSearchIndex(table);
    const double buildSeconds = double(build.nsecsElapsed()) / 1e9;
    std::printf("%d names: index built in %.2f s, %.1f MB beside %.1f MB of names (%.2f times)\n",
                names, buildSeconds, double(index.indexBytes()) / 1e6,
                double(index.nameBytes()) / 1e6,
                double(index.indexBytes()) / double(index.nameBytes()));

    struct Kind
    {
        const char *what;
        QByteArray query;
    };
    const Kind kinds[] = {{"first-word hit", "river"},
                          {"two words", "Night Blue"},
                          {"no hit (absent sequence)", "nothing here"},
                          {"no hit (words never together)", "storm gold light"}};
    // The index is rebuilt in the place of itself several times; after each swap the kinds take
    // turns, so that each kind's median counts its first queries after the swaps, whose own
    // median is also shown: one cold query alone says more of the machine than of the index.
    constexpr int Swaps = 5;
    const int roundsPerSwap = names >= 1000000 ? 3 : 7;
    const auto kindCount = qsizetype(std::size(kinds));
    QList<QList<double>> times(kindCount);
    QList<QList<double>> firsts(kindCount);
    QList<qint16> hits(kindCount);
    QList<double> rebuildSeconds;
    double longestWaitMs = 0;
    for (int swap = 0; swap < Swaps; ++swap) {
        const auto [seconds, waitMs] = slicedRebuild(table, index);
        rebuildSeconds.append(seconds);
        longestWaitMs = std::max(longestWaitMs, waitMs);
        for (int round = 0; round < roundsPerSwap; ++round) {
            for (qsizetype k = 0; k < kindCount; ++k) {
                QElapsedTimer timer;
                timer.start();
                hits[k] = cQueryMatcher::DoSearch(index, kinds[k].query, 255).count;
                times[k].append(double(timer.nsecsElapsed()) / 1000.0);
                if (round == 0)
                    firsts[k].append(times[k].constLast());
            }
        }
    }
    std::printf("  sliced rebuild in the place of that index: %.2f s, the event loop waited at "
                "most %.1f ms\n",
                median(rebuildSeconds), longestWaitMs);
    for (qsizetype k = 0; k < kindCount; ++k) {
        const Kind &kind = kinds[k];
        const QList<QByteArray> words = cQueryMatcher::DoSearchWords(kind.query);
        const double indexed = median(times[k]);
        const double linear = medianMicroseconds(
            roundsPerSwap * Swaps,
            [&] { cQueryMatcher::join(index, index.linearMatchingRows(words, 255)); });
        std::printf("  %-30s \"%s\" %3d hits: index %7.1f us (first after a swap %7.1f us), "
                    "walk %9.1f us, %7.1f times faster\n",
                    kind.what, kind.query.constData(), hits[k], indexed, median(firsts[k]),
                    linear, linear / indexed);
    }
}

// The median time of runs runs of find over root, less the time of a find that walks
// nothing (the start of the process).
double findSeconds(const QString &root, int runs)
{
    const auto run = [](const QStringList &arguments) {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), arguments);
        find.waitForFinished(-1);
    };
    const double start = medianMicroseconds(runs, [&] {
        run({root, QStringLiteral("-maxdepth"), QStringLiteral("0"), QStringLiteral("-type"),
             QStringLiteral("f")});
    });
    const double walk = medianMicroseconds(runs, [&] {
        run({root, QStringLiteral("-type"), QStringLiteral("f")});
    });
    return (walk - start) / 1e6;
}

double scanSeconds(const QString &root, int runs)
{
    return medianMicroseconds(
               runs,
               [&] {
                   cFileTable table;
                   modMP3New mp3;
                   cDirectoryScan scan(table, cExtensionFilter(QStringLiteral("txt"), false),
                                       {root}, mp3);
                   QEventLoop loop;
                   QObject::connect(&scan, &cDirectoryScan::finished, &loop, &QEventLoop::quit);
                   scan.start({root});
                   loop.exec();
               }) /
           1e6;
}

// The system calls a scan cannot do without, and nothing else: one listing per folder and,
// with stat, one stat per file, depth first.
void listAndStat(const QByteArray &folder, bool stat = true)
{
    DIR *listing = opendir(folder.constData());
    if (!listing)
        return;
    while (const dirent *entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        struct stat status;
        if (name == "." || name == "..")
            continue;
        if (entry->d_type == DT_DIR)
            listAndStat(folder + name + '/', stat);
        else if (stat)
            fstatat(dirfd(listing), entry->d_name, &status, 0);
    }
    closedir(listing);
}

void benchmarkScan(int files)
{
    QTemporaryDir tree;
    for (int i = 0; i < files; ++i) {
        const QString path = tree.filePath(QStringLiteral("d%1/e%2/").arg(i / 1000).arg(i / 100));
        if (i % 100 == 0)
            QDir().mkpath(path);
        QFile file(path + QStringLiteral("f%1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write("content") != 7)
            return;
    }
    const QString root = QDir(tree.path()).canonicalPath() + QLatin1Char('/');
    findSeconds(root, 1); // both with the tree in the cache
    scanSeconds(root, 1);
    const double find = findSeconds(root, 9);
    const double scan = scanSeconds(root, 9);
    const double floor = medianMicroseconds(9, [&] { listAndStat(QFile::encodeName(root)); }) / 1e6;
    const double listing =
        medianMicroseconds(9, [&] { listAndStat(QFile::encodeName(root), false); }) / 1e6;
    std::printf("scan of %d files in %d folders: %.1f ms, find -type f %.1f ms: %.2f of find's "
                "speed\n",
                files, files / 100, scan * 1000, find * 1000, find / scan);
    std::printf("  listing every folder and a stat of every file, nothing else: %.1f ms (%.2f of "
                "find's speed); the scan takes %.2f times as long\n",
                floor * 1000, find / floor, scan / floor);
    std::printf("  of that, listing every folder: %.1f ms; the stats: %.1f ms, %.2f us per file\n",
                listing * 1000, (floor - listing) * 1000, (floor - listing) * 1e6 / files);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // "queries" or "scan" runs that part alone.
    const QString only = app.arguments().value(1);
    if (only != QLatin1String("scan")) {
        std::printf("microseconds per query (DoSearch, at most 255 hits, median):\n");
        for (const int names : {100000, 1000000})
            benchmarkQueries(names);
    }
    if (only != QLatin1String("queries"))
        benchmarkScan(20000);
    return 0;
}
