#pragma once

#include <QObject>
#include <QString>

// What the tray icon, its tip, the status bar and the empty-list notice show. The engine
// writes it, the window shows it, tests read it.
class TrayStateModel : public QObject
{
    Q_OBJECT

public:
    // Icon resources: idle, active, just disabled, flash, halted.
    enum Icon
    {
        IconIdle = 101,
        IconActive = 102,
        IconDisabled = 105,
        IconFlash = 106,
        IconHalted = 107
    };

    using QObject::QObject;

    int icon() const { return m_icon; }
    QString tip() const { return m_tip; }
    QString stateText() const { return m_stateText; }  // the status bar's state panel
    QString countText() const { return m_countText; }  // the status bar's "n PopUps" panel
    bool infoVisible() const { return m_infoVisible; } // the "No popups detected" notice
    static QString infoText();

    // Every call is shown, even with the icon it has (a flash step repeats the icon).
    void showIcon(int icon);
    void setTip(const QString &tip);
    void setStateText(const QString &text);
    void setCountText(const QString &text);
    void setInfoVisible(bool visible);

signals:
    void iconShown(int icon);
    void tipChanged(const QString &tip);
    void stateTextChanged(const QString &text);
    void countTextChanged(const QString &text);
    void infoVisibleChanged(bool visible);

private:
    int m_icon = IconIdle;
    QString m_tip;
    QString m_stateText;
    QString m_countText;
    bool m_infoVisible = true;
};
