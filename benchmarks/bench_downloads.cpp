// Downloads a 1 GiB file from nginx on the loopback three times with the download engine and
// three times with curl, and prints the best rate of each and their ratio.
#include "cdownloadmanager.h"
#include "cnetworkengine.h"
#include "globals.h"
#include "nginxserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr qint64 FileSize = qint64(1) << 30;
constexpr int Runs = 3;
constexpr int RunLimitMs = 10 * 60 * 1000;

// Writes the file in 1 MiB chunks; FileSize is exactly 1024 of them, so the size comes out exact.
// A failed open or a short write gives false.
bool makeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, '\0');
    for (qint64 written = 0; written < FileSize; written += chunk.size()) {
        // Changes one byte in 64, which makes neighbouring chunks differ at little cost: chunk 3
        // holds the byte values 3, 67 and 131 at offsets 0, 64 and 128.
        for (qsizetype i = 0; i < chunk.size(); i += 64)
            chunk[i] = char((written >> 20) + i);
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

// In megabytes of 10^6 bytes: 2000 ms for the file gives 1073.7 / 2 = 536.9 MB/s. A time of zero
// or less gives 0 instead of dividing by it.
double megabytesPerSecond(qint64 ms)
{
    return ms > 0 ? double(FileSize) / 1e6 / (double(ms) / 1000.0) : 0.0;
}

// The milliseconds of one curl process, its start included, or -1. The size is checked besides the
// exit code because curl without -f also exits with 0 after an HTTP error page.
qint64 curlRun(const QString &url, const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    const int code = QProcess::execute(QStringLiteral("curl"),
                                       {QStringLiteral("-s"), QStringLiteral("-o"), target, url});
    const qint64 ms = timer.elapsed();
    const bool whole = QFileInfo(target).size() == FileSize;
    QFile::remove(target);
    return code == 0 && whole ? ms : -1;
}

qint64 engineRun(cDownloadManager &downloads, quint16 port, const QString &finalPath)
{
    cDownloadServer source;
    source.dlsIP = QStringLiteral("127.0.0.1");
    source.dlsPort = port;
    source.dlsFileID = 1;
    QEventLoop loop;
    bool finished = false;
    // The loop is the context object of this connection and of the timer below, so neither can
    // reach this call's locals after it has returned.
    QObject::connect(&downloads, &cDownloadManager::downloadFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(RunLimitMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    downloads.AddNewDownload("big.bin", FileSize, {source});
    loop.exec();
    const qint64 ms = timer.elapsed();
    // finished stays false when the time limit ended the loop. The file is removed afterwards so
    // that it cannot pass for the next run's result.
    const bool whole = finished && QFileInfo(finalPath).size() == FileSize;
    QFile::remove(finalPath);
    downloads.ClearCompletedDownloads();
    return whole ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString www = work.filePath(QStringLiteral("www"));
    QDir().mkpath(www);
    if (!makeFile(www + QStringLiteral("/big.bin"))) {
        std::fprintf(stderr, "cannot make the 1 GiB file\n");
        return 1;
    }
    NginxServer nginx;
    if (!nginx.start(www)) {
        std::fprintf(stderr, "nginx: %s\n", qPrintable(nginx.errorString()));
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/get/1/big.bin").arg(nginx.port());

    resetGlobals();
    Globals &g = globals();
    g.ProgramFolder = work.path();
    g.TempDirectory = work.filePath(QStringLiteral("temp"));
    g.DownloadsDirectory = work.filePath(QStringLiteral("done"));
    g.GetHostnames = false;
    g.Version = QStringLiteral("1.0.5");
    cNetworkEngine engine;
    engine.downloads().InitializeDownloadStuff(false, false, 4, 2, 20, false);

    qint64 bestCurl = -1;
    qint64 bestEngine = -1;
    for (int run = 0; run < Runs; ++run) {
        const qint64 curl = curlRun(url, work.filePath(QStringLiteral("curl.bin")));
        const qint64 ours = engineRun(engine.downloads(), nginx.port(),
                                      g.DownloadsDirectory + QStringLiteral("/big.bin"));
        std::printf("run %d: curl %lld ms, Corvalen %lld ms\n", run + 1,
                    static_cast<long long>(curl), static_cast<long long>(ours));
        // -1 stands for no good run yet, and a failed run is passed over: times of -1, 900 and 850
        // leave 850.
        if (curl > 0 && (bestCurl < 0 || curl < bestCurl))
            bestCurl = curl;
        if (ours > 0 && (bestEngine < 0 || ours < bestEngine))
            bestEngine = ours;
    }
    if (bestCurl < 0 || bestEngine < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double curlRate = megabytesPerSecond(bestCurl);
    const double ourRate = megabytesPerSecond(bestEngine);
    std::printf("curl     %.1f MB/s (best of %d)\n", curlRate, Runs);
    std::printf("Corvalen %.1f MB/s (best of %d)\n", ourRate, Runs);
    // Both rates are for the same FileSize, so this equals curl's time over the engine's: 800 ms
    // against 1000 ms gives 0.80.
    std::printf("ratio    %.2f (goal: at least 0.80)\n", ourRate / curlRate);
    return 0;
}
