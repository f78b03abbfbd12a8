/*
 * Holds what the tray icon shows and passes changes on by signals. The setters store the new value
 * before they emit, so a slot that sets the same value again returns at once instead of looping.
 */
#include "traystatemodel.h"

QString TrayStateModel::infoText()
{
    return QStringLiteral("No popups detected\r\n");
}

// Emits even when the icon is the same as before, unlike the setters below.
void TrayStateModel::showIcon(int icon)
{
    m_icon = icon;
    emit iconShown(icon);
}

void TrayStateModel::setTip(const QString &tip)
{
    if (m_tip == tip)
        return;
    m_tip = tip;
    emit tipChanged(tip);
}

void TrayStateModel::setStateText(const QString &text)
{
    if (m_stateText == text)
        return;
    m_stateText = text;
    emit stateTextChanged(text);
}

void TrayStateModel::setCountText(const QString &text)
{
    if (m_countText == text)
        return;
    m_countText = text;
    emit countTextChanged(text);
}

void TrayStateModel::setInfoVisible(bool visible)
{
    if (m_infoVisible == visible)
        return;
    m_infoVisible = visible;
    emit infoVisibleChanged(visible);
}
