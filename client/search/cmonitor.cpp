/*
 * Keeps the latest queries in a ring of slots and answers the list's questions about them by row,
 * row 0 being the newest. NewSearch stores an entry and then tells the attached control, and
 * GetActualDisplayNumber translates rows back to slots. Position, count and number of slots must
 * change together, as that translation reads all three. A query can also be banned or searched for
 * in its own right.
 */
#include "cmonitor.h"

#include "csearchmanager.h"
#include "cspamtester.h"
#include "globals.h"
#include "monitorcontrol.h"
#include "wiretext.h"

#include <algorithm>

cMonitor::cMonitor(cSearchManager &searches) : m_searches(searches), m_ring(1) {}

bool cMonitor::monitorShown() const
{
    return m_control && m_control->isShown();
}

void cMonitor::NewSearch(const QByteArray &text, qint32 number)
{
    const Entry entry{text, QString::number(number)};
    // Once the ring is full, the slot after the newest holds the oldest entry, so stepping on and
    // wrapping at DisplayMax overwrites the oldest.
    if (CurrentDisplayCount >= DisplayMax) {
        if (++CurrentDisplayPosition >= DisplayMax)
            CurrentDisplayPosition = 0;
        m_ring.at(size_t(CurrentDisplayPosition)) = entry;
        if (m_control)
            m_control->PushMonitorRow(DisplayMax);
        return;
    }
    m_ring.at(size_t(CurrentDisplayCount)) = entry;
    CurrentDisplayPosition = CurrentDisplayCount;
    ++CurrentDisplayCount;
    if (m_control)
        m_control->PushMonitorRow(0);
}

int cMonitor::GetActualDisplayNumber(int row) const
{
    // With 5 slots filled and the newest in slot 1, rows 0, 1 and 2 map to slots 1, 0 and 5 + 1 -
    // 2 = 4. While the ring still fills, the newest is in slot count - 1 and nothing wraps.
    const int p = CurrentDisplayPosition;
    int slot = 0;
    if (CurrentDisplayCount >= DisplayMax)
        slot = row <= p ? p - row : DisplayMax + p - row;
    else
        slot = std::abs(row - p);
    return slot < 0 || slot >= DisplayMax ? 0 : slot;
}

QByteArray cMonitor::query(int row) const
{
    if (row < 0 || row >= CurrentDisplayCount)
        return QByteArray();
    return m_ring.at(size_t(GetActualDisplayNumber(row))).query;
}

QString cMonitor::MonitorText(int row, int column) const
{
    if (row < 0 || row >= CurrentDisplayCount)
        return QString();
    const Entry &entry = m_ring.at(size_t(GetActualDisplayNumber(row)));
    return column == 0 ? wireText(entry.query) : entry.number;
}

void cMonitor::SetDisplayCount(int count)
{
    const int slotCount = std::max(count, 1);
    const int kept = std::min(CurrentDisplayCount, slotCount);
    // The newest entries, oldest of them in slot 0, the newest in the last slot filled.
    std::vector<Entry> ring(static_cast<size_t>(slotCount));
    // The copy reads through the old ring, count and position, so these are replaced only
    // afterwards. With 3 kept, rows 0, 1, 2 go to slots 2, 1, 0; the next entry takes slot 3 or,
    // in a full ring, wraps to the oldest in slot 0.
    for (int row = 0; row < kept; ++row)
        ring.at(size_t(kept - 1 - row)) = m_ring.at(size_t(GetActualDisplayNumber(row)));
    m_ring = std::move(ring);
    const bool shrunk = kept < CurrentDisplayCount;
    DisplayMax = slotCount;
    CurrentDisplayCount = kept;
    CurrentDisplayPosition = std::max(kept - 1, 0);
    if (m_control && shrunk)
        m_control->SetMonitorItemCount(kept);
}

void cMonitor::Clear()
{
    m_ring.assign(size_t(DisplayMax), Entry());
    CurrentDisplayPosition = 0;
    CurrentDisplayCount = 0;
    if (m_control)
        m_control->SetMonitorItemCount(0);
}

void cMonitor::setMonitorOn(bool on)
{
    globals().MonitorOn = on;
    // Switching off leaves the rows in place.
    if (on)
        Clear();
}

void cMonitor::setMonitorHits(bool on)
{
    Clear();
    globals().MonitorHits = on;
}

bool cMonitor::BanSelectedSearch(const QByteArray &query)
{
    // One character per byte, as the spam filter reads the queries it drops.
    const QString text = QString::fromLatin1(query);
    if (cSpamTester::IsItBanned(text))
        return false;
    const QString key = permBanKey(text);
    // The saved list is one ";"-joined line without an escape: a text that cannot be saved is
    // kept by its key, and a key that cannot be saved bans for this run only (the settings
    // store skips it).
    const bool savable = !text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('\r')) &&
                         !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
    const QString item = savable ? text : key;
    if (!globals().PermBanList.add(item, key))
        return false;
    emit m_searches.screen().queryBanned(item);
    return true;
}

void cMonitor::DoSelectedSearch(const QByteArray &query)
{
    m_searches.StartNewSearchFromOtherScreen(wireText(query), 0);
    emit m_searches.screen().screenChosen(cSearchManager::SearchScreenNumber);
}
