/*
 * Builds the two check boxes from the current settings and hands later toggles to the monitor.
 */
#include "monitorpanel.h"

#include "cmonitor.h"
#include "globals.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>

MonitorPanel::MonitorPanel(cMonitor &monitor, QHeaderView &listHeader, QWidget *parent)
    : QWidget(parent), m_monitor(monitor), m_on(new QCheckBox(QStringLiteral("Monitor on"), this)),
      m_matches(new QCheckBox(QStringLiteral("Matches only"), this))
{
    // Both boxes are set before their signals are connected, so showing the settings does not call
    // the monitor's setters.
    m_on->setChecked(globals().MonitorOn);
    m_matches->setChecked(globals().MonitorHits);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(m_on);
    layout->addWidget(m_matches);
    layout->addStretch();
    connect(m_on, &QCheckBox::toggled, this, [this](bool on) { m_monitor.setMonitorOn(on); });
    connect(m_matches, &QCheckBox::toggled, this, [this, &listHeader](bool on) {
        m_monitor.setMonitorHits(on);
        // Comes after the setter, so the header rereads section 1 with the new state.
        listHeader.headerDataChanged(Qt::Horizontal, 1, 1);
    });
}
