#pragma once

#include "browserscanner.h"
#include "detectedlist.h"
#include "popuplog.h"
#include "preferences.h"
#include "savewholefile.h"
#include "titlelist.h"
#include "traystatemodel.h"
#include "windowsystem.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class BoxPlugin;
class cTimer;

// Swatwing's engine: the lists, the detected list and the log, the scan and monitor timers
// that find and close pop-ups, the Smart! test and the tray state. It runs without a window;
// the main window shows its state and forwards the user's commands.
class PopupEngine : public QObject
{
    Q_OBJECT

public:
    enum SafeSmartAnswer
    {
        NoAnswer = 0, // the question went away without an answer: the window stays
        CloseIt = 1,
        IgnoreIt = 2,
        AddToBlackListAndClose = 3,
        AddToIgnoreList = 4
    };
    using SafeSmartReply = std::function<void(int answer)>;
    // Shows the Safe Smart! question about a window; the reply may come at once or later.
    using SafeSmartAsker =
        std::function<void(quint32 handle, const QString &title, SafeSmartReply reply)>;

    // Lists live in `programFolder`; the kill sound is read from `settingsFile`.
    PopupEngine(WindowSystem &windows, const QString &programFolder, const QString &settingsFile,
                QObject *parent = nullptr);
    ~PopupEngine() override;

    Preferences &prefs() { return m_prefs; }

    // Loads the lists and starts the scan timer; a check pass is due at once.
    void start();
    // Stops every timer.
    void stop();
    // Stops the check timer only; the next scan tick starts it again.
    void pauseChecks();

    TitleList &blackList() { return lvTitles; }
    TitleList &exclusionList() { return lvExclude; }
    TitleList &bannedList() { return lvBanned; }
    DetectedList &detected() { return lvMonitor; }
    PopupLog &log() { return lvLog; }
    TrayStateModel &tray() { return m_tray; }

    bool disabled() const { return m_disabled; }
    bool halted() const { return Halted; }
    int trayState() const { return TrayState; }
    QStringList ignoredTitles() const { return IgnoredTitles; }
    bool safeSmartOpen() const { return m_safeSmartToken != 0; }
    // What the open question names: the window's text when it was asked, or the text that
    // replaced it in that window since.
    QString safeSmartTitle() const { return m_askedTitle; }

    void setBoxPlugin(BoxPlugin *plugin) { m_boxPlugin = plugin; }
    void setSafeSmartAsker(SafeSmartAsker asker) { m_safeSmartAsker = std::move(asker); }

    // The scan pass and its entries.
    void ScanBrowserWindows();
    void MarkDetected(const QString &text, quint32 handle);

    // Timer handlers.
    void tmrGetActivePopUpsTimer();
    void tmrMonitorTimer();
    void tmrFlashDelayTimer();

    // Closing and logging.
    void ClosePopUp(const DetectedEntry &entry, const QString &engine);
    void LogKill(const DetectedEntry *entry, const QString &engine);
    void StartFlash();
    void PlayKillSound();
    void ScanGeoPages();
    // The Disable command of the tray menu and the hot keys.
    void mnuOpDisableClick();

    // The lists and their files.
    void AddToBlackList(const QString &title, bool checked, bool skipChecks);
    void LoadBlackList();
    void LoadExclusions();
    void LoadBannedList();
    void SaveBannedList();
    // A list that is unchanged, or whose file could not be read, is not written: that is no
    // failure.
    FileSave SaveListFile(const QString &path);
    // Writes the list whose file is `path` (the black list's or the exclusion list's) to
    // `target`, as it is in use.
    FileSave writeList(const QString &path, const QString &target) const;
    // The black and exclusion lists in use become these, to be saved over the data folder's
    // files whatever those held; the caller marks the black list changed or saved.
    void replaceLists(const QList<TitleEntry> &black, const QList<TitleEntry> &excluded);
    void UpdateListCount();
    QString exclusionFile() const;
    // Why the list file could not be read at its last load, which left its list empty; empty
    // when it was read (or is missing).
    QString readFailure(const QString &path) const { return m_unreadable.value(path); }
    // Tells the user that `skipped` over-long lines of the list file were left out.
    static void reportLongLines(const QString &path, qsizetype skipped);

    // Changes of a list that its views follow; the callers set the marks they need.
    void appendTitle(TitleList &list, const QString &title, bool checked);
    void removeTitle(TitleList &list, qsizetype index);
    void renameTitle(TitleList &list, qsizetype index, const QString &title);
    void clearTitles(TitleList &list);
    // The user checks or unchecks a black-list entry.
    void checkTitle(qsizetype index, bool checked);

    QString BlackListFile;
    QString BannedFile;
    bool BlackListChanged = false;
    bool CheckPending = false;
    bool MenuFocusPending = false;

    // Engine texts of the log.
    static const QString EngineBlackList;
    static const QString EngineSmart;
    static const QString EngineLimitMode;
    static const QString EngineBoxPlugin;

signals:
    // The views follow the lists through these.
    void detectedAdded(qsizetype index);
    void detectedRemoved(qsizetype index);
    void listReset(const TitleList *list);
    void titleAdded(const TitleList *list, qsizetype index);
    void titleRemoved(const TitleList *list, qsizetype index);
    void titleChanged(const TitleList *list, qsizetype index);
    // The window asked about shows another text: the open question names it now.
    void safeSmartRetitled(const QString &title);
    // The open question ends unanswered: the window asked about shows a text that is not asked
    // about.
    void safeSmartWithdrawn();

private:
    enum class SmartResult
    {
        Keep,
        Close,
        Asked // the question is open; the pass goes on when it is answered
    };

    void CheckDetected();
    void finishCheckPass();
    SmartResult SmartCheck(quint32 handle, const QString &title);
    void followAskedWindow(const QStringList &shownBefore);
    // Whether the check pass keeps or closes a window with this text without asking.
    bool decidedWithoutAsking(const QString &text);
    void withdrawSafeSmart();
    bool applySafeSmartAnswer(quint32 handle, const QString &title, int answer);
    void safeSmartAnswered(quint64 token, int answer);
    void showState(int icon, const QString &word);
    // The list in use becomes these entries; the views follow.
    void fillBlackList(const QList<TitleEntry> &entries);
    void fillExclusions(const QList<TitleEntry> &entries);
    // Takes note of whether the last load of a list file could read it (the reader names one
    // it could not).
    void noteRead(const QString &path, const QString &unreadable);

    WindowSystem &m_windows;
    BrowserScanner m_scanner;
    QString m_programFolder;
    QString m_settingsFile;
    Preferences m_prefs;

    TitleList lvTitles{true};
    TitleList lvExclude;
    TitleList lvBanned;
    DetectedList lvMonitor;
    PopupLog lvLog;
    TrayStateModel m_tray;

    cTimer *tmrGetActivePopUps;
    cTimer *tmrMonitor;
    cTimer *tmrFlashDelay;

    bool m_disabled = false; // the Disable mark
    bool Halted = false;
    int TrayState = 0;
    bool MonitorBusy = false;
    quint16 HotKeyTicks = 0;
    int DialogKeyIndex = 0;
    quint16 FlashCount = 0;
    QStringList IgnoredTitles;
    // Windows that an answer to the Safe Smart! question closed: not asked about again while
    // they close, forgotten once their last entry has left the detected list.
    QSet<quint32> m_closedByAnswer;
    // Windows that "Ignore It" kept while they showed a placeholder: not asked about again for
    // as long as they exist.
    QSet<quint32> m_ignoredWindows;
    // List files that exist but could not be read at their last load: their lists, empty in
    // memory, are not saved over them.
    QHash<QString, QString> m_unreadable; // the reason for each

    // The check pass walks the detected list from here; it parks at an open question.
    qsizetype m_checkIndex = 0;
    bool m_checkClosed = false;
    // The open Safe Smart! question: 0 when none.
    quint64 m_safeSmartToken = 0;
    quint64 m_lastToken = 0;
    QString m_askedTitle;
    quint32 m_askedHandle = 0;
    bool m_inAsk = false;
    std::optional<int> m_answerDuringAsk;

    BoxPlugin *m_boxPlugin = nullptr;
    SafeSmartAsker m_safeSmartAsker;
};
