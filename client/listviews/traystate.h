#pragma once

#include <QString>

#include <functional>

// What the tray icon shows, kept whether or not a tray exists: added on the first update with
// the program's name as tip; every later update shows picture 101 + the icon number and, when
// the text is not empty, the text as tip (63 characters at most).
class TrayState
{
public:
    static constexpr int FirstIcon = 101;
    static constexpr int TipLength = 63;

    // The icon number's source, 0 to 15.
    void setIconNumber(std::function<int()> iconNumber) { m_iconNumber = std::move(iconNumber); }

    void UpdateTrayTooltip(const QString &NewTip);
    void RemoveIconFromSysTray() { m_shown = false; }

    bool added() const { return m_added; }
    bool shown() const { return m_shown; }
    int icon() const { return m_icon; }
    QString tip() const { return m_tip; }

private:
    std::function<int()> m_iconNumber;
    bool m_added = false;
    bool m_shown = false;
    int m_icon = FirstIcon;
    QString m_tip;
};
