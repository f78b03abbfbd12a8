/*
 * Watches browser windows and closes the unwanted ones, driven by timers. The scan tick refreshes
 * the detected list and sets CheckPending when an entry comes or goes; the monitor tick consumes
 * that flag, applies the window limit and then walks the list. The walk tests the keeping lists
 * first, then the black list, then the Smart! test, which can park the walk at an open question
 * until the reply resumes it. MonitorBusy stays set through such a pause, so no second walk
 * starts. LoadBlackList must run before a save, since it sets the paths that saving compares.
 */
#include "popupengine.h"

#include "boxplugin.h"
#include "ctimer.h"
#include "inifile.h"
#include "listfiles.h"
#include "matchinlist.h"
#include "placeholdertitles.h"
#include "prompt.h"
#include "safetexts.h"
#include "sound.h"
#include "urlopener.h"

#include <QDir>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTime>

const QString PopupEngine::EngineBlackList = QStringLiteral("Black List");
const QString PopupEngine::EngineSmart = QStringLiteral("Smart!");
const QString PopupEngine::EngineLimitMode = QStringLiteral("Limit Mode");
const QString PopupEngine::EngineBoxPlugin = QStringLiteral("GeoCities BOX Plugin");

namespace {

constexpr int ScanActiveMs = 100;
constexpr int ScanIdleMs = 3000;
constexpr int ScanStartMs = 500;
constexpr int MonitorRestMs = 500;
constexpr int MonitorAfterCloseMs = 10;
constexpr int FlashStepMs = 250;
// Nine steps of 250 ms make a flash of 2.25 seconds; the count is odd so that the last step shows
// the active icon.
constexpr int FlashSteps = 9;
// At the active scan rate of 100 ms this is a hold of about 1.5 seconds.
constexpr quint16 HotKeyDisableTicks = 15;

QString stateTip(const QString &word)
{
    return QStringLiteral("Swat Wing is: ") + word;
}
// Compared with width times height; the bound is exclusive, so a window of 100 by 50 is kept.
constexpr int SmartFloor = 5000;
constexpr int PageWindowFactor = 3;

// ClosePopUp steps through these with a fixed modulus of 3, so the two must change together.
const DialogKey DialogKeys[] = {DialogKey::Escape, DialogKey::LetterN, DialogKey::LetterC};

bool isDialogClass(const QString &className)
{
    return className == QLatin1String("#32770") ||
           className == QLatin1String("Internet Explorer_TridentDlgFrame");
}

} // namespace

PopupEngine::PopupEngine(WindowSystem &windows, const QString &programFolder,
                         const QString &settingsFile, QObject *parent)
    : QObject(parent), m_windows(windows), m_scanner(windows), m_programFolder(programFolder),
      m_settingsFile(settingsFile), tmrGetActivePopUps(new cTimer(this)),
      tmrMonitor(new cTimer(this)), tmrFlashDelay(new cTimer(this))
{
    connect(tmrGetActivePopUps, &cTimer::Tick, this, &PopupEngine::tmrGetActivePopUpsTimer);
    connect(tmrMonitor, &cTimer::Tick, this, &PopupEngine::tmrMonitorTimer);
    connect(tmrFlashDelay, &cTimer::Tick, this, &PopupEngine::tmrFlashDelayTimer);
    tmrMonitor->setInterval(MonitorRestMs);
    tmrFlashDelay->setInterval(FlashStepMs);
    m_tray.setInfoVisible(true);
}

PopupEngine::~PopupEngine() = default;

void PopupEngine::start()
{
    LoadBlackList();
    LoadExclusions();
    CheckPending = true;
    tmrGetActivePopUps->setInterval(ScanStartMs);
    tmrGetActivePopUps->setEnabled(true);
}

void PopupEngine::stop()
{
    tmrGetActivePopUps->setEnabled(false);
    tmrMonitor->setEnabled(false);
    tmrFlashDelay->setEnabled(false);
}

void PopupEngine::pauseChecks()
{
    tmrMonitor->setEnabled(false);
}

// ---- Scan pass

void PopupEngine::ScanBrowserWindows()
{
    // Read before the tags are cleared, so followAskedWindow can tell a text that is new in this
    // pass from one the window already showed.
    const QStringList askedShown =
        safeSmartOpen() ? lvMonitor.confirmedTexts(m_askedHandle) : QStringList();
    // Mark and sweep: the scan tags again what is still there, and an entry left with tag 0 is
    // stale.
    lvMonitor.clearTags();
    m_scanner.scan([this](const QString &text, quint32 handle) { MarkDetected(text, handle); });
    if (safeSmartOpen())
        followAskedWindow(askedShown);
    // One stale entry per pass: the entries of windows that closed together leave in turn.
    for (qsizetype i = 0; i < lvMonitor.count(); ++i) {
        if (lvMonitor.at(i).tag == 0) {
            const quint32 window = lvMonitor.at(i).window;
            lvMonitor.removeAt(i);
            emit detectedRemoved(i);
            CheckPending = true;
            if (!lvMonitor.hasWindow(window))
                m_closedByAnswer.remove(window);
            break;
        }
    }
    // The system can give a closed window's handle to a new one, which must not inherit the ignore
    // mark.
    m_ignoredWindows.removeIf([this](quint32 window) { return !m_windows.windowExists(window); });
    m_tray.setInfoVisible(lvMonitor.isEmpty());
}

// An entry is a pair of text and window, so a window that changes its title gets a second entry
// while the old one goes stale at the same pass. Confirming a known pair leaves CheckPending
// alone.
void PopupEngine::MarkDetected(const QString &text, quint32 handle)
{
    const qsizetype index = lvMonitor.indexOf(text, handle);
    if (index >= 0) {
        lvMonitor.setTag(index, handle);
    } else {
        lvMonitor.append(text, handle);
        emit detectedAdded(lvMonitor.count() - 1);
        CheckPending = true;
    }
}

// ---- Timers

void PopupEngine::showState(int icon, const QString &word)
{
    m_tray.showIcon(icon);
    m_tray.setTip(stateTip(word));
    m_tray.setStateText(word);
}

void PopupEngine::tmrGetActivePopUpsTimer()
{
    if (!m_prefs.DisableSCK) {
        const KeyState keys = m_windows.keyState();
        // Control alone halts closing for as long as it is down at each tick; scanning goes on
        // meanwhile.
        Halted = keys.control;
        if (keys.control && keys.shift) {
            if (m_disabled) {
                mnuOpDisableClick();
            } else {
                // Held on after the switch, the keys count on without switching again.
                if (HotKeyTicks <= HotKeyDisableTicks)
                    ++HotKeyTicks;
                // The count stops at 16, one past the switch value, so this equality holds at one
                // tick of a hold.
                if (HotKeyTicks == HotKeyDisableTicks)
                    mnuOpDisableClick();
            }
        } else {
            HotKeyTicks = 0;
        }
    }

    if (m_disabled) {
        if (TrayState == 3)
            return;
        // Reached at the first tick after disabling; later ones return above. No scan runs from
        // here, so the detected list stays as it was.
        tmrGetActivePopUps->setInterval(ScanIdleMs);
        tmrMonitor->setEnabled(false);
        showState(TrayStateModel::IconIdle, QStringLiteral("Idle"));
        m_tray.setInfoVisible(true);
        TrayState = 3;
        return;
    }

    tmrGetActivePopUps->setInterval(ScanActiveMs);
    // An open question keeps the check timer off until safeSmartAnswered. This line runs every 100
    // ms while checks are 500 ms apart, so it relies on enabling a running timer not restarting
    // it.
    if (!safeSmartOpen())
        tmrMonitor->setEnabled(true);
    // TrayState is 1 for halted, 2 for active, 3 for idle and 0 for none of these. Redrawing on a
    // change alone keeps the ticks from overwriting the flashing icon.
    const int wanted = Halted ? 1 : 2;
    if (TrayState != wanted) {
        if (Halted)
            showState(TrayStateModel::IconHalted, QStringLiteral("Halted"));
        else
            showState(TrayStateModel::IconActive, QStringLiteral("Active"));
        TrayState = wanted;
    }
    // The menu-focus repair has nothing to repair here.
    MenuFocusPending = false;

    ScanBrowserWindows();
    if (m_prefs.Bcul)
        ScanGeoPages();
}

void PopupEngine::tmrMonitorTimer()
{
    // CheckPending survives an early return, so a change seen while halted is checked once Control
    // is released.
    if (m_disabled || MonitorBusy || Halted || !CheckPending)
        return;
    MonitorBusy = true;
    // Cleared before the work, since ClosePopUp sets it again to have the result looked at in
    // another pass.
    CheckPending = false;

    if (m_prefs.LimitMode) {
        // The limit counts windows, not entries: every entry of the first LimitWindows windows
        // stays, however many texts a window yields. The entry of a window that has gone waits
        // for the scanner and counts for nothing.
        QSet<quint32> kept;
        QList<qsizetype> beyond;
        // With LimitWindows at 2 and entries of windows 7, 7, 9 and 12, the first three stay and
        // index 3 goes to beyond.
        for (qsizetype i = 0; i < lvMonitor.count(); ++i) {
            const quint32 window = lvMonitor.at(i).tag;
            if (window == 0 || kept.contains(window))
                continue;
            if (kept.size() < m_prefs.LimitWindows)
                kept.insert(window);
            else
                beyond.append(i);
        }
        for (auto i = beyond.crbegin(); i != beyond.crend(); ++i)
            ClosePopUp(lvMonitor.at(*i), EngineLimitMode);
    }

    m_checkIndex = 0;
    m_checkClosed = false;
    CheckDetected();
}

void PopupEngine::tmrFlashDelayTimer()
{
    ++FlashCount;
    m_tray.showIcon(FlashCount % 2 ? TrayStateModel::IconActive : TrayStateModel::IconFlash);
    if (FlashCount >= FlashSteps)
        tmrFlashDelay->setEnabled(false);
}

// ---- Check pass

void PopupEngine::CheckDetected()
{
    const bool useWildcards = !m_prefs.DisableWC;
    while (m_checkIndex < lvMonitor.count()) {
        // A copy, because scan ticks that run while a question is shown can add and remove
        // entries.
        const DetectedEntry entry = lvMonitor.at(m_checkIndex);
        // Keeping wins over closing: a title on both the exclusion list and the black list stays
        // open.
        if (MatchInList(lvBanned, entry.text, useWildcards) ||
            MatchInList(lvExclude, entry.text, useWildcards)) {
            ++m_checkIndex;
            continue;
        }
        QString engine;
        // A hit also makes the matching entry current in lvTitles, which is where LogKill takes
        // the logged black-list entry from.
        if (MatchInList(lvTitles, entry.text, useWildcards)) {
            engine = EngineBlackList;
        } else {
            const SmartResult smart = SmartCheck(entry.tag, entry.text);
            if (smart == SmartResult::Asked)
                return; // parked: safeSmartAnswered goes on
            if (smart == SmartResult::Keep) {
                ++m_checkIndex;
                continue;
            }
            engine = EngineSmart;
        }
        ClosePopUp(entry, engine);
        m_checkClosed = true;
        ++m_checkIndex;
    }
    finishCheckPass();
}

void PopupEngine::finishCheckPass()
{
    tmrMonitor->setInterval(m_checkClosed ? MonitorAfterCloseMs : MonitorRestMs);
    MonitorBusy = false;
}

// ---- Smart!

PopupEngine::SmartResult PopupEngine::SmartCheck(quint32 handle, const QString &title)
{
    // No check tick may come in while the asker runs, even if it has its own event loop. Each exit
    // through result() turns the timer on again, except while the engine is disabled.
    tmrMonitor->setEnabled(false);
    const auto result = [this](SmartResult r) {
        if (r != SmartResult::Asked)
            tmrMonitor->setEnabled(!m_disabled);
        return r;
    };
    if (!m_prefs.Smart)
        return result(SmartResult::Keep);
    const QString className = m_windows.windowClass(handle);
    if (isDialogClass(className))
        return result(SmartResult::Keep);
    const std::optional<QRect> rect = m_windows.windowRect(handle);
    if (!rect)
        return result(SmartResult::Keep);
    qint64 area = qint64(rect->width()) * rect->height();
    // For these classes a window of 200 by 100 counts as 60000 instead of 20000, which moves it
    // towards the upper bound.
    if (className == QLatin1String("BrowserWindowMDI") || className == QLatin1String("BLD_ObjWin"))
        area *= PageWindowFactor;
    if (!(area > SmartFloor && area < m_prefs.SmartSens))
        return result(SmartResult::Keep);
    // The whole detected list is searched, so one hit keeps every Smart! candidate, not just this
    // window.
    if (SafeTexts::anyFound(lvMonitor))
        return result(SmartResult::Keep);
    BlackListChanged = true;
    if (!m_prefs.SafeSmart)
        return result(SmartResult::Close);
    if (m_closedByAnswer.contains(handle) || m_ignoredWindows.contains(handle))
        return result(SmartResult::Keep);
    // An exact comparison, letter case included, unlike the list matches.
    if (IgnoredTitles.contains(title))
        return result(SmartResult::Keep);

    // Tokens count up from 1, so 0 can mean no question, and a late reply to an earlier question
    // no longer fits.
    const quint64 token = ++m_lastToken;
    m_safeSmartToken = token;
    m_askedTitle = title;
    m_askedHandle = handle;
    m_answerDuringAsk.reset();
    // While this is set a reply is merely stored. Acting on it at once would start CheckDetected
    // again inside the walk that is still running.
    m_inAsk = true;
    QPointer<PopupEngine> self(this);
    const SafeSmartReply reply = [self, token](int answer) {
        if (self)
            self->safeSmartAnswered(token, answer);
    };
    if (m_safeSmartAsker) {
        m_safeSmartAsker(handle, title, reply);
    } else {
        qInfo("Safe Smart! question about \"%s\" with nobody to ask: the window stays",
              qPrintable(title));
        reply(NoAnswer);
    }
    m_inAsk = false;
    if (!m_answerDuringAsk)
        return SmartResult::Asked;
    m_safeSmartToken = 0;
    if (!applySafeSmartAnswer(handle, title, *m_answerDuringAsk))
        return result(SmartResult::Keep);
    m_closedByAnswer.insert(handle); // the check pass closes it next
    return result(SmartResult::Close);
}

// A browser shows a passing title ("Untitled") before the page's own: when the text asked about
// has left the window, the question names the first text the window shows now that it did not
// show before. A text that a list or an earlier answer already decides about is not asked about:
// the question ends, and the window is checked by that text like any other.
void PopupEngine::followAskedWindow(const QStringList &shownBefore)
{
    const QStringList shown = lvMonitor.confirmedTexts(m_askedHandle);
    if (shown.contains(m_askedTitle))
        return;
    for (const QString &text : shown) {
        if (!shownBefore.contains(text)) {
            if (decidedWithoutAsking(text)) {
                withdrawSafeSmart();
                return;
            }
            m_askedTitle = text;
            emit safeSmartRetitled(text);
            return;
        }
    }
}

bool PopupEngine::decidedWithoutAsking(const QString &text)
{
    // Follows the tests of CheckDetected. A hit moves the list's current entry, but that does not
    // reach the log, as CheckDetected matches again before it closes.
    const bool useWildcards = !m_prefs.DisableWC;
    return MatchInList(lvBanned, text, useWildcards) ||
           MatchInList(lvExclude, text, useWildcards) ||
           MatchInList(lvTitles, text, useWildcards) || IgnoredTitles.contains(text);
}

void PopupEngine::withdrawSafeSmart()
{
    // Copied because a dialog that answers on closing clears the member. Reading it again would
    // pass 0, which equals the cleared token and would count as a second answer.
    const quint64 token = m_safeSmartToken;
    // The question's dialog closes, which ends the question with no answer; the call below
    // ends one that is asked some other way.
    emit safeSmartWithdrawn();
    safeSmartAnswered(token, NoAnswer);
}

bool PopupEngine::applySafeSmartAnswer(quint32 handle, const QString &title, int answer)
{
    switch (answer) {
    case CloseIt:
        return true;
    case AddToBlackListAndClose:
        // A title that some list already covers is not added again, but the window still closes.
        AddToBlackList(title, true, false);
        UpdateListCount();
        return true;
    case IgnoreIt:
        // A placeholder names no page: the window is left alone, whatever it shows next.
        if (PlaceholderTitles::isPlaceholder(title))
            m_ignoredWindows.insert(handle);
        else
            IgnoredTitles.append(title);
        return false;
    case AddToIgnoreList:
        IgnoredTitles.append(title);
        appendTitle(lvExclude, title, false);
        return false;
    // NoAnswer and unknown numbers both keep the window.
    default:
        return false;
    }
}

void PopupEngine::safeSmartAnswered(quint64 token, int answer)
{
    if (token != m_safeSmartToken)
        return;
    if (m_inAsk) {
        m_answerDuringAsk = answer;
        return;
    }
    // Cleared before the walk resumes, because CheckDetected may open the next question and set a
    // new token.
    m_safeSmartToken = 0;
    const bool close = applySafeSmartAnswer(m_askedHandle, m_askedTitle, answer);
    tmrMonitor->setEnabled(!m_disabled);

    // The answer belongs to the window asked about, whatever it shows now; a window that has
    // gone while the question was open is closed no more.
    if (close && m_windows.windowExists(m_askedHandle)) {
        ClosePopUp({m_askedTitle, m_askedHandle, m_askedHandle}, EngineSmart);
        m_closedByAnswer.insert(m_askedHandle);
        m_checkClosed = true;
    }
    // The detected list may have changed while the question was open.
    const qsizetype index = lvMonitor.indexOf(m_askedTitle, m_askedHandle);
    // Goes on behind the entry asked about. If that was index 2 and it alone has left, the former
    // index 3 now sits at 2 and is checked next.
    m_checkIndex = index >= 0 ? index + 1 : qMin(m_checkIndex, lvMonitor.count());
    CheckDetected();
}

// ---- Closing and logging

void PopupEngine::ClosePopUp(const DetectedEntry &entry, const QString &engine)
{
    const quint32 handle = entry.tag;
    // A window that has gone already is not closed and logged again while its entry waits
    // for the scanner.
    if (!m_windows.windowExists(handle))
        return;
    if (m_windows.windowClass(handle) == QLatin1String("#32770")) {
        // Each close of a dialog sends the next of the three keys, then the close request as well;
        // the position carries over from one window to the next.
        m_windows.sendDialogKey(handle, DialogKeys[DialogKeyIndex]);
        DialogKeyIndex = (DialogKeyIndex + 1) % 3;
    }
    m_windows.closeWindow(handle);
    StartFlash();
    PlayKillSound();
    LogKill(&entry, engine);
    // The entry stays listed until a later scan, so a count of 1 means that nothing but the closed
    // window is left.
    if (lvMonitor.count() == 1 && m_prefs.JumpToHomePage)
        UrlOpener::open(UrlOpener::fromTarget(m_prefs.HomePage));
    CheckPending = true;
}

void PopupEngine::LogKill(const DetectedEntry *entry, const QString &engine)
{
    // A null entry, as ScanGeoPages passes, is logged under the empty text.
    const qsizetype index = lvLog.rowFor(entry ? entry->text : QString());
    PopupLogRow &row = lvLog.row(index);
    row.engine = engine;
    // The count is kept as text; one that is no number reads as 0, so such a row becomes 1.
    row.count = QString::number(row.count.toInt() + 1);
    if (engine == EngineBlackList)
        row.blackListEntry = lvTitles.selectedText();
    row.time = QLocale().toString(QTime::currentTime(), QLocale::LongFormat);
    lvLog.rowWritten(index);
}

void PopupEngine::StartFlash()
{
    if (!m_prefs.Flash)
        return;
    FlashCount = 0;
    // Off and on, so that a flash in progress starts over with a full first step.
    tmrFlashDelay->setEnabled(false);
    tmrFlashDelay->setEnabled(true);
}

void PopupEngine::PlayKillSound()
{
    if (!m_prefs.Sound || Sound::isPlaying())
        return;
    // Read at each play, so a sound chosen while the program runs is heard at once.
    Sound::play(readIniValue(m_settingsFile, QStringLiteral("AppEvents"),
                             QStringLiteral("PopUpAnihilation"), QString()));
}

void PopupEngine::ScanGeoPages()
{
    if (!m_boxPlugin)
        return;
    const QList<DetectedEntry> entries = lvMonitor.entries();
    for (const DetectedEntry &entry : entries) {
        if (entry.text.contains(QLatin1String("yahoo"), Qt::CaseInsensitive) ||
            entry.text.contains(QLatin1String("geocities"), Qt::CaseInsensitive)) {
            if (m_boxPlugin->Scan())
                LogKill(nullptr, EngineBoxPlugin);
        }
    }
}

void PopupEngine::mnuOpDisableClick()
{
    // The check timer may still run until the next scan tick; tmrMonitorTimer returns early on
    // this mark.
    m_disabled = !m_disabled;
    // The row shown below is none of the tick's states, so the next tick shows its own row even
    // when the mark goes off again before it.
    TrayState = 0;
    if (m_disabled)
        showState(TrayStateModel::IconDisabled, QStringLiteral("Disabled"));
    else
        CheckPending = true;
}

// ---- Lists and their files

void PopupEngine::AddToBlackList(const QString &title, bool checked, bool skipChecks)
{
    if (!skipChecks) {
        // All three are asked, so each marks its own match.
        const bool black = MatchInList(lvTitles, title, true);
        const bool excluded = MatchInList(lvExclude, title, true);
        const bool banned = MatchInList(lvBanned, title, true);
        if (black || excluded || banned)
            return;
    }
    appendTitle(lvTitles, title, checked);
}

void PopupEngine::LoadBlackList()
{
    BlackListFile = m_programFolder + QStringLiteral("/popups.ini");
    BannedFile = m_programFolder + QStringLiteral("/banned.ini");
    LoadBannedList();
    m_tray.setTip(stateTip(QStringLiteral("Loading Black List...")));
    ListFiles::ReadNotes notes;
    fillBlackList(ListFiles::readChecked(BlackListFile, &notes));
    // Lines typed without the mark are written back in the list's own form by the next save.
    if (notes.unmarked)
        BlackListChanged = true;
    noteRead(BlackListFile, notes.unreadable);
    reportLongLines(BlackListFile, notes.tooLong);
}

void PopupEngine::LoadExclusions()
{
    ListFiles::ReadNotes notes;
    fillExclusions(ListFiles::readChecked(exclusionFile(), &notes));
    noteRead(exclusionFile(), notes.unreadable);
    reportLongLines(exclusionFile(), notes.tooLong);
}

void PopupEngine::replaceLists(const QList<TitleEntry> &black, const QList<TitleEntry> &excluded)
{
    fillBlackList(black);
    fillExclusions(excluded);
    // The lists in use no longer stand for files that could not be read: they are saved over
    // them.
    m_unreadable.remove(BlackListFile);
    m_unreadable.remove(exclusionFile());
}

void PopupEngine::fillBlackList(const QList<TitleEntry> &entries)
{
    lvTitles.clear();
    // Sent while the list is empty, as each entry is then announced by titleAdded. fillExclusions
    // appends silently and sends one reset at the end instead; mixing the two could show entries
    // twice.
    emit listReset(&lvTitles);
    for (const TitleEntry &entry : entries)
        AddToBlackList(entry.text, entry.checked, true);
    UpdateListCount();
}

void PopupEngine::fillExclusions(const QList<TitleEntry> &entries)
{
    lvExclude.clear();
    // The stored digit is not applied: exclusion entries carry no check.
    for (const TitleEntry &entry : entries)
        lvExclude.append(entry.text, false);
    emit listReset(&lvExclude);
}

void PopupEngine::LoadBannedList()
{
    lvBanned.clear();
    ListFiles::ReadNotes notes;
    for (const QString &title : ListFiles::readPlain(BannedFile, &notes))
        lvBanned.append(title, false);
    emit listReset(&lvBanned);
    noteRead(BannedFile, notes.unreadable);
    reportLongLines(BannedFile, notes.tooLong);
}

void PopupEngine::noteRead(const QString &path, const QString &unreadable)
{
    // An empty reason means the file was read, which lifts the block on saving left by an earlier
    // failure.
    if (unreadable.isEmpty()) {
        m_unreadable.remove(path);
        return;
    }
    m_unreadable.insert(path, unreadable);
}

void PopupEngine::reportLongLines(const QString &path, qsizetype skipped)
{
    if (skipped == 0)
        return;
    Prompt::Question question;
    question.title = QStringLiteral("Swat Wing");
    question.text = QStringLiteral("%1 line(s) of \"%2\" hold a title longer than %3 characters "
                                   "and were skipped.")
                        .arg(skipped)
                        .arg(QDir::toNativeSeparators(path))
                        .arg(ListFiles::MaxLineLength);
    question.icon = Prompt::Icon::Warning;
    Prompt::ask(question);
}

void PopupEngine::SaveBannedList()
{
    if (m_unreadable.contains(BannedFile))
        return;
    QStringList titles;
    for (const TitleEntry &entry : lvBanned.entries())
        titles.append(entry.text);
    ListFiles::writePlain(BannedFile, titles);
}

FileSave PopupEngine::SaveListFile(const QString &path)
{
    const bool black = path == BlackListFile;
    // The change mark covers the black list alone; the exclusion list is written at each call
    // unless its file was unreadable.
    if ((black && !BlackListChanged) || m_unreadable.contains(path))
        return {};
    m_tray.setTip(QStringLiteral("Please Wait... Saving PopUps!"));
    const FileSave save = writeList(path, path);
    // The save is over: the tip names the state again.
    if (!m_tray.stateText().isEmpty())
        m_tray.setTip(stateTip(m_tray.stateText()));
    // A failed write keeps the mark, so the next save tries again.
    if (black && save.saved())
        BlackListChanged = false;
    return save;
}

FileSave PopupEngine::writeList(const QString &path, const QString &target) const
{
    return path == BlackListFile ? ListFiles::writeChecked(target, lvTitles.entries(), true)
                                 : ListFiles::writeChecked(target, lvExclude.entries(), false);
}

void PopupEngine::UpdateListCount()
{
    // appendTitle, removeTitle and clearTitles do not refresh this text; whoever calls them on the
    // black list must.
    m_tray.setCountText(QString::number(lvTitles.count()) + QStringLiteral(" PopUps"));
}

QString PopupEngine::exclusionFile() const
{
    return m_programFolder + QStringLiteral("/expopups.ini");
}

void PopupEngine::appendTitle(TitleList &list, const QString &title, bool checked)
{
    list.append(title, checked);
    emit titleAdded(&list, list.count() - 1);
}

void PopupEngine::removeTitle(TitleList &list, qsizetype index)
{
    list.removeAt(index);
    // The index is the old position; the entry is already gone when the views hear of it.
    emit titleRemoved(&list, index);
}

void PopupEngine::renameTitle(TitleList &list, qsizetype index, const QString &title)
{
    list.rename(index, title);
    emit titleChanged(&list, index);
}

void PopupEngine::clearTitles(TitleList &list)
{
    list.clear();
    emit listReset(&list);
}

void PopupEngine::checkTitle(qsizetype index, bool checked)
{
    lvTitles.setChecked(index, checked);
    BlackListChanged = true;
    emit titleChanged(&lvTitles, index);
}
