/*
 * Turns message counters into the 41 texts of the statistics window, either from one socket's
 * record or from the client-wide totals. Both functions fill the same row layout: pings in 0 to 5,
 * searches in 6 to 11, then three blocks of eight for pongs, search hits and pushes, and last the
 * uptime, message counts and byte sizes. The rows have no names, so a change of order in one
 * function must be made in the other and in whatever shows them.
 */
#include "socketstatistics.h"

#include "cconnectionmanager.h"
#include "csocket.h"
#include "cstat.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "numberformat.h"
#include "tickcount.h"

#include <cmath>

namespace {

const QString NotAvailable = QStringLiteral("n/a");

QString count(qint64 value)
{
    // The pattern's sections, parted by semicolons, are for positive, negative and zero values:
    // 1234567 reads "1,234,567" and a zero reads "-".
    return formatNumber(double(value), QStringLiteral("###,###,###,##0;;-"));
}

QString uptime(quint32 now, quint32 since)
{
    // Milliseconds become whole seconds; under the default rounding mode a half goes to the even
    // neighbour, so 2500 ms gives 2 and 3500 ms gives 4.
    return modMain::FormatSeconds(qint32(std::nearbyint(tickDiff(now, since) / 1000.0)));
}

} // namespace

const QString SocketStatistics::DefaultTitle = QStringLiteral("Socket Statistics");

SocketStatistics SocketStatistics::ofSocket(const cSocket &s, const cConnectionManager &connections,
                                            quint32 now)
{
    SocketStatistics shown;
    std::array<QString, Rows> &v = shown.values;
    // Pings, searches.
    v[0] = count(s.mvarPingIn);
    // Rows 1 and 7 hold the repeats in ofAll; a single socket shows no figure for them.
    v[1] = NotAvailable;
    v[2] = count(s.mvarPingOutTTLDead);
    v[3] = count(s.mvarPingOutMine + s.mvarPingOutOthers);
    v[4] = count(s.mvarPingOutMine);
    v[5] = count(s.mvarPingOutOthers);
    v[6] = count(s.mvarSearchIn);
    v[7] = NotAvailable;
    v[8] = count(s.mvarSearchOutTTLDead);
    v[9] = count(s.mvarSearchOutMine + s.mvarSearchOutOthers);
    v[10] = count(s.mvarSearchOutMine);
    v[11] = count(s.mvarSearchOutOthers);
    // Pongs, search hits, pushes: in, for me, for others, dead, no route, out, from me, from
    // others.
    const auto routed = [&v](int first, qint64 inMine, qint64 inOthers, qint64 dead,
                             qint64 homeless, qint64 outMine, qint64 outOthers) {
        // The incoming total is summed from its four parts here, while ofAll takes it from a
        // counter of its own. With 3 for me, 5 for others, 1 dead and 2 without a route the row
        // shows 11.
        v[size_t(first)] = count(homeless + inMine + inOthers + dead);
        v[size_t(first + 1)] = count(inMine);
        v[size_t(first + 2)] = count(inOthers);
        v[size_t(first + 3)] = count(dead);
        v[size_t(first + 4)] = count(homeless);
        v[size_t(first + 5)] = count(outMine + outOthers);
        v[size_t(first + 6)] = count(outMine);
        v[size_t(first + 7)] = count(outOthers);
    };
    // Each call fills eight rows from its first one: 12 to 19, 20 to 27 and 28 to 35, which ends
    // just before the uptime in row 36.
    routed(12, s.mvarPongInMine, s.mvarPongInOthers, s.mvarPongOutTTLDead, s.mvarPongInHomeless,
           s.mvarPongOutMine, s.mvarPongOutOthers);
    routed(20, s.mvarSearchHitInMine, s.mvarSearchHitInOther, s.mvarSearchHitOutTTLDead,
           s.mvarSearchHitInHomeless, s.mvarSearchHitOutMine, s.mvarSearchHitOutOthers);
    routed(28, s.mvarPushInMine, s.mvarPushInOthers, s.mvarPushOutTTLDead, s.mvarPushInHomeless,
           s.mvarPushOutMine, s.mvarPushOutOthers);
    // A start time of 0 marks a socket that is not connected; without this test the row would show
    // a time counted from tick 0.
    v[36] = s.mvarStartTime != 0 ? uptime(now, s.mvarStartTime) : QStringLiteral("Not Connected");
    v[37] = count(s.mvarMessagesIn);
    v[38] = count(s.mvarMessagesOut);
    v[39] = modGlobalThings::formatSize(double(s.mvarBytesIn));
    v[40] = modGlobalThings::formatSize(double(s.mvarBytesOut));

    const cConnection *record = connections.connection(s.mvarListKey);
    shown.title =
        record ? QStringLiteral("Statistics for ") + record->connConnectionAddy : DefaultTitle;
    return shown;
}

SocketStatistics SocketStatistics::ofAll(const cStat &s, quint32 startTickCount, quint32 now)
{
    SocketStatistics shown;
    std::array<QString, Rows> &v = shown.values;
    v[0] = count(s.PingIn);
    v[1] = count(s.PingRepeat);
    v[2] = count(s.PingDead);
    v[3] = count(s.PingOutMe + s.PingOutOthers);
    v[4] = count(s.PingOutMe);
    v[5] = count(s.PingOutOthers);
    v[6] = count(s.SearchIn);
    v[7] = count(s.SearchRepeat);
    v[8] = count(s.SearchDead);
    v[9] = count(s.SearchOutMine + s.SearchOutOthers);
    v[10] = count(s.SearchOutMine);
    v[11] = count(s.SearchOutOthers);
    // Unlike its namesake in ofSocket, this one takes the incoming total as an extra argument in
    // front. All counts are plain integers, so swapped arguments would still compile and only show
    // up as wrong rows.
    const auto routed = [&v](int first, qint64 in, qint64 inMine, qint64 inOthers, qint64 dead,
                             qint64 noRoute, qint64 outMine, qint64 outOthers) {
        v[size_t(first)] = count(in);
        v[size_t(first + 1)] = count(inMine);
        v[size_t(first + 2)] = count(inOthers);
        v[size_t(first + 3)] = count(dead);
        v[size_t(first + 4)] = count(noRoute);
        v[size_t(first + 5)] = count(outMine + outOthers);
        v[size_t(first + 6)] = count(outMine);
        v[size_t(first + 7)] = count(outOthers);
    };
    routed(12, s.PongIn, s.PongInMe, s.PongInOthers, s.PongDead, s.PongInRoutingError, s.PongOutMe,
           s.PongOutOthers);
    routed(20, s.SearchHitsIn, s.SearchHitsInMe, s.SearchHitsInOthers, s.SearchHitsDead,
           s.SearchHitsInRoutingError, s.SearchHitsOutMine, s.SearchHitsOutOthers);
    routed(28, s.PushIn, s.PushInMe, s.PushInOthers, s.PushDead, s.PushInRoutingError, s.PushOutMe,
           s.PushOutOthers);
    v[36] = uptime(now, startTickCount);
    v[37] = count(s.MessagesIn);
    v[38] = count(s.MessagesOut);
    v[39] = modGlobalThings::formatSize(s.BytesReceived);
    v[40] = modGlobalThings::formatSize(s.bytesSent);
    shown.title = QStringLiteral("Corvalen Message Statistics");
    return shown;
}
