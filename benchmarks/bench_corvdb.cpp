// Prints how long corvdb's matcher takes per query against libraries of 1,000, 10,000
// and 100,000 names, and how many files per second a scan takes into the table.
#include "cdirectoryscan.h"
#include "cextensionfilter.h"
#include "cfiletable.h"
#include "cquerymatcher.h"
#include "csearchindex.h"
#include "modmp3new.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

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
    index.RebuildSearchIndex(table);

    const QByteArray queries[] = {"river", "Night Blue", "artist 5 fire heart", "nothing here"};
    std::printf("%7d names:", names);
    for (const QByteArray &query : queries) {
        const int repeats = names >= 100000 ? 50 : 500;
        QElapsedTimer timer;
        timer.start();
        qint64 hits = 0;
        for (int r = 0; r < repeats; ++r)
            hits += cQueryMatcher::DoSearch(index, query, 255).count;
        const double microseconds = double(timer.nsecsElapsed()) / 1000.0 / repeats;
        std::printf("  \"%s\" %.1f us (%lld hits)", query.constData(), microseconds,
                    hits / repeats);
    }
    std::printf("\n");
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
    cFileTable table;
    modMP3New mp3;
    const QString root = QDir(tree.path()).canonicalPath() + QLatin1Char('/');
    cDirectoryScan scan(table, cExtensionFilter(QStringLiteral("txt"), false), {root}, mp3);
    QEventLoop loop;
    QObject::connect(&scan, &cDirectoryScan::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    scan.start({root});
    loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("scan of %d files in %d folders: %.3f s, %.0f files per second (%d rows)\n", files,
                files / 100, seconds, files / seconds, table.FileIDMax());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("microseconds per query (DoSearch, at most 255 hits):\n");
    for (const int names : {1000, 10000, 100000})
        benchmarkQueries(names);
    benchmarkScan(20000);
    return 0;
}
