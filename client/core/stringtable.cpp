/*
 * Looks up texts by number in a hash that is built once, on the first call of LoadResString(), and
 * then kept. The texts are written as blocks of consecutive numbers, which the builder spreads out
 * into single entries.
 */
#include "stringtable.h"

#include <QHash>

namespace {

// A run of texts numbered upwards from first: in the block at 3100, "Connect" is 3100 and "Stop"
// is 3105. A text inserted in the middle renumbers all that follow it in the block.
struct Block
{
    int first;
    std::initializer_list<const char *> texts;
};

const QHash<int, QString> &table()
{
    static const QHash<int, QString> texts = [] {
        const Block blocks[] = {
            {3000,
             {"Hosts", "Uploads", "Downloads", "Search", "Monitor", "Statistics", "Setup", "Help"}},
            {3100,
             {"Connect", "Abort Selected", "Clear Completed", "Resume Selected", "Search", "Stop",
              "Download"}},
            {4100, {"Incoming", "Outgoing", "Manual", "Host Provider", "File Lister", "Helper"}},
            {5100,
             {"Location/Provider", "Host", "Status", "Sent", "Received", "Dropped", "Bad", "Dead",
              "IP", "Bandwidth In", "Bandwidth", "Bandwidth Out", "Hosts", "Uptime", "Shared",
              "Results"}},
            {5200,
             {"File", "Status", "File Size", "Speed", "Time", "Host", "Location/Provider",
              "Version", "IP"}},
            {5300,
             {"File", "Status", "Servers", "File Size", "Speed", "Time", "Host",
              "Location/Provider", "Version", "IP"}},
            {5400,
             {"Server Info", "File", "Type", "Size", "Servers", "Host", "Version", "Uptime",
              "Speed", "Web"}},
            {5500, {"File Name", "File Path", "File Size", "File Info", "File Type"}},
        };
        QHash<int, QString> all;
        // Blocks must not grow into each other's numbers: for a number inserted twice, the hash
        // keeps the later text.
        for (const Block &block : blocks) {
            int id = block.first;
            for (const char *text : block.texts)
                all.insert(id++, QString::fromLatin1(text));
        }
        return all;
    }();
    return texts;
}

} // namespace

QString LoadResString(int id)
{
    return table().value(id);
}
