/*
 * Keeps the tray icon's picture, tip and visibility as plain values that others read through the
 * getters.
 */
#include "traystate.h"

void TrayState::UpdateTrayTooltip(const QString &NewTip)
{
    if (!m_added) {
        m_added = true;
        m_shown = true;
        m_icon = FirstIcon;
        m_tip = QStringLiteral("Corvalen");
        return;
    }
    // The mask keeps the picture between 101 and 116; without a source the number is 0.
    const int number = m_iconNumber ? m_iconNumber() & 0xF : 0;
    m_icon = FirstIcon + number;
    if (!NewTip.isEmpty())
        m_tip = NewTip.left(TipLength);
    m_shown = true;
}
