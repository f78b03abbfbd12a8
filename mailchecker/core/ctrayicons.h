#pragma once

#include "mailbox.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>

class cLanguageTexts;

// The ten tray slots, one per mailbox: shown flag, icon number and tip. UpdateTrayIcons
// decides them from the mailbox table; the window layer mirrors them onto real tray icons
// and tests read them here.
class cTrayIcons : public QObject
{
    Q_OBJECT

public:
    static constexpr int SlotCount = 10;
    static constexpr int IconIdle = 101;
    static constexpr int IconError = 103;
    static constexpr int IconCountBase = 103; // 104 to 123: the counts 1 to 20
    static constexpr int IconOwnBase = 124;   // 124 to 133: mailbox 0 to 9
    static constexpr int IconCheckingBase = 134;

    struct Slot
    {
        bool shown = false;
        int icon = 0;
        QString tip;
    };

    explicit cTrayIcons(QObject *parent = nullptr) : QObject(parent) {}

    void UpdateTrayIcons(const std::array<Mailbox, SlotCount + 1> &mailboxes, qint16 trayType,
                         const cLanguageTexts &texts);
    // Exit: every slot leaves the notification area.
    void hideAll();

    const Slot &slot(int index) const { return m_slots[index]; }
    qint16 TrayBlink() const { return m_trayBlink; }
    qint16 TrayFrame() const { return m_trayFrame; }

    // The locale's short date and long time; the zero date-time gives midnight alone.
    static QString dateText(const QDateTime &when);
    static int countIcon(int count);

signals:
    void slotChanged(int index);

private:
    void set(int index, int icon, const QString &tip);
    void setShown(int index, bool shown);
    int nextFrame();

    std::array<Slot, SlotCount> m_slots;
    qint16 m_trayBlink = 0;
    qint16 m_trayFrame = 0;
};
