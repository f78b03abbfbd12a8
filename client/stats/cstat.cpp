/*
 * Keeps the process-wide counts of messages and bytes and turns them into rates and status text.
 * Reports go through countIn and countOut where they concern whole messages, which keeps Messages
 * equal to the sum of both directions. At each tick UpdateStats first has UpdateRates compare the
 * totals with those of the previous tick, then writes the text from the fresh rates.
 */
#include "cstat.h"

#include "modglobalthings.h"
#include "numberformat.h"

namespace {

constexpr qint64 PingLength = 23;

} // namespace

cStat &cStat::instance()
{
    static cStat stat;
    return stat;
}

void cStat::reset()
{
    // In place, so that references taken before stay valid.
    instance() = cStat();
}

void cStat::UpdateRates(quint32 nowTick)
{
    // The totals are copied once, so the value a rate is computed from is also the baseline of the
    // next tick.
    const double received = BytesReceived;
    const double sent = bytesSent;
    const double receivedDownload = BytesReceivedDownload;
    const double sentUpload = BytesSentUpload;

    InstantIn = modGlobalThings::CalcRate(received, m_lastBytesReceived, nowTick, m_lastStatsTick);
    InstantOut = modGlobalThings::CalcRate(sent, m_lastBytesSent, nowTick, m_lastStatsTick);
    InstantInDownloads = modGlobalThings::CalcRate(receivedDownload, m_lastBytesReceivedDownload,
                                                   nowTick, m_lastStatsTick);
    InstantOutUploads =
        modGlobalThings::CalcRate(sentUpload, m_lastBytesSentUpload, nowTick, m_lastStatsTick);

    m_lastBytesReceived = received;
    m_lastBytesSent = sent;
    m_lastBytesReceivedDownload = receivedDownload;
    m_lastBytesSentUpload = sentUpload;
    // Moved last, because all four rates above need the previous tick's time.
    m_lastStatsTick = nowTick;
}

void cStat::UpdateStats(quint32 nowTick, const StatusFigures &figures)
{
    UpdateRates(nowTick);

    using modGlobalThings::FormatSpeed;
    QString line = formatNumber(figures.hostCacheCount, QStringLiteral("###,###,###,##0;;-")) +
                   QLatin1String(" Hosts Visible, ");
    // The order of the tests matters: with 3 connections open and none established the line says
    // "Connecting", and only with none open "Disconnected".
    if (figures.connectionsOpen <= 0)
        line += QLatin1String("Disconnected");
    else if (figures.connectionsEstablished != 0)
        line += QLatin1String("Connected to ") + QString::number(figures.connectionsEstablished) +
                QLatin1String(" using ") + FormatSpeed(InstantIn + InstantOut);
    else
        line += QLatin1String("Connecting");
    // Taken here, before the downloads and uploads are appended to the line.
    TrayTip = line;

    if (DownloadCount != 0)
        line += QLatin1String("        ") + QString::number(DownloadCount) +
                QLatin1String(" Downloads using ") + FormatSpeed(InstantInDownloads);
    else
        line += QLatin1String("         No Downloads");
    if (!figures.libraryAvailable)
        line += QLatin1String(", Library not available");
    else if (figures.transferringUploads != 0)
        line += QLatin1String(", ") + QString::number(figures.transferringUploads) +
                QLatin1String(" Uploads using ") + FormatSpeed(InstantOutUploads);
    else
        line += QLatin1String(", No Uploads");
    StatusLine = line;
}

void cStat::GotDownloadBytes(qint64 bytes)
{
    BytesReceivedDownload += bytes;
    // Takes the bytes back out of the general total, which expects GotBytes to have counted them:
    // after 5000 received, 1000 of them for a download, BytesReceived holds 4000.
    BytesReceived -= bytes;
}

void cStat::countBroadcast(qint64 &kind, qint64 sent, qint64 bytesEach)
{
    kind += sent;
    countOut(sent);
    // Each copy counts as a message of its own: 5 pings of 23 bytes add 5 to PingOutOthers,
    // MessagesOut and Messages, and 115 to bytesSent.
    bytesSent += double(sent * bytesEach);
}

void cStat::PingsBroadCast(qint64 pingsSent)
{
    countBroadcast(PingOutOthers, pingsSent, PingLength);
}

void cStat::BroadcastMyPush(qint64 pushesSent, qint64 messageLength)
{
    countBroadcast(PushOutMe, pushesSent, messageLength);
}

void cStat::countSearchBroadcast(qint64 &kind, qint64 sent, qint64 searchSize)
{
    countBroadcast(kind, sent, searchSize);
    // A share of what countBroadcast has just added to bytesSent, so the two must not be summed.
    BytesSentSearch += sent * searchSize;
}

void cStat::NewSearchIn(qint64 messageSize)
{
    countIn(SearchIn);
    SearchInBytes += messageSize;
}

void cStat::NewSearchHitIn(qint64 messageSize)
{
    countIn(SearchHitsIn);
    SearchHitsInBytes += messageSize;
}

void cStat::ForwardedSearchHit(qint64 messageSize)
{
    // Leaves MessagesOut and bytesSent alone; SentMessage is what raises those two.
    ++SearchHitsOutOthers;
    BytesSentHits += messageSize;
}

void cStat::SentMySearchHit(qint64 messageSize)
{
    ++SearchHitsOutMine;
    BytesSentHits += messageSize;
}

void cStat::SentMessage(qint64 messageLength)
{
    countOut(1);
    bytesSent += double(messageLength);
}
