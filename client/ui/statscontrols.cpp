/*
 * Connects the two view options and the breakdown link of the statistics frame to what they show.
 * Both slots take the counters from cStat as they stand at the click.
 */
#include "statscontrols.h"

#include "cstat.h"
#include "frm_main.h"
#include "frmstatus.h"
#include "globals.h"
#include "socketstatistics.h"
#include "statsframe.h"
#include "tickcount.h"

#include <QLabel>
#include <QRadioButton>

StatsControls::StatsControls(frm_Main &window) : QObject(&window), m_window(window)
{
    StatsFrame &frame = window.fraStats();
    for (int i = 0; i < 2; ++i)
        connect(&frame.viewOption(i), &QRadioButton::clicked, this, &StatsControls::optStat_Click);
    connect(&frame, &StatsFrame::breakdownRequested, this, &StatsControls::lblStatDisplay_Click);
}

void StatsControls::optStat_Click()
{
    StatsFrame &frame = m_window.fraStats();
    // Only option 1 is read: unchecked, it stands for the other view. The screen is switched
    // first, as showTexts() then draws from it.
    m_window.statsScreen().ChangeBytesMessageDisplay(frame.viewOption(1).isChecked(),
                                                     cStat::instance());
    frame.showTexts(m_window.statsScreen());
}

void StatsControls::lblStatDisplay_Click()
{
    frmStatus &status = m_window.frm_Status();
    // The time covered runs from StartTickCount to this click.
    status.showStatistics(
        SocketStatistics::ofAll(cStat::instance(), globals().StartTickCount, GetTickCount()));
    status.present();
}
