/*
 * Turns a user's action on a list into changes made through the engine. A command takes a target
 * and row numbers, checks the rows against the list as it is now, and then adds, removes or
 * renames entries; afterwards it saves, or raises the engine's BlackListChanged and CheckPending
 * flags, or both. Commands that ask something do the rest of their work in a callback. By then the
 * lists may have changed, so the callbacks look rows up or test them again, and they touch the
 * engine only while this object still exists.
 */
#include "listcommands.h"

#include "listfiles.h"
#include "matchinlist.h"
#include "popupengine.h"
#include "prompt.h"

#include <QPointer>

#include <algorithm>

const QString ListCommands::RefusalTitle = QStringLiteral("Unable to add popup");
const QString ListCommands::QuestionTitle = QStringLiteral("Confirm Add PopUp");
const QString ListCommands::AlreadyInBlackList =
    QStringLiteral("The Selected PopUp cannot be added because already exists in the Black List");
const QString ListCommands::BannedPopUp =
    QStringLiteral("The Selected PopUp cannot be added because is a banned popup");
// The limit is a compile-time constant, so it has its value when this text is built at program
// start; the message reads "longer than 4096 characters".
const QString ListCommands::TitleTooLong =
    QStringLiteral("The Selected PopUp cannot be added because its title is longer than %1 "
                   "characters")
        .arg(ListFiles::MaxLineLength);

namespace {

// The entry whose whole text equals the title, letter case ignored; -1 when none.
qsizetype wholeTextIndex(TitleList &list, const QString &title)
{
    // The place of a hit is read back from the list's own selected(), so it is asked for only
    // after a match succeeded.
    return MatchInList(list, title, false) ? list.selected() : -1;
}

} // namespace

ListCommands::ListCommands(PopupEngine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
}

ListCommands::Target ListCommands::targetOfTab(const QString &tabKey)
{
    if (tabKey == QLatin1String("tsPopUps"))
        return Target::BlackList;
    if (tabKey == QLatin1String("tsExclusions"))
        return Target::ExclusionList;
    if (tabKey == QLatin1String("tsLog"))
        return Target::Log;
    // An unknown key is no error: the commands find no list or log for None and change no entries.
    return Target::None;
}

// The log is not a TitleList, so Log gives null just as None does. That makes edit(), remove(),
// deleteKey() and find() do nothing on the log, while banIt() and exclude() handle it in branches
// of their own.
TitleList *ListCommands::listOf(Target target) const
{
    if (target == Target::BlackList)
        return &m_engine.blackList();
    if (target == Target::ExclusionList)
        return &m_engine.exclusionList();
    return nullptr;
}

void ListCommands::refuse(const QString &text)
{
    // No callback is passed, so OK and Cancel have the same effect.
    Prompt::ask({RefusalTitle, text, Prompt::Buttons::OkCancel, Prompt::Icon::Information});
}

void ListCommands::confirm(const QString &text, std::function<void()> onYes,
                           std::function<void()> done)
{
    // The answer may come after this object is gone. `onYes` uses the object and is skipped then;
    // `done` belongs to the caller and runs after any answer, Yes or not.
    QPointer<ListCommands> self(this);
    Prompt::ask({QuestionTitle, text, Prompt::Buttons::YesNo, Prompt::Icon::Question},
                [self, onYes, done](Prompt::Answer answer) {
                    if (self && answer == Prompt::Answer::Yes)
                        onYes();
                    done();
                });
}

void ListCommands::saveBothLists()
{
    m_engine.SaveListFile(m_engine.BlackListFile);
    m_engine.SaveListFile(m_engine.exclusionFile());
}

void ListCommands::removeRows(TitleList &list, QList<qsizetype> rows)
{
    // From the bottom, so the places still to remove stay where they were.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // Sorting has put equal rows side by side, as unique() needs. Without this step the rows 3, 3,
    // 1 would also take the entry that moved up from 4 into place 3.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const qsizetype row : rows) {
        if (row >= 0 && row < list.count())
            m_engine.removeTitle(list, row);
    }
}

// ---- Add PopUp dialog

void ListCommands::addPopUp(const QString &typed, bool toBlackList, std::function<void()> done)
{
    // Cleaned before anything else, so the length test and the matches see the same text that is
    // stored.
    const QString title = TitleList::cleanTitle(typed);
    TitleList &black = m_engine.blackList();
    TitleList &excluded = m_engine.exclusionList();
    TitleList &banned = m_engine.bannedList();
    // The list files keep no longer title: it would be lost at the next start.
    if (title.size() > ListFiles::MaxLineLength) {
        // The limit itself still passes: 4096 characters are accepted, 4097 are refused.
        refuse(TitleTooLong);
    } else if (toBlackList) {
        if (MatchInList(black, title, true)) {
            refuse(AlreadyInBlackList);
        } else if (MatchInList(banned, title, true)) {
            refuse(BannedPopUp);
        } else if (wholeTextIndex(excluded, title) < 0) {
            // AddToBlackList() does not report here whether it added anything, so the count before
            // and after tells.
            const qsizetype before = black.count();
            m_engine.AddToBlackList(title, true, false);
            // Marked at once, so the saves after the dialog write it.
            if (black.count() != before)
                m_engine.BlackListChanged = true;
        } else {
            // Runs only after a Yes, so it holds a copy of the title and fetches the lists anew
            // instead of using the references above.
            const auto move = [this, title] {
                TitleList &black = m_engine.blackList();
                TitleList &excluded = m_engine.exclusionList();
                // The exclusion entry goes first: it would cover the title in the test.
                const qsizetype index = wholeTextIndex(excluded, title);
                if (index >= 0)
                    m_engine.removeTitle(excluded, index);
                // Both tests are repeated because the lists may have changed while the question
                // was open. If either matches now, the title leaves the exclusion list without
                // being added to the black list.
                if (!MatchInList(black, title, true) &&
                    !MatchInList(m_engine.bannedList(), title, true)) {
                    m_engine.appendTitle(black, title, true);
                    m_engine.BlackListChanged = true;
                }
            };
            confirm(QStringLiteral("The PopUp ") + title +
                        QStringLiteral(" is already listed in the Exclusion list. Are you sure "
                                       "you want to add it to the black list and remove it "
                                       "from the Exclusion list?"),
                    move, done);
            // confirm() has taken over `done`; going on to the end of the method would run it a
            // second time.
            return;
        }
    } else {
        if (MatchInList(excluded, title, true)) {
            // Nothing to do, and nothing to say.
        } else if (MatchInList(banned, title, true)) {
            refuse(BannedPopUp);
        } else if (wholeTextIndex(black, title) < 0) {
            m_engine.appendTitle(excluded, title, false);
        } else {
            const auto move = [this, title] {
                m_engine.appendTitle(m_engine.exclusionList(), title, false);
                // Looked up only now, as the row found before the question may have moved or gone;
                // with no such entry left, the black list stays as it is.
                const qsizetype index = wholeTextIndex(m_engine.blackList(), title);
                if (index >= 0) {
                    m_engine.removeTitle(m_engine.blackList(), index);
                    m_engine.BlackListChanged = true;
                }
            };
            confirm(QStringLiteral("The PopUp ") + title +
                        QStringLiteral(" is already listed in the black list. Are you sure you "
                                       "want to add it to the Exclusion list and remove it from "
                                       "the black list?"),
                    move, done);
            return;
        }
    }
    done();
}

void ListCommands::addFinished()
{
    // Runs after a cancelled dialog too. The flags are raised after the saves, so they are still
    // set when this returns.
    saveBothLists();
    m_engine.UpdateListCount();
    m_engine.CheckPending = true;
    m_engine.BlackListChanged = true;
}

// ---- PopUp menu

void ListCommands::banIt(Target target, qsizetype index)
{
    TitleList &banned = m_engine.bannedList();
    if (target == Target::BlackList) {
        TitleList &black = m_engine.blackList();
        if (index >= 0 && index < black.count()) {
            // The text is read before the row is removed; the other way round, `index` would name
            // the following entry or none.
            m_engine.appendTitle(banned, black.at(index).text, false);
            m_engine.removeTitle(black, index);
            m_engine.BlackListChanged = true;
            m_engine.UpdateListCount();
        }
    } else if (target == Target::Log) {
        PopupLog &log = m_engine.log();
        if (index >= 0 && index < log.count()) {
            // A copy, since the log entry it comes from is removed below. A title that is already
            // covered by the banned list is refused and its log entry stays.
            const QString title = log.at(index).title;
            if (MatchInList(banned, title, true)) {
                refuse(BannedPopUp);
            } else {
                m_engine.appendTitle(banned, title, false);
                log.removeAt(index);
            }
        }
    }
    // Reached for each target, even when nothing was banned. The black list is not saved here,
    // only marked as changed.
    m_engine.SaveBannedList();
}

void ListCommands::exclude(Target target, QList<qsizetype> selected)
{
    TitleList &excluded = m_engine.exclusionList();
    if (target == Target::BlackList) {
        TitleList &black = m_engine.blackList();
        // Rows are collected first and removed together after the loop, so the places in
        // `selected` stay valid while it reads them. A title the exclusion list already covers is
        // not collected and keeps its black list entry.
        QList<qsizetype> moved;
        for (const qsizetype row : std::as_const(selected)) {
            if (row < 0 || row >= black.count())
                continue;
            const QString title = black.at(row).text;
            if (!MatchInList(excluded, title, true)) {
                m_engine.appendTitle(excluded, title, false);
                moved.append(row);
            }
        }
        remove(Target::BlackList, moved);
    } else if (target == Target::Log) {
        PopupLog &log = m_engine.log();
        // From the log only the first selected row is taken, whatever else is selected.
        const qsizetype row = selected.isEmpty() ? -1 : selected.first();
        if (row >= 0 && row < log.count()) {
            const QString title = log.at(row).title;
            if (!MatchInList(excluded, title, true)) {
                m_engine.appendTitle(excluded, title, false);
                log.removeAt(row);
            }
        }
    }
    m_engine.SaveListFile(m_engine.exclusionFile());
}

void ListCommands::edit(Target target, qsizetype index)
{
    m_engine.pauseChecks();
    TitleList *list = listOf(target);
    if (!list || index < 0 || index >= list->count())
        return;
    // Kept to recognise the entry later: the row number alone could point to another title once
    // the answer arrives.
    const QString old = list->at(index).text;
    QPointer<ListCommands> self(this);
    Prompt::askText({QStringLiteral("Edit PopUp"),
                     QStringLiteral("Enter the new name for the selected popup"), old},
                    [self, list, index, old](const std::optional<QString> &answer) {
                        if (!self)
                            return;
                        // Renamed only while the entry asked about is still there.
                        if (answer && !answer->isEmpty() && index < list->count() &&
                            list->at(index).text == old) {
                            self->m_engine.renameTitle(*list, index, *answer);
                            // Marked before the save, so the save writes it.
                            if (list == &self->m_engine.blackList())
                                self->m_engine.BlackListChanged = true;
                        }
                        // Also reached when the box was cancelled, left empty, or the entry had
                        // moved; only the renaming is skipped then.
                        self->saveBothLists();
                        self->m_engine.CheckPending = true;
                        self->m_engine.BlackListChanged = true;
                    });
}

void ListCommands::remove(Target target, QList<qsizetype> selected)
{
    TitleList *list = listOf(target);
    if (!list || list->count() == 0)
        return;
    // Rows outside the list are skipped by removeRows(), but the count update and the mark follow
    // even when no row was removed.
    removeRows(*list, std::move(selected));
    m_engine.UpdateListCount();
    m_engine.BlackListChanged = true;
}

qsizetype ListCommands::deleteKey(Target target, qsizetype current,
                                  const QList<qsizetype> &selected)
{
    TitleList *list = listOf(target);
    if (!list || current < 0 || current >= list->count())
        return -1;
    // The follower is fixed before the removal, while `current` still counts in the old places;
    // the last entry has none.
    const qsizetype next = current + 1 < list->count() ? current + 1 : -1;
    remove(target, selected);
    if (next < 0 || selected.contains(next))
        return -1;
    // The follower moves up by one for each removed row above it. With current 2 and rows 1 and 2
    // selected, next is 3, two rows lie below that number, and the result is 1.
    return next - std::count_if(selected.begin(), selected.end(),
                                [next](qsizetype row) { return row < next; });
}

void ListCommands::find(Target target, qsizetype current, std::function<void(qsizetype)> found)
{
    TitleList *list = listOf(target);
    if (!list || list->count() == 0)
        return;
    QPointer<ListCommands> self(this);
    Prompt::askText({QStringLiteral("Find PopUp Title"),
                     QStringLiteral("Enter a text string to look for"), FindText},
                    [self, list, current, found](const std::optional<QString> &answer) {
                        if (!self)
                            return;
                        // Remembered in lower case, so the next search offers it again. A
                        // cancelled box counts as empty text and clears it.
                        self->FindText = answer.value_or(QString()).toLower();
                        if (self->FindText.isEmpty())
                            return;
                        // Counted after the answer, as the list may have shrunk meanwhile. With no
                        // entries left the loop makes no step, so the modulo by zero is not
                        // reached and -1 is reported.
                        const qsizetype count = list->count();
                        qsizetype start = current + 1;
                        if (current < 0 || start >= count)
                            start = 0;
                        // From the start to the last, then once more from the first.
                        for (qsizetype step = 0; step < (count - start) + count; ++step) {
                            // With 5 entries and current 1, start is 2 and the rows run 2, 3, 4,
                            // 0, 1 before repeating, so the current entry is tried after the
                            // others.
                            const qsizetype row = (start + step) % count;
                            if (list->at(row).text.toLower().contains(self->FindText)) {
                                found(row);
                                return;
                            }
                        }
                        found(-1);
                    });
}

// ---- List events

void ListCommands::addDetected(qsizetype index)
{
    // With -1 or a place that is gone nothing is added, yet both flags below are still raised.
    if (index >= 0 && index < m_engine.detected().count()) {
        m_engine.AddToBlackList(TitleList::cleanTitle(m_engine.detected().at(index).text), true,
                                false);
        m_engine.UpdateListCount();
    }
    m_engine.CheckPending = true;
    m_engine.BlackListChanged = true;
}

void ListCommands::dropText(const QString &text)
{
    // Takes the same way into the black list as a detected entry, but leaves CheckPending as it
    // is.
    m_engine.AddToBlackList(TitleList::cleanTitle(text), true, false);
    m_engine.UpdateListCount();
    m_engine.BlackListChanged = true;
}

void ListCommands::clearLog()
{
    m_engine.log().clear();
}
