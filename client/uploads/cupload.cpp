/*
 * Keeps the display side of one upload record: its state with light code, its info log, and the
 * speed and time figures. A state change goes through UpdateUploadState, which picks the light
 * and, depending on the state, refreshes the running figures or settles the final ones. Positions,
 * the active flag and the percentage are read here as they stand, so they must be current before a
 * refresh.
 */
#include "cupload.h"

#include "tickcount.h"

#include <QDateTime>
#include <QLocale>

#include <array>
#include <cmath>

namespace {

// The Status column's text and the light code of each state. The texts are the numbered
// upload status texts 4200 to 4209, and 4210 for a range the file cannot serve.
const std::array<const char *, 15> StateTexts = {"No Web Server",
                                                 "File Not Found",
                                                 "File Not Shared",
                                                 "Server Full",
                                                 "Max per Host Reached",
                                                 "Duplicate Request",
                                                 "Browser Blocked",
                                                 "Pushing",
                                                 "Pushing",
                                                 "Incomplete",
                                                 "",
                                                 "Incomplete",
                                                 "Incomplete",
                                                 "Complete",
                                                 "Range Not Satisfiable"};
// Indexed by state like StateTexts, so the two tables must stay equally long and in the same
// order.
const std::array<qint32, 15> LightCodes = {1, 4, 3, 3, 3, 3, 3, 2, 2, 5, 0, 5, 5, 1, 4};

QString infoStamp()
{
    const QLocale locale;
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return QLatin1Char('<') + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), QLocale::LongFormat) + QLatin1Char('>');
}

qint32 roundedSeconds(double milliseconds)
{
    // In the default rounding mode halves go to the even second: 2500 ms gives 2, 3500 ms gives 4.
    return qint32(std::nearbyint(milliseconds / 1000.0));
}

} // namespace

cUpload::cUpload(QObject *parent) : QObject(parent)
{
    upTime = GetTickCount();
}

cUpload::~cUpload() = default;

QString cUpload::statusText(qint32 state)
{
    return state >= 0 && state < qint32(StateTexts.size())
               ? QString::fromLatin1(StateTexts[size_t(state)])
               : QString();
}

void cUpload::InitInfoLine(const QString &text)
{
    upInfo = infoStamp() + text;
}

void cUpload::AddInfoLine(const QString &text)
{
    // The break comes before the entry, so the log never ends in an empty line.
    upInfo += QStringLiteral("\r\n") + infoStamp() + text;
}

void cUpload::UpdateUploadState(qint32 NewState)
{
    // A state outside the table keeps the previous light but is still stored below.
    if (NewState >= 0 && NewState < qint32(LightCodes.size()))
        upStatusIcon = LightCodes[size_t(NewState)];
    switch (NewState) {
    case Sending:
        UpdateDisplayValues();
        break;
    case Incomplete:
        upActiveCSocket = false;
        finalFigures();
        break;
    case Complete:
        upActiveCSocket = false;
        upCurrentPosition = upTotalSize;
        finalFigures();
        break;
    default:
        break;
    }
    upStatus = NewState;
}

void cUpload::finalFigures()
{
    const qint32 elapsed = tickDiff(GetTickCount(), upTime);
    // Once ended, the time shown is the time taken, no longer the time remaining.
    upTimeToShow = roundedSeconds(elapsed);
    AveSpeed = elapsed > 0 ? float(double(upCurrentPosition - upStartPos) / elapsed) : 0.0f;
}

void cUpload::UpdateDisplayValues()
{
    if (!upActiveCSocket)
        return;
    if (upCurrentPosition < 2) {
        AveSpeed = 0;
        upTimeToShow = 0;
        return;
    }
    const quint32 now = GetTickCount();
    const qint32 elapsed = tickDiff(now, upTime);
    if (elapsed == 0)
        return;
    const double overall = double(upCurrentPosition - upStartPos) / elapsed;
    AveSpeed = float(overall);
    if (overall == 0)
        return;
    // Remaining time uses the overall average, which is steadier: 600000 bytes left at 30 bytes
    // per millisecond gives 20 seconds.
    upTimeToShow = roundedSeconds(double(upTotalSize - upCurrentPosition) / overall);
    const qint32 sinceSample = tickDiff(now, m_sampleTick);
    if (sinceSample == 0)
        return;
    // The speed shown covers only the stretch since the last sample, replacing the average set
    // above.
    AveSpeed = float(double(upCurrentPosition - m_samplePosition) / sinceSample);
    m_samplePosition = upCurrentPosition;
    m_sampleTick = now;
}

QString cUpload::GetStatus(qint32 &iconNum) const
{
    if (upStatus == Sending) {
        // Only this branch writes iconNum; otherwise the caller's value stays.
        iconNum = -2;
        return QString::number(double(upPercentDone), 'g', 7);
    }
    return statusText(upStatus);
}

float cUpload::GetSortStatusValue() const
{
    // Light codes end at 5, so running transfers rank above the rest, ordered by progress: 25
    // percent gives 35.
    return upStatus == Sending ? 10.0f + upPercentDone : float(upStatusIcon);
}
