#pragma once

#include <QWidget>

class QCheckBox;
class QHeaderView;
class cMonitor;

// The monitor screen's two boxes: "Monitor on" (switched on, it starts from an empty list) and
// "Matches only" (the list shows the queries the library answered, with their hit counts).
class MonitorPanel : public QWidget
{
    Q_OBJECT

public:
    MonitorPanel(cMonitor &monitor, QHeaderView &listHeader, QWidget *parent = nullptr);

    QCheckBox &monitorOnBox() const { return *m_on; }
    QCheckBox &matchesOnlyBox() const { return *m_matches; }

private:
    cMonitor &m_monitor;
    QCheckBox *m_on;
    QCheckBox *m_matches;
};
