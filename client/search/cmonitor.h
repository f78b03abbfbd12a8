#pragma once

#include "monitorreceiver.h"
#include "monitorrows.h"

#include <QByteArray>
#include <QString>

#include <vector>

class MonitorControl;
class cSearchManager;

// The query monitor: the newest queries passing through (or, showing matches only, the queries
// the library answered) in a ring as long as the monitor list's page, newest on top.
class cMonitor : public MonitorRows, public MonitorReceiver
{
public:
    explicit cMonitor(cSearchManager &searches);

    // Slots of the ring, the slot of the newest entry, and the slots filled.
    qint32 DisplayMax = 1;
    qint32 CurrentDisplayPosition = 0;
    qint32 CurrentDisplayCount = 0;

    void setMonitorControl(MonitorControl *control) { m_control = control; }

    bool monitorShown() const override;
    void NewSearch(const QByteArray &text, qint32 number) override;
    QString MonitorText(int row, int column) const override;

    int GetActualDisplayNumber(int row) const;
    // A new number of slots, at least one; the newest entries stay on top.
    void SetDisplayCount(int count);
    void Clear();
    // "Monitor on": the setting MonitorOn; switched on, the list starts empty.
    void setMonitorOn(bool on);
    // "Matches only": the setting MonitorHits, the list emptied for the other kind of rows.
    void setMonitorHits(bool on);
    // The query as it arrived, of a list row; empty outside the ring.
    QByteArray query(int row) const;
    // Bans a query for good, keyed by its first 10 characters (one per byte, as the spam
    // filter reads queries). True when it was not banned before.
    bool BanSelectedSearch(const QByteArray &query);
    // Searches for the query in a search slot and asks for the search screen.
    void DoSelectedSearch(const QByteArray &query);

private:
    struct Entry
    {
        QByteArray query;
        QString number;
    };

    cSearchManager &m_searches;
    std::vector<Entry> m_ring;
    MonitorControl *m_control = nullptr;
};
