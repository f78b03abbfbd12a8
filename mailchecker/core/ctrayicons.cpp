/*
 * Works out icon, tip and visibility of each tray slot from the mailbox records. UpdateTrayIcons()
 * first gathers totals over the mailboxes, then either lets slot 0 speak for all of them (trayType
 * 0) or gives each mailbox its own slot (trayType 1). Results go through set() and setShown(),
 * which emit slotChanged() only for a real difference. Blinking and the checking animation advance
 * with the calls, so the caller's rhythm sets their speed.
 */
#include "ctrayicons.h"

#include "clanguagetexts.h"

#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTarnbellState, "tarnbell.state", QtWarningMsg)

namespace {

const QString ProductName = QStringLiteral("Tarnbell");

// Relies on the order of the MailboxState values: a state placed between these two counts as
// polling.
bool isPolled(const Mailbox &box)
{
    return box.State >= MailboxState::ConnectRequested && box.State <= MailboxState::TopSent;
}

QString withCount(QString text, int count)
{
    // Replaces every # in the text, not just the first.
    return text.replace(u'#', QString::number(count));
}

} // namespace

// An invalid date, as before the first check, gives midnight alone without a day.
QString cTrayIcons::dateText(const QDateTime &when)
{
    const QLocale locale;
    if (!when.isValid())
        return locale.toString(QTime(0, 0), QLocale::LongFormat);
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(when.time(), QLocale::LongFormat);
}

// 19 gives IconCountBase + 19, while 20 and 250 both give IconCountBase + 20.
int cTrayIcons::countIcon(int count)
{
    return count < 20 ? IconCountBase + count : IconCountBase + 20;
}

// Runs through frames 0 to 3 and back to 0; the counter is shared, so two mailboxes polled in one
// pass get successive frames.
int cTrayIcons::nextFrame()
{
    m_trayFrame = m_trayFrame >= 3 ? 0 : m_trayFrame + 1;
    return IconCheckingBase + m_trayFrame;
}

void cTrayIcons::set(int index, int icon, const QString &tip)
{
    Slot &slot = m_slots[index];
    if (slot.icon == icon && slot.tip == tip)
        return;
    slot.icon = icon;
    slot.tip = tip;
    qCDebug(lcTarnbellState).nospace()
        << "slot " << index << " shown " << slot.shown << " icon " << icon << " tip " << tip;
    // Emitted once both fields are stored, so a receiver that reads the slot sees the new pair.
    emit slotChanged(index);
}

void cTrayIcons::setShown(int index, bool shown)
{
    Slot &slot = m_slots[index];
    if (slot.shown == shown)
        return;
    slot.shown = shown;
    qCDebug(lcTarnbellState).nospace()
        << "slot " << index << " shown " << shown << " icon " << slot.icon << " tip " << slot.tip;
    emit slotChanged(index);
}

void cTrayIcons::hideAll()
{
    for (int i = 0; i < SlotCount; ++i)
        setShown(i, false);
}

void cTrayIcons::UpdateTrayIcons(const std::array<Mailbox, SlotCount + 1> &mailboxes,
                                 qint16 trayType, const cLanguageTexts &texts)
{
    m_trayBlink = m_trayBlink == 1 ? 0 : 1;
    int total = 0;
    QDateTime latestCheck;
    int errorMailbox = -1;
    int checkingMailbox = -1;
    // The array holds one record more than there are slots; the last one is not looked at.
    for (int i = 0; i < SlotCount; ++i) {
        const Mailbox &box = mailboxes[i];
        total += box.NewCount;
        if (box.LastCheck.isValid() && (!latestCheck.isValid() || box.LastCheck > latestCheck))
            latestCheck = box.LastCheck;
        // The first mailbox with an error is kept, but the last one being polled: with 2 and 5 in
        // both conditions, the error is 2 and the check 5.
        if (errorMailbox < 0 && !box.StatusText.isEmpty())
            errorMailbox = i;
        if (isPolled(box))
            checkingMailbox = i;
    }
    const QString idleTip = dateText(latestCheck) + QStringLiteral(" - ") + ProductName;

    if (trayType == 0) {
        if (checkingMailbox >= 0) {
            const int icon = nextFrame();
            set(0, icon, mailboxes[checkingMailbox].Name + u' ' + texts.text(53));
            return;
        }
        // New mail outranks an error: with 3 new messages and one failed mailbox, the tip tells of
        // the 3.
        if (total > 0) {
            set(0, countIcon(total),
                dateText(latestCheck) + QStringLiteral(" - ") +
                    (total == 1 ? texts.text(54) : withCount(texts.text(55), total)));
        } else if (errorMailbox < 0) {
            set(0, IconIdle, idleTip);
        } else {
            const Mailbox &box = mailboxes[errorMailbox];
            set(0, IconError,
                dateText(latestCheck) + QStringLiteral(" - ") + box.Name + QStringLiteral(": ") +
                    box.StatusText);
        }
        setShown(0, true);
        for (int i = 1; i < SlotCount; ++i)
            setShown(i, false);
        return;
    }
    // Other values leave the slots untouched, though the blink phase has already flipped.
    if (trayType != 1)
        return;

    std::array<bool, SlotCount> wanted{};
    for (int i = 0; i < SlotCount; ++i) {
        const Mailbox &box = mailboxes[i];
        const QString prefix = dateText(box.LastCheck) + QStringLiteral(" - ") + box.Name;
        if (isPolled(box)) {
            const int icon = nextFrame();
            set(i, icon, prefix + u' ' + texts.text(53));
            wanted[i] = true;
        } else if (box.NewCount != 0) {
            // Alternates from pass to pass between the count and the slot's own icon, so the user
            // sees both how many and which mailbox.
            const int icon = m_trayBlink == 0 ? countIcon(box.NewCount) : IconOwnBase + i;
            set(i, icon, prefix + u' ' + withCount(texts.text(56), box.NewCount));
            wanted[i] = true;
        } else if (!box.StatusText.isEmpty()) {
            set(i, IconError, prefix + QStringLiteral(": ") + box.StatusText);
            wanted[i] = true;
        } else if (m_slots[i].tip != idleTip) {
            set(i, IconIdle, idleTip);
        }
    }
    bool otherWanted = false;
    for (int i = 1; i < SlotCount; ++i)
        otherWanted = otherWanted || wanted[i];
    const Mailbox &first = mailboxes[0];
    // Replaces the loop's choice for slot 0. It stays when no other slot is wanted, so one icon is
    // left to show; beside others it needs new mail or an error of its own, and being polled is
    // not enough.
    wanted[0] = !otherWanted || first.NewCount != 0 || !first.StatusText.isEmpty();
    for (int i = 0; i < SlotCount; ++i)
        setShown(i, wanted[i]);
}
