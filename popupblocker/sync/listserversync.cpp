/*
 * Drives the exchange of lists with the list server as a chain of callbacks: a stage starts a
 * transfer, leaves its continuation with waitFor and returns to the event loop. The state handlers
 * of the two transfers set the flags and call transferEnded, which runs that continuation; it
 * reads the flags and passes control on through done. cmdStartClick reads the settings and leads
 * through upload, banned list and shared list as asked, and finishRun closes the run. The stages
 * share the flags and m_server, so each resets the flags before it starts its transfer.
 */
#include "listserversync.h"

#include "bannedlist.h"
#include "filefailure.h"
#include "inifile.h"
#include "internettransfer.h"
#include "keptpath.h"
#include "listfiles.h"
#include "popupengine.h"
#include "prompt.h"
#include "readwholefile.h"
#include "savewholefile.h"
#include "sharedlist.h"
#include "uploadusername.h"
#include "urlopener.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrlQuery>

namespace {

const QString ProgramTitle = QStringLiteral("Swat Wing");
const QString BannedName = QStringLiteral("banned.ini");
const QString UploadName = QStringLiteral("popups.dat");
const QString BlackListName = QStringLiteral("popups.ini");
// Pieces merged between two turns of the event loop.
constexpr qsizetype MergeSlice = 200;

QString percentOf(qsizetype part, qsizetype whole)
{
    // Rounds down, so 1 and 2 of 3 give 33 and 66. The whole must not be 0: one caller loops over
    // a list that has items, the other tests the sum first.
    return QString::number(part * 100 / whole);
}

QString downloadingText(qint64 received)
{
    return QStringLiteral("Downloading and Merging: ") + QString::number(received / 1024) +
           QStringLiteral("KB");
}

} // namespace

const QString ListServerSync::NoHostMessage =
    QStringLiteral("No list server is set: put its host name under [Server] Host in swatwing.ini.");
const QString ListServerSync::SharedListPath = QStringLiteral("/utilities/swatwing/getpopups.php");
const QString ListServerSync::ConfirmPath = QStringLiteral("/utilities/swatwing/confirm.php");

ListServerSync::ListServerSync(PopupEngine &engine, const QString &settingsFile,
                               const QString &versionCode, bool administrator, QObject *parent)
    : QObject(parent), m_engine(engine), m_settingsFile(settingsFile), m_versionCode(versionCode),
      m_dataFolder(QFileInfo(settingsFile).absolutePath()), m_administrator(administrator),
      inetCtrl(new InternetTransfer(this)), inetGet(new InternetTransfer(this))
{
    connect(inetCtrl, &InternetTransfer::StateChanged, this, &ListServerSync::ftpStateChanged);
    connect(inetGet, &InternetTransfer::StateChanged, this, &ListServerSync::httpStateChanged);
    connect(inetGet, &InternetTransfer::dataArrived, this,
            [this](qint64 total) { setAction(downloadingText(total)); });
}

ListServerSync::~ListServerSync() = default;

QString ListServerSync::versionCode(int major, int minor, int revision)
{
    return QStringLiteral("%1%2%3")
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(revision, 3, 10, QLatin1Char('0'));
}

void ListServerSync::setAction(const QString &text)
{
    m_action = text;
    emit actionChanged(text);
}

void ListServerSync::setCounters(const QString &downloaded, const QString &added,
                                 const QString &skipped)
{
    m_downloadedText = downloaded;
    m_addedText = added;
    m_skippedText = skipped;
    emit countersChanged();
}

void ListServerSync::clearCounters()
{
    setCounters(QStringLiteral("Downloaded:"), QStringLiteral("Added:"),
                QStringLiteral("Skipped:"));
}

// ---- Settings and transfers

bool ListServerSync::readSettings()
{
    m_server =
        ListServerSettings::read(m_settingsFile, m_dataFolder + QStringLiteral("/secrets.ini"));
    // Tested before Host, because a failed read leaves Host empty too and would be reported as no
    // server set. Either way the message is raised here, so the callers just return on false.
    if (!m_server.Unreadable.isEmpty()) {
        showFailure(m_server.Unreadable, nullptr);
        return false;
    }
    if (!m_server.Host.isEmpty())
        return true;
    Prompt::ask({ProgramTitle, NoHostMessage, Prompt::Buttons::Ok, Prompt::Icon::Information});
    return false;
}

// Uses what the last readSettings found. The HTTP download is set up with an empty user and
// password, which keeps the FTP account out of it.
void ListServerSync::setUpTransfer(InternetTransfer *transfer, bool login)
{
    transfer->setLogin(login ? m_server.FtpUser : QString(),
                       login ? m_server.FtpPassword : QString());
    transfer->setProxy(m_server.UseProxy, m_server.proxy());
}

QUrl ListServerSync::ftpUrl(const QString &file) const
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(m_server.Host);
    url.setPort(m_server.FtpPort);
    url.setPath(QLatin1Char('/') + file);
    return url;
}

QUrl ListServerSync::httpUrl(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_server.Host);
    if (m_server.HttpPort != ListServerSettings::DefaultHttpPort)
        url.setPort(m_server.HttpPort);
    url.setPath(path);
    return url;
}

QUrl ListServerSync::confirmationUrl(const QString &userName) const
{
    QUrl url = httpUrl(ConfirmPath);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("swgver"), m_versionCode);
    query.addQueryItem(QStringLiteral("user"), userName);
    url.setQuery(query);
    return url;
}

// Keeps one continuation; a second call replaces the first. The stages call it after put or get
// has returned true, so a transfer must report its end later, through the event loop: an end
// reported inside put or get would find nothing waiting, and the stage would stay stuck.
void ListServerSync::waitFor(Step next)
{
    m_waiting = std::move(next);
}

void ListServerSync::transferEnded()
{
    // An end reported while no step waits, for instance after a Cancel has already run it, is
    // dropped.
    if (!m_waiting)
        return;
    // The step is taken out before it runs, because it may start the next transfer and call
    // waitFor itself; clearing m_waiting afterwards would wipe that new step.
    Step next = std::move(m_waiting);
    m_waiting = nullptr;
    next();
}

void ListServerSync::ftpStateChanged(int state)
{
    switch (state) {
    case InternetTransfer::icResolving:
        setAction(QStringLiteral("Resolving Host..."));
        break;
    case InternetTransfer::icConnecting:
        setAction(QStringLiteral("Connecting..."));
        break;
    case InternetTransfer::icConnected:
        m_failure.clear();
        [[fallthrough]];
    case InternetTransfer::icReceivingResponse:
        // LoggingOff is set once the operation is complete, so a response received after that does
        // not put the old text back.
        if (!LoggingOff)
            setAction(GettingBanned ? QStringLiteral("Getting Banned PopUps...")
                                    : QStringLiteral("Uploading PopUps..."));
        break;
    case InternetTransfer::icError:
        failed(inetCtrl->failureText());
        // transferEnded runs the waiting step at once, so the flag that tells the step of the
        // error must be set before it.
        TransferError = true;
        transferEnded();
        break;
    case InternetTransfer::icResponseCompleted:
        setAction(QStringLiteral("Operation succesful, Logging Off..."));
        LoggingOff = true;
        transferEnded();
        break;
    default:
        break;
    }
}

void ListServerSync::httpStateChanged(int state)
{
    switch (state) {
    case InternetTransfer::icResolving:
        setAction(QStringLiteral("Resolving Host..."));
        break;
    case InternetTransfer::icConnecting:
        setAction(QStringLiteral("Connecting..."));
        break;
    case InternetTransfer::icConnected:
        m_failure.clear();
        setAction(downloadingText(0));
        break;
    case InternetTransfer::icError:
        // No text is shown here: the waiting step first tells a body over the size limit, which is
        // refused with a message, from other errors, which go to the status line.
        TransferError = true;
        transferEnded();
        break;
    case InternetTransfer::icResponseCompleted:
        ResponseDone = true;
        transferEnded();
        break;
    default:
        break;
    }
}

void ListServerSync::failed(const QString &text)
{
    // Kept during a run only, for finishRun to show at the end. The upload of the banned list is
    // no run, and there the text just reaches the status line.
    if (SyncRunning)
        m_failure = text;
    setAction(text);
}

// mnuOpDisableClick is used as a toggle, so the state is remembered first and the click made only
// if blocking is on. The stages each call this again; without the m_paused test a second pass
// would take the paused state for the one to restore.
void ListServerSync::pauseBlocking()
{
    if (m_paused)
        return;
    m_paused = true;
    m_wasDisabled = m_engine.disabled();
    if (!m_wasDisabled)
        m_engine.mnuOpDisableClick();
}

void ListServerSync::resumeBlocking()
{
    if (!m_paused)
        return;
    m_paused = false;
    // With blocking on before the pause, m_wasDisabled is false and the engine is now disabled, so
    // one click turns it on again. With blocking off before, both are true and it stays off.
    if (m_engine.disabled() != m_wasDisabled)
        m_engine.mnuOpDisableClick();
    m_engine.CheckPending = true;
}

// The answer is not looked at: OK and Cancel both lead on to next, which may be null when nothing
// follows. Blocking stays resumed until a later stage calls pauseBlocking.
void ListServerSync::tell(const Prompt::Question &question, Step next)
{
    resumeBlocking();
    Prompt::ask(question, [next](Prompt::Answer) {
        if (next)
            next();
    });
}

void ListServerSync::showFailure(const QString &text, Step next, bool withCancel)
{
    failed(text);
    tell({QStringLiteral("Error"), text,
          withCancel ? Prompt::Buttons::OkCancel : Prompt::Buttons::Ok, Prompt::Icon::Critical},
         std::move(next));
}

void ListServerSync::showError(const InternetTransfer *transfer, Step next, bool withCancel)
{
    QString text = transfer->failureText();
    if (text.isEmpty())
        text = QStringLiteral("The transfer with the list server could not start");
    showFailure(text, std::move(next), withCancel);
}

void ListServerSync::refuse(const QString &what, const QString &reason, Step next)
{
    tell({ProgramTitle,
          QStringLiteral("The %1 from the list server was refused: %2.").arg(what, reason),
          Prompt::Buttons::Ok, Prompt::Icon::Warning},
         std::move(next));
}

// ---- Commands

void ListServerSync::chkUploadClick(bool ticked, std::function<void(bool ticked)> setTicked)
{
    if (!m_administrator) {
        if (ticked) {
            Prompt::ask({QStringLiteral("Operation not permitted"),
                         QStringLiteral("Uploading your black list is not possible right now due "
                                        "to problems with our server.\r\nYou may select to "
                                        "download the popups listed on our server though"),
                         Prompt::Buttons::Ok, Prompt::Icon::Information});
            setTicked(false);
        }
        return;
    }
    if (!ticked)
        return;
    const QString preferences = QStringLiteral("Preferences");
    const auto stored = [&](const QString &key) {
        return settingNumber(readIniValue(m_settingsFile, preferences, key, QString()));
    };
    // With no asker set, the stored answer decides, as it does once DontAskAgain is 1. A missing
    // OK2Upload reads as 0, which means no consent and unticks the box.
    if (stored(QStringLiteral("DontAskAgain")) == 1 || !m_consentAsker) {
        UploadConsent = stored(QStringLiteral("OK2Upload")) != 0;
        setTicked(UploadConsent);
        return;
    }
    m_consentAsker([this, setTicked](bool consent) {
        UploadConsent = consent;
        setTicked(consent);
    });
}

void ListServerSync::cmdStartClick(bool upload, bool download)
{
    // SyncRunning is tested first, so that a click during a run does not read the settings again
    // into the m_server the run is using.
    if (SyncRunning || !readSettings())
        return;
    SyncRunning = true;
    m_failure.clear();
    m_upload = upload;
    m_download = download;
    clearCounters();
    pauseBlocking();
    emit runningChanged(true);
    emit cancelEnabledChanged(true);
    if (m_upload)
        UploadBlackList([this] { afterUpload(); });
    else
        afterUpload();
}

// Reached after the upload whether it succeeded, failed or was cancelled, and directly when none
// was asked for. With both parts asked for, the download waits for the user's answer; alone, it
// starts at once.
void ListServerSync::afterUpload()
{
    if (!m_download) {
        finishRun();
        return;
    }
    if (!m_upload) {
        downloadSteps();
        return;
    }
    tell({ProgramTitle, QStringLiteral("Click the OK button to start the Download operation"),
          Prompt::Buttons::Ok, Prompt::Icon::Information},
         [this] { downloadSteps(); });
}

void ListServerSync::downloadSteps()
{
    const auto merge = [this] {
        DownloadAndMerge([this] {
            m_engine.UpdateListCount();
            finishRun();
        });
    };
    // Outside administrator mode the banned list is fetched first, so the merge tests titles
    // against the new one. The merge follows also when that fetch fails, and then works with the
    // list already loaded.
    if (m_administrator)
        merge();
    else
        GetBannedList(merge);
}

void ListServerSync::finishRun()
{
    emit cancelEnabledChanged(false);
    // m_failure holds text only if a stage failed and no later transfer connected after it, as a
    // connection clears it.
    setAction(m_failure.isEmpty() ? QStringLiteral("(idle)") : m_failure);
    resumeBlocking();
    SyncRunning = false;
    emit runningChanged(false);
}

// With a step waiting, both transfers are stopped and the step is run from here; it sees the flag
// and ends its stage. With none, as between two merge slices, the flag alone is left for mergeFrom
// to find. Stages reset the flag when they start, so a Cancel ends the current stage and the run
// goes on with the next.
void ListServerSync::cmdCancelClick()
{
    CancelTransfer = true;
    if (!m_waiting)
        return;
    inetCtrl->Cancel();
    inetGet->Cancel();
    transferEnded();
}

// ---- Upload of the black list

void ListServerSync::UploadBlackList(Step done)
{
    // The list in memory stands for popups.ini only when that was read whole at its load: the
    // server keeps what it gets in place of the user's list there.
    if (const QString unread = m_engine.readFailure(m_engine.BlackListFile); !unread.isEmpty()) {
        showFailure(FileFailure::text(BlackListName, unread), done);
        return;
    }
    const QString listFile = m_dataFolder + QLatin1Char('/') + UploadName;
    KeptPath::remove(listFile);
    const QString userName = UploadUserName::forUpload(m_administrator);
    const TitleList &black = m_engine.blackList();
    QStringList titles;
    for (qsizetype i = 0; i < black.count(); ++i) {
        titles.append(black.at(i).text);
        setAction(QStringLiteral("Preparing PopUp's List (") + percentOf(i + 1, black.count()) +
                  QStringLiteral(")"));
    }
    const QByteArray data = ListFiles::plainText(titles);
    // Only a list written whole is sent.
    if (const FileSave save = saveWholeFile(listFile, data); !save.saved()) {
        showFailure(FileFailure::text(UploadName, save.failure), done);
        return;
    }

    CancelTransfer = false;
    TransferError = false;
    LoggingOff = false;
    GettingBanned = false;
    pauseBlocking();
    setUpTransfer(inetCtrl, true);
    if (!inetCtrl->put(ftpUrl(userName + QStringLiteral(".dat")), data)) {
        showError(inetCtrl, done);
        return;
    }
    waitFor([this, done, userName] {
        // Cancel is tested first: a cancelled transfer may have reported an error as well, and
        // that one is not shown.
        if (CancelTransfer) {
            done();
        } else if (TransferError) {
            showError(inetCtrl, done);
        } else {
            setAction(QStringLiteral("Launching Browser..."));
            tell({ProgramTitle,
                  QStringLiteral("The Upload operation completed succesfuly. Swut Wing will "
                                 "now open your browser to finish the operation"),
                  Prompt::Buttons::Ok, Prompt::Icon::Information},
                 [this, done, userName] {
                     UrlOpener::open(confirmationUrl(userName));
                     done();
                 });
        }
    });
}

// ---- The banned list

void ListServerSync::GetBannedList(Step done)
{
    CancelTransfer = false;
    TransferError = false;
    LoggingOff = false;
    GettingBanned = true;
    // The message between upload and download has resumed blocking, so it is paused again here;
    // without such a message the call does nothing.
    pauseBlocking();
    setUpTransfer(inetCtrl, true);
    // Received into memory; banned.ini stays as it is until the new list passes and is saved
    // whole.
    if (!inetCtrl->get(ftpUrl(BannedName), BannedList::MaxBytes)) {
        // The flag drops on each way out of this stage, as ftpStateChanged picks its text by it.
        GettingBanned = false;
        showError(inetCtrl, done);
        return;
    }
    waitFor([this, done] {
        if (CancelTransfer) {
            GettingBanned = false;
            done();
        } else if (TransferError) {
            GettingBanned = false;
            if (inetCtrl->exceededLimit())
                refuse(QStringLiteral("banned list"), BannedList::check({}, true).refusal, done);
            else
                showError(inetCtrl, done);
        } else {
            setAction(QStringLiteral("Loading Banned List..."));
            acceptBannedList(done);
        }
    });
}

// Checks, saves, then loads. A list that is refused or cannot be saved ends the stage before
// LoadBannedList, so the engine is not told to reload. What is written is the text the check
// returned, not the raw bytes.
void ListServerSync::acceptBannedList(Step done)
{
    GettingBanned = false;
    const BannedList::Verdict verdict = BannedList::check(inetCtrl->takeReceived(), false);
    if (!verdict.refusal.isEmpty()) {
        refuse(QStringLiteral("banned list"), verdict.refusal, done);
        return;
    }
    if (const FileSave save = saveWholeFile(m_engine.BannedFile, verdict.text); !save.saved()) {
        showFailure(FileFailure::text(BannedName, save.failure), done);
        return;
    }
    m_engine.LoadBannedList();
    done();
}

// ---- The shared list

void ListServerSync::DownloadAndMerge(Step done)
{
    // The ways out of this stage lead through endDownload, so the signal to untick Download and
    // the saving of the black list follow an error or a Cancel too.
    clearCounters();
    m_engine.BlackListChanged = true;
    CancelTransfer = false;
    TransferError = false;
    ResponseDone = false;
    m_addedCount = 0;
    m_skippedCount = 0;
    pauseBlocking();
    setUpTransfer(inetGet, false);
    QUrl url = httpUrl(SharedListPath);
    url.setQuery(QStringLiteral("FromPopUp=") + QString::number(m_engine.blackList().count()));
    if (!inetGet->get(url, SharedList::MaxBodyBytes)) {
        failed(inetGet->failureText());
        endDownload(done);
        return;
    }
    waitFor([this, done] {
        if (CancelTransfer) {
            endDownload(done);
            return;
        }
        if (TransferError) {
            if (inetGet->exceededLimit()) {
                refuse(QStringLiteral("shared list"), SharedList::refusal({}, true),
                       [this, done] { endDownload(done); });
            } else {
                failed(inetGet->failureText());
                endDownload(done);
            }
            return;
        }
        if (inetGet->httpStatus() != 200) {
            failed(inetGet->failureText());
            endDownload(done);
            return;
        }
        const QByteArray body = inetGet->takeReceived();
        // The whole body is judged before the first piece is merged, so a refused list adds
        // nothing.
        const QString refusal = SharedList::refusal(body, false);
        if (!refusal.isEmpty()) {
            refuse(QStringLiteral("shared list"), refusal, [this, done] { endDownload(done); });
            return;
        }
        setAction(QStringLiteral("Merging..."));
        m_pieces = SharedList::pieces(body);
        mergeFrom(0, done);
    });
}

// Merges one slice, then queues itself for the next. With 450 pieces the calls take 0 to 199, 200
// to 399 and 400 to 449, and the last one ends the download. m_pieces must stay unchanged until
// then; endDownload empties it.
void ListServerSync::mergeFrom(qsizetype from, Step done)
{
    const qsizetype end = qMin(from + MergeSlice, m_pieces.size());
    for (qsizetype index = from; index < end; ++index) {
        switch (SharedList::merge(m_pieces.at(index), m_engine)) {
        case SharedList::Merged::Added:
            ++m_addedCount;
            break;
        case SharedList::Merged::Skipped:
            ++m_skippedCount;
            break;
        case SharedList::Merged::Nothing:
            break;
        }
        // Empty pieces count as downloaded but as neither added nor skipped, so the percentages
        // are taken of this sum: 3 added and 1 skipped give 75% and 25%.
        const qsizetype counted = m_addedCount + m_skippedCount;
        const QString downloaded = QStringLiteral("Downloaded: ") + QString::number(index + 1);
        if (counted == 0) {
            setCounters(downloaded, m_addedText, m_skippedText);
            continue;
        }
        setCounters(downloaded,
                    QStringLiteral("Added: %1   (%2%)")
                        .arg(m_addedCount)
                        .arg(percentOf(m_addedCount, counted)),
                    QStringLiteral("Skipped: %1   (%2%)")
                        .arg(m_skippedCount)
                        .arg(percentOf(m_skippedCount, counted)));
    }
    if (end >= m_pieces.size()) {
        endDownload(done);
        return;
    }
    // The window and the Cancel button are served between slices.
    QTimer::singleShot(0, this, [this, end, done] {
        // A Cancel between slices found no step waiting and left just the flag. Titles merged so
        // far stay in the black list, and endDownload saves it.
        if (CancelTransfer)
            endDownload(done);
        else
            mergeFrom(end, done);
    });
}

// Common end of the shared-list stage. Cancel is disabled before the save starts. A failed save
// shows its message first, and done runs once that is answered.
void ListServerSync::endDownload(Step done)
{
    inetGet->Cancel();
    m_pieces.clear();
    emit cancelEnabledChanged(false);
    emit downloadDone();
    setAction(QStringLiteral("Saving PopUps..."));
    if (const FileSave save = m_engine.SaveListFile(m_engine.BlackListFile); !save.saved()) {
        showFailure(FileFailure::text(BlackListName, save.failure), done);
        return;
    }
    done();
}

// ---- Upload of the banned list

void ListServerSync::cmdUploadBPClick()
{
    // Not a run: SyncRunning stays false, blocking is not paused and no run signals are sent.
    // m_waiting is tested too, so that a second click during this upload does not replace the step
    // the first one left.
    if (SyncRunning || m_waiting || !readSettings())
        return;
    CancelTransfer = false;
    TransferError = false;
    LoggingOff = false;
    GettingBanned = false;
    // The server keeps what it gets in place of everyone's banned list: only a list read whole
    // is sent. A missing one is the empty list the pane shows.
    const FileRead banned = readWholeFile(m_engine.BannedFile);
    if (banned.unreadable()) {
        showFailure(FileFailure::text(BannedName, banned.failure()), nullptr, true);
        return;
    }
    setUpTransfer(inetCtrl, true);
    if (!inetCtrl->put(ftpUrl(BannedName), banned.bytes)) {
        showError(inetCtrl, nullptr, true);
        return;
    }
    waitFor([this] {
        if (CancelTransfer)
            return;
        Prompt::ask({ProgramTitle, QStringLiteral("Done.."), Prompt::Buttons::Ok},
                    [this](Prompt::Answer) {
                        if (TransferError)
                            showError(inetCtrl, nullptr, true);
                    });
    });
}
