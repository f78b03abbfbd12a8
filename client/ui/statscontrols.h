#pragma once

#include <QObject>

class frm_Main;

// The statistics screen's controls: "View by:" messages or bytes (optStat) and the link
// "View Message Breakdown" (lblStatDisplay) that opens the whole client's breakdown.
class StatsControls : public QObject
{
    Q_OBJECT

public:
    explicit StatsControls(frm_Main &window);

    // Either button, also the one already selected: the table is filled again.
    void optStat_Click();
    void lblStatDisplay_Click();

private:
    frm_Main &m_window;
};
