/*
 * Turns the counters of a cStat, plus a few figures handed in, into caption texts held under fixed
 * label numbers. UpdateStatsScreen is the regular path: it measures the seconds since the last
 * update, lets writeMessages fill the message table, then writes the remaining groups. Beside the
 * texts, m_shown holds the plain number behind a label, and a rate is the new value minus that
 * number, divided by the elapsed time. Rates must therefore be written before the counts they are
 * measured against. ChangeBytesMessageDisplay switches the message table between counts and bytes
 * and restarts its rates.
 */
#include "statsscreen.h"

#include "cstat.h"
#include "globals.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "numberformat.h"
#include "tickcount.h"

#include <cmath>

namespace {

const QString CountFormat = QStringLiteral("###,###,###,##0;;-");
const QString Unset = QStringLiteral("--");
// withUnit compares against this text, so it must equal the zero section of the "0;;-" format.
const QString Reset = QStringLiteral("-");

// Total, ping, pong, search, search hit and push, in this order both in the arrays of
// MessageCounts and in the label blocks, so one row number r serves them all.
constexpr int Kinds = 6;
// Gnutella Messages frame: count, share and rate labels of row 0 (Total), rows follow.
constexpr int InCount = 0;
constexpr int InShare = 31;
constexpr int InRate = 37;
constexpr int OutCount = 7;
constexpr int OutShare = 43;
constexpr int OutRate = 49;

// Whole number, halves to even.
qint64 roundEven(double value)
{
    return qint64(std::nearbyint(value));
}

// "0;;-" with a unit after the number; zero shows "-" alone.
QString withUnit(double value, const QString &unit)
{
    const QString number = formatNumber(value, QStringLiteral("0;;-"));
    return number == Reset ? number : number + unit;
}

struct MessageCounts
{
    std::array<double, Kinds> in;
    std::array<double, Kinds> out;
};

MessageCounts countsOf(const cStat &s, bool bytes)
{
    const qint64 pingsOut = s.PingOutMe + s.PingOutOthers;
    const qint64 pongsOut = s.PongOutMe + s.PongOutOthers;
    const qint64 queriesOut = s.SearchOutMine + s.SearchOutOthers;
    const qint64 hitsOut = s.SearchHitsOutMine + s.SearchHitsOutOthers;
    const qint64 pushesOut = s.PushOutMe + s.PushOutOthers;
    if (!bytes)
        return {{double(s.MessagesIn), double(s.PingIn), double(s.PongIn), double(s.SearchIn),
                 double(s.SearchHitsIn), double(s.PushIn)},
                {double(s.MessagesOut), double(pingsOut), double(pongsOut), double(queriesOut),
                 double(hitsOut), double(pushesOut)}};
    using S = StatsScreen;
    // Pings, pongs and pushes count with a fixed size, so 10 pings make 230 bytes. Searches and
    // hits have byte counters of their own.
    return {{s.BytesReceived, double(s.PingIn * S::PingBytes), double(s.PongIn * S::PongBytes),
             double(s.SearchInBytes), double(s.SearchHitsInBytes), double(s.PushIn * S::PushBytes)},
            {s.bytesSent, double(pingsOut * S::PingBytes), double(pongsOut * S::PongBytes),
             double(s.BytesSentSearch), double(s.BytesSentHits), double(pushesOut * S::PushBytes)}};
}

} // namespace

StatsScreen::StatsScreen()
{
    m_texts.fill(Unset);
}

bool StatsScreen::exists(int index)
{
    return index >= 0 && index < Labels && index != 13 && index != 76 && index != 77;
}

QString StatsScreen::text(int index) const
{
    return exists(index) ? m_texts[size_t(index)] : QString();
}

void StatsScreen::write(int index, const QString &text, std::optional<double> shown)
{
    if (!exists(index))
        return;
    m_texts[size_t(index)] = text;
    // A caller that passes no number clears the old one, so rates based on this label are skipped
    // until a number is written again.
    m_shown[size_t(index)] = shown;
}

void StatsScreen::writeCount(int index, double value)
{
    write(index, formatNumber(value, CountFormat), value);
}

void StatsScreen::writeSize(int index, double bytes)
{
    const qint32 format = globals().FileSizeDisplay;
    // The setting indexes SizeFormats; outside its range both the text and the stored number stay
    // as they were.
    if (format < 0 || format >= qint32(SizeFormats.size()))
        return;
    // Only the plain count format reads back as a number.
    write(index, formatNumber(bytes, QLatin1String(SizeFormats[size_t(format)])),
          format == 0 ? std::optional<double>(bytes) : std::nullopt);
}

void StatsScreen::writeShare(int index, double part, double total)
{
    if (total == 0)
        return;
    write(index, withUnit(part / total * 100, QStringLiteral("%")));
}

// With 120 shown earlier, 150 now and a divisor of 2 seconds, this writes "15/s". countIndex is
// not checked here, so it must be a valid label index.
void StatsScreen::writeRate(int index, double value, int countIndex, double divisor)
{
    const std::optional<double> before = m_shown[size_t(countIndex)];
    if (divisor == 0 || !before)
        return;
    write(index, withUnit((value - *before) / divisor, QStringLiteral("/s")));
}

void StatsScreen::writeSpeedRate(int index, double value, int countIndex, double milliseconds)
{
    const std::optional<double> before = m_shown[size_t(countIndex)];
    if (milliseconds == 0 || !before)
        return;
    // Bytes per millisecond equal thousands of bytes per second: 5000 more bytes after 1000 ms
    // pass 5 to FormatSpeed.
    write(index, modGlobalThings::FormatSpeed(float((value - *before) / milliseconds)));
}

// Fills the message table in the current view. A caller that resets the rates may pass no seconds:
// the 0 used instead is never a divisor then, because those rates are written as "-".
void StatsScreen::writeMessages(const cStat &stat, std::optional<qint64> seconds, bool resetRates)
{
    const MessageCounts counts = countsOf(stat, m_showBytes);
    const double s = seconds ? double(*seconds) : 0;
    if (!m_showBytes) {
        const auto direction = [&](const std::array<double, Kinds> &count, int countBase,
                                   int shareBase, int rateBase, double total) {
            // All rates come first: writeCount replaces the number that writeRate subtracts, and
            // after it each difference would be 0.
            for (int r = 0; r < Kinds; ++r) {
                if (resetRates)
                    write(rateBase + r, Reset);
                else
                    writeRate(rateBase + r, count[size_t(r)], countBase + r, s);
            }
            for (int r = 0; r < Kinds; ++r)
                writeCount(countBase + r, count[size_t(r)]);
            // The total row is a share of all messages, the kinds are shares of their own
            // direction. With 300 of 400 messages incoming and 150 of those pings, the rows show
            // 75% and 50%.
            writeShare(shareBase, count[0], double(stat.Messages));
            for (int r = 1; r < Kinds; ++r)
                writeShare(shareBase + r, count[size_t(r)], total);
        };
        direction(counts.in, InCount, InShare, InRate, double(stat.MessagesIn));
        direction(counts.out, OutCount, OutShare, OutRate, double(stat.MessagesOut));
        return;
    }
    const double allBytes = stat.BytesReceived + stat.bytesSent;
    const auto rates = [&](const std::array<double, Kinds> &count, int countBase, int rateBase,
                           float instant) {
        if (resetRates) {
            for (int r = 0; r < Kinds; ++r)
                write(rateBase + r, Reset);
            return;
        }
        // The total row takes its speed straight from cStat, so unlike the kinds it needs no
        // earlier number and no elapsed time.
        write(rateBase, modGlobalThings::FormatSpeed(instant));
        for (int r = 1; r < Kinds; ++r)
            writeSpeedRate(rateBase + r, count[size_t(r)], countBase + r, s * 1000);
    };
    rates(counts.out, OutCount, OutRate, stat.InstantOut);
    for (int r = 0; r < Kinds; ++r)
        writeSize(OutCount + r, counts.out[size_t(r)]);
    writeShare(OutShare, stat.bytesSent, allBytes);
    for (int r = 1; r < Kinds; ++r)
        writeShare(OutShare + r, counts.out[size_t(r)], stat.bytesSent);

    rates(counts.in, InCount, InRate, stat.InstantIn);
    for (int r = 0; r < Kinds; ++r)
        writeSize(InCount + r, counts.in[size_t(r)]);
    writeShare(InShare, stat.BytesReceived, allBytes);
    // The incoming kinds' shares read the sizes just written back.
    for (int r = 1; r < Kinds; ++r) {
        // A size written in format 0 leaves its number here. A format with a unit leaves none, and
        // the share then keeps its text.
        if (const std::optional<double> shown = m_shown[size_t(InCount + r)])
            writeShare(InShare + r, *shown, stat.BytesReceived);
    }
}

void StatsScreen::UpdateStatsScreen(const cStat &stat, const Figures &figures, quint32 now)
{
    // Rounded to whole seconds, so 1400 ms count as 1. Up to 500 ms the result is 0, and the rates
    // that divide by it are left as they stand.
    const qint64 s = roundEven(tickDiff(now, m_lastScreenTick) / 1000.0);
    writeMessages(stat, s, false);

    // Message Overview: rates, counts, the total's empty share, shares.
    const double messages = double(stat.Messages);
    // This row has no counter of its own: it is what remains of Messages after taking off six
    // others, so 1000 messages with 40 among those six give 960.
    const double good =
        double(stat.Messages - (stat.RoutingErrors + stat.ExpiredMessages + stat.BadMessages +
                                stat.DroppedMessages + stat.DeadMessages + stat.RepeatMessages));
    struct OverviewRow
    {
        double value;
        int count;
        int rate;
        int share;
    };
    const std::array<OverviewRow, 8> overview = {{{messages, 15, 60, 55},
                                                  {double(stat.RoutingErrors), 16, 61, 56},
                                                  {double(stat.BadMessages), 17, 62, 57},
                                                  {double(stat.DroppedMessages), 18, 63, 58},
                                                  {double(stat.RepeatMessages), 19, 64, 59},
                                                  {good, 65, 67, 66},
                                                  {double(stat.DeadMessages), 81, 83, 82},
                                                  {double(stat.ExpiredMessages), 89, 87, 88}}};
    for (const OverviewRow &row : overview)
        writeRate(row.rate, row.value, row.count, double(s));
    for (const OverviewRow &row : overview)
        writeCount(row.count, row.value);
    // The total row has no share, so its label loses the constructor's "--" here and the loop
    // below starts at row 1.
    write(55, QString());
    for (size_t r = 1; r < overview.size(); ++r)
        writeShare(overview[r].share, overview[r].value, messages);

    // Searches.
    const std::array<std::array<double, 3>, 4> searches = {
        {{double(stat.SearchesOfMe + figures.searchesBlocked), 22, 71},
         {double(stat.SearchHitsOutMine), 23, 72},
         {double(figures.searchesBlocked), 24, 73},
         {double(figures.virusBlocked), 80, 20}}};
    // A row holds value, count label and rate label; the labels share the array's double type,
    // hence the casts back to int.
    for (const auto &row : searches)
        writeRate(int(row[2]), row[0], int(row[1]), double(s));
    for (const auto &row : searches)
        writeCount(int(row[1]), row[0]);

    // File Transfers.
    writeCount(25, double(stat.DownloadsComplete));
    writeCount(26, double(stat.UploadsComplete));
    writeCount(27, double(stat.WebpagesServed));
    writeCount(84, double(stat.UploadRequests));
    writeCount(85, double(stat.Upload503));
    writeCount(86, double(stat.Upload404));

    // Bandwidth Overview.
    using modGlobalThings::FormatSpeed;
    writeSize(74, stat.BytesReceivedDownload);
    write(78, FormatSpeed(stat.InstantInDownloads));
    writeSize(75, stat.BytesSentUpload);
    write(79, FormatSpeed(stat.InstantOutUploads));
    // Transfers and messages together, while labels 69 and 70 cover the messages alone.
    writeSize(21, stat.BytesSentUpload + stat.BytesReceivedDownload + stat.BytesReceived +
                      stat.bytesSent);
    write(68, FormatSpeed(stat.InstantIn + stat.InstantOut + stat.InstantInDownloads +
                          stat.InstantOutUploads));
    writeSize(69, stat.BytesReceived + stat.bytesSent);
    write(70, FormatSpeed(stat.InstantIn + stat.InstantOut));

    // Network.
    writeCount(28, figures.hostCacheCount);
    writeCount(29, figures.hostCacheFiles);
    write(30, networkSizeText(figures.hostCacheMB));
    write(14, modMain::FormatSeconds(
                  qint32(roundEven(tickDiff(now, figures.startTickCount) / 1000.0))));

    // Starts the next interval. Set before s is computed, it would make s 0 and stop the rates.
    m_lastScreenTick = now;
}

void StatsScreen::ChangeBytesMessageDisplay(bool showBytes, const cStat &stat)
{
    // Must precede writeMessages, which picks the view from this field.
    m_showBytes = showBytes;
    // The rates fall back to "-" because the old numbers count messages and the new ones bytes, or
    // the reverse, and their difference would mean nothing.
    writeMessages(stat, std::nullopt, true);
}

QString StatsScreen::networkSizeText(double megabytes)
{
    // Each limit lies one below the round value, so rounding cannot print "1,024 MB": 1023.6 is
    // shown as "1 GB". 1572864 gives "1.500 TB".
    if (megabytes > 1048575)
        return formatNumber(megabytes / 1048576, QStringLiteral("0.000")) + QStringLiteral(" TB");
    if (megabytes > 1023)
        return formatNumber(megabytes / 1024, QStringLiteral("#,##0")) + QStringLiteral(" GB");
    if (megabytes >= 1)
        return formatNumber(megabytes, QStringLiteral("#,##0")) + QStringLiteral(" MB");
    return Reset;
}
