// Microseconds per result of a search slot's intake for 10,000 and 50,000 unique results, with
// the list kept in arrival order and kept sorted; sorted intake should cost at most ten times
// unsorted in the same run.

#include "clvmanager.h"
#include "cmsg.h"
#include "csearch.h"
#include "globals.h"
#include "searchscreen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstdio>

namespace {

QByteArray le32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// One hit with one file from host n, trailer included.
QByteArray hit(const QByteArray &guid, quint32 n, const QByteArray &name, quint32 size)
{
    QByteArray payload;
    payload += char(1);
    payload += char(0xBA);
    payload += char(0x18);
    payload += char(20);
    payload += char(n >> 16);
    payload += char(n >> 8);
    payload += char(n);
    payload += le32(n % 1000);
    payload += le32(n);
    payload += le32(size);
    payload += name;
    payload += '\0';
    payload += '\0';
    // The explicit length keeps the zero byte inside the literal; without it the text would end
    // after five bytes.
    payload += QByteArray("CORV\x02\x00\x08", 7);
    payload += QByteArray(9, '\0');
    // The last 16 bytes are the host's identifier, padded on the left, so 42 becomes fourteen S
    // and "42". It repeats every 5000 hits, which gives ten hits per identifier in the run of
    // 50,000.
    payload += QByteArray::number(n % 5000).rightJustified(16, 'S');
    QByteArray message = guid;
    message += char(0x81);
    message += char(7);
    message += char(0);
    // The header carries the payload's length, so the payload has to be complete by this point.
    message += le32(quint32(payload.size()));
    return message + payload;
}

double microsecondsPerResult(int results, bool sorted, int column)
{
    SearchScreen screen;
    cLVManager layout;
    cSearch search(screen, layout);
    search.SetNewSearch(QStringLiteral("x"), QString(), 0, 0);
    // The hits below carry these same 16 bytes as their message identifier, which ties them to
    // this search.
    search.SearchGUID = QByteArray(16, 'G');
    if (sorted)
        search.DoSorting(column, 0, 1);
    // The fixed seed gives the sorted and unsorted runs the same names in the same order, so their
    // times can be compared.
    QRandomGenerator random(1);
    // All hits are built before the timer starts, so making them adds nothing to the result.
    QList<QByteArray> hits;
    hits.reserve(results);
    for (int n = 0; n < results; ++n)
        hits.append(hit(search.SearchGUID, quint32(n),
                        "file " + QByteArray::number(random.bounded(1000000)) + ".mp3",
                        quint32(1000 + n)));
    cMSG message;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &bytes : hits) {
        message.setMessage(bytes);
        search.SearchHit(message);
    }
    // Divides by the results the search counts as unique, not by those sent, so merged hits would
    // raise the figure.
    return double(timer.nsecsElapsed()) / 1000.0 / search.UniqueHitCount();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    resetGlobals();
    bool fine = true;
    for (const int results : {10000, 50000}) {
        const double unsorted = microsecondsPerResult(results, false, 0);
        std::printf("%6d results, sorting off:          %8.2f us per result\n", results, unsorted);
        for (const int column : {1, 3}) {
            const double sorted = microsecondsPerResult(results, true, column);
            std::printf("%6d results, sorted by column %d:  %8.2f us per result (%.1fx)\n", results,
                        column, sorted, sorted / unsorted);
            // One slow column is enough to fail the whole run: with 2.00 us unsorted, 20.00 us
            // sorted still passes and 20.01 does not.
            fine = fine && sorted <= 10 * unsorted;
        }
    }
    std::printf(fine ? "sorted intake within ten times unsorted\n"
                     : "sorted intake above ten times unsorted\n");
    return fine ? 0 : 1;
}
