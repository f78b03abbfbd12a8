#pragma once

#include "listserversettings.h"
#include "prompt.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class InternetTransfer;
class PopupEngine;

// A synchronisation run with the list server, without a window: the upload of the black
// list (administrator mode), the banned list from the FTP account, the shared list over HTTP
// merged into the black list; and the banned list's upload. Every step waits for its
// transfer through the event loop and asks its questions through the prompt interface; a
// step ends on success, error or Cancel and the run goes on with the next one. The Synchronize
// pane shows the texts and forwards the commands.
class ListServerSync : public QObject
{
    Q_OBJECT

public:
    static const QString NoHostMessage;
    static const QString SharedListPath;
    static const QString ConfirmPath;

    // `versionCode` as versionCode() makes it, for the confirmation address.
    ListServerSync(PopupEngine &engine, const QString &settingsFile, const QString &versionCode,
                   bool administrator, QObject *parent = nullptr);
    ~ListServerSync() override;

    // The consent dialog: shown, it calls back once with its answer.
    using ConsentReply = std::function<void(bool consent)>;
    using ConsentAsker = std::function<void(ConsentReply reply)>;
    void setConsentAsker(ConsentAsker asker) { m_consentAsker = std::move(asker); }

    // Commands of the Synchronize and Banned panes.
    // The Upload box was clicked into `ticked`; `setTicked` puts the box as it must be.
    void chkUploadClick(bool ticked, std::function<void(bool ticked)> setTicked);
    void cmdStartClick(bool upload, bool download);
    void cmdCancelClick();
    void cmdUploadBPClick();

    // The page on the list server that finishes an upload under `userName`.
    QUrl confirmationUrl(const QString &userName) const;
    // The major number, the minor as two digits, the revision as three: 1.0.5 is "100005".
    static QString versionCode(int major, int minor, int revision);

    bool SyncRunning = false;
    bool UploadConsent = false;

    QString actionText() const { return m_action; }
    QString downloadedText() const { return m_downloadedText; }
    QString addedText() const { return m_addedText; }
    QString skippedText() const { return m_skippedText; }
    InternetTransfer *ftpTransfer() const { return inetCtrl; }
    InternetTransfer *httpTransfer() const { return inetGet; }

signals:
    void actionChanged(const QString &text);
    void countersChanged();
    // A run started or ended: the pane locks the tabs and the black list while it runs.
    void runningChanged(bool running);
    void cancelEnabledChanged(bool enabled);
    // The shared-list step unticks Download when it ends.
    void downloadDone();

private:
    using Step = std::function<void()>;

    void setAction(const QString &text);
    void setCounters(const QString &downloaded, const QString &added, const QString &skipped);
    void clearCounters();
    bool readSettings();
    void setUpTransfer(InternetTransfer *transfer, bool login);
    QUrl ftpUrl(const QString &file) const;
    QUrl httpUrl(const QString &path) const;
    void waitFor(Step next);
    void ftpStateChanged(int state);
    void httpStateChanged(int state);
    void transferEnded();
    // Blocking pauses while a transfer of the run is under way; it is as it was before while a
    // message of the run waits for the user, and when the run ends.
    void pauseBlocking();
    void resumeBlocking();
    // A message of the run; blocking goes on until it is answered, the run goes on after.
    void tell(const Prompt::Question &question, Step next);
    // Shows a failure of the run in the status line and in a message.
    void showFailure(const QString &text, Step next, bool withCancel = false);
    // Shows the transfer's failure in words, as showFailure does.
    void showError(const InternetTransfer *transfer, Step next, bool withCancel = false);
    // The status line says the failure; the run ends on it unless a later stage succeeds.
    void failed(const QString &text);
    void refuse(const QString &what, const QString &reason, Step next);

    void afterUpload();
    void downloadSteps();
    void finishRun();
    void UploadBlackList(Step done);
    void GetBannedList(Step done);
    void acceptBannedList(Step done);
    void DownloadAndMerge(Step done);
    void mergeFrom(qsizetype from, Step done);
    void endDownload(Step done);

    PopupEngine &m_engine;
    QString m_settingsFile;
    QString m_versionCode;
    QString m_dataFolder;
    bool m_administrator;
    ListServerSettings m_server;
    InternetTransfer *inetCtrl;
    InternetTransfer *inetGet;
    ConsentAsker m_consentAsker;

    bool CancelTransfer = false;
    bool TransferError = false;
    bool GettingBanned = false;
    bool LoggingOff = false;
    bool ResponseDone = false;

    bool m_upload = false;
    bool m_download = false;
    bool m_paused = false;
    bool m_wasDisabled = false; // blocking was off when the pause began
    Step m_waiting;
    QString m_failure; // the run's failure since its last stage that succeeded
    QList<QByteArray> m_pieces;
    qsizetype m_addedCount = 0;
    qsizetype m_skippedCount = 0;

    QString m_action = QStringLiteral("(Idle)");
    QString m_downloadedText = QStringLiteral("Downloaded:");
    QString m_addedText = QStringLiteral("Added:");
    QString m_skippedText = QStringLiteral("Skipped:");
};
