// The host cache on any hosts.txt: it loads within the cache's cap, saves, and the saved
// file loads and saves again to the same hosts.

#include "chosts.h"
#include "fuzzinput.h"
#include "globals.h"

#include <QFile>

namespace {

QString hostsFile()
{
    return FuzzInput::scratch().filePath(QStringLiteral("hosts.txt"));
}

// The saved lines in name order: a reload turns the saved order round.
QList<QByteArray> savedHosts()
{
    QFile file(hostsFile());
    QList<QByteArray> lines =
        file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::ensureApplication();
    resetGlobals();
    Globals &g = globals();
    g.ProgramFolder = FuzzInput::scratch().path();
    g.HostCacheSize = 500;
    {
        QFile file(hostsFile());
        FuzzInput::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                               file.write(reinterpret_cast<const char *>(data), qint64(size)) ==
                                   qint64(size),
                           "the scratch file is written");
    }
    cHosts first;
    first.LoadHostsFromLastSession();
    FuzzInput::require(first.getCount() <= g.HostCacheSize, "the cache keeps to its cap");
    first.SaveHostsforNextSession();
    const QList<QByteArray> saved = savedHosts();

    cHosts second;
    second.LoadHostsFromLastSession();
    FuzzInput::require(second.getCount() <= cHosts::SavedCacheHosts,
                       "at most the saved number of hosts come back");
    second.SaveHostsforNextSession();
    FuzzInput::require(savedHosts() == saved, "a saved cache saves the same hosts again");
    return 0;
}
