/*
 * Runs one transfer at a time by feeding socket and timer events from the Qt event loop to
 * libcurl's multi interface. get() and put() set the direction and data, and start() resets the
 * rest and configures an easy handle. From then on the notifiers and the timer call
 * curl_multi_socket_action(), whose callbacks move bytes and queue states. afterAction() follows
 * each such call and emits the queued states, the connection and the byte count, then ends the
 * transfer through finish(). m_serial tells it when a handler has cancelled or replaced the
 * transfer.
 */
#include "internettransfer.h"

#include "closeonexec.h"
#include "timescale.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <sys/socket.h>

// The notifiers of one libcurl socket; either is null while libcurl does not wait for that
// direction.
struct InternetTransfer::Watch
{
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

namespace {

CURLM *multiOf(void *multi)
{
    return static_cast<CURLM *>(multi);
}

CURL *easyOf(void *easy)
{
    return static_cast<CURL *>(easy);
}

// libcurl's global state, set up once before the first handle.
void initialiseCurl()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
}

// A notifier may be the one whose signal runs now: it is switched off and deleted later.
void retire(std::unique_ptr<QSocketNotifier> &notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

} // namespace

// `self` is the InternetTransfer registered with each function. These run inside a libcurl call,
// so they queue states instead of emitting them: a handler could otherwise free the handle in use.
struct CurlCallbacks
{
    static int socket(CURL *, curl_socket_t socket, int what, void *self, void *)
    {
        static_cast<InternetTransfer *>(self)->socketReady(int(socket), what);
        return 0;
    }

    static int timer(CURLM *, long timeoutMs, void *self)
    {
        auto *transfer = static_cast<InternetTransfer *>(self);
        // A negative time-out means that libcurl wants no timer. Zero still fires from the event
        // loop, so libcurl is not entered again from its own callback.
        if (timeoutMs < 0)
            transfer->m_timer->stop();
        else
            transfer->m_timer->start(int(timeoutMs));
        return 0;
    }

    static size_t write(char *data, size_t size, size_t count, void *self)
    {
        auto *transfer = static_cast<InternetTransfer *>(self);
        const qint64 bytes = qint64(size * count);
        if (!transfer->m_firstByte) {
            transfer->m_firstByte = true;
            transfer->queueState(InternetTransfer::icReceivingResponse);
        }
        // Taking fewer bytes than offered makes libcurl fail the transfer. With a limit of 10 and
        // 8 received, a block of 2 is kept and one of 3 is dropped whole.
        if (transfer->m_received.size() + bytes > transfer->m_limit) {
            transfer->m_exceeded = true;
            return 0;
        }
        transfer->m_received.append(data, bytes);
        return size_t(bytes);
    }

    static size_t read(char *data, size_t size, size_t count, void *self)
    {
        auto *transfer = static_cast<InternetTransfer *>(self);
        if (!transfer->m_firstByte) {
            transfer->m_firstByte = true;
            transfer->queueState(InternetTransfer::icReceivingResponse);
        }
        const qint64 left = transfer->m_upload.size() - transfer->m_uploaded;
        // With 100 bytes to send, 64 gone and room for 50, this copies 36. The next call returns
        // 0, which libcurl takes as the end of the upload.
        const qint64 bytes = qMin(left, qint64(size * count));
        memcpy(data, transfer->m_upload.constData() + transfer->m_uploaded, size_t(bytes));
        transfer->m_uploaded += bytes;
        return size_t(bytes);
    }

    static curl_socket_t openSocket(void *self, curlsocktype, curl_sockaddr *address)
    {
        auto *transfer = static_cast<InternetTransfer *>(self);
        // libcurl may open several sockets while it tries a host's addresses; the state is queued
        // for the first alone.
        if (!transfer->m_connecting) {
            transfer->m_connecting = true;
            transfer->queueState(InternetTransfer::icConnecting);
        }
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }
};

InternetTransfer::InternetTransfer(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    initialiseCurl();
    // libcurl asks for each time-out anew, so the timer must not repeat.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &InternetTransfer::timerFired);
    m_multi = curl_multi_init();
    // libcurl makes the multi handle's wake-up socket pair without close-on-exec. Marking all
    // rather than finding the two new ones: every other descriptor has the mark already, and
    // nothing depends on how libcurl makes its own.
    CloseOnExec::markAll();
    curl_multi_setopt(multiOf(m_multi), CURLMOPT_SOCKETFUNCTION, &CurlCallbacks::socket);
    curl_multi_setopt(multiOf(m_multi), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multiOf(m_multi), CURLMOPT_TIMERFUNCTION, &CurlCallbacks::timer);
    curl_multi_setopt(multiOf(m_multi), CURLMOPT_TIMERDATA, this);
}

InternetTransfer::~InternetTransfer()
{
    // The easy handle has to leave the multi handle before that is cleaned up. The watches go
    // last, as the cleanup may still report sockets to socketReady().
    releaseEasy();
    curl_multi_cleanup(multiOf(m_multi));
    m_watches.clear();
}

void InternetTransfer::setLogin(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

void InternetTransfer::setProxy(bool use, const QString &proxy)
{
    m_useProxy = use;
    m_proxy = proxy;
}

bool InternetTransfer::get(const QUrl &url, qint64 limit)
{
    // Refused before a field is touched, so the running transfer keeps its limit and data.
    if (m_easy)
        return false;
    m_download = true;
    m_limit = limit;
    m_upload.clear();
    return start(url);
}

bool InternetTransfer::put(const QUrl &url, const QByteArray &data)
{
    if (m_easy)
        return false;
    m_download = false;
    m_limit = 0;
    m_upload = data;
    return start(url);
}

bool InternetTransfer::start(const QUrl &url)
{
    const QString scheme = url.scheme();
    const bool ftp = scheme == QLatin1String("ftp");
    if (!url.isValid() || url.host().isEmpty() || !(ftp || scheme == QLatin1String("http"))) {
        // failureText() reads these two; no state is emitted for an address refused here.
        m_code = CURLE_UNSUPPORTED_PROTOCOL;
        m_info = QStringLiteral("Only ftp and http addresses with a host are allowed");
        return false;
    }
    CURL *easy = curl_easy_init();
    if (!easy)
        return false;
    ++m_serial;
    m_pending.clear();
    m_uploaded = 0;
    m_received.clear();
    m_reported = 0;
    m_exceeded = false;
    m_connecting = false;
    m_connected = false;
    m_firstByte = false;
    m_code = 0;
    m_info.clear();
    m_httpStatus = 0;
    m_proxyStatus = 0;
    m_http = !ftp;
    // libcurl writes its message into this memory while the handle lives, so the array must not be
    // resized or replaced until releaseEasy().
    m_errorBuffer = QByteArray(CURL_ERROR_SIZE + 1, '\0');

    // libcurl copies string options, so the temporary arrays here and below may go at the end of
    // their statements.
    curl_easy_setopt(easy, CURLOPT_URL, url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp,http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     long(TimeScale::timeoutMs(ConnectTimeoutSeconds * 1000)));
    // No transfer outlasts its connect and idle time-outs together.
    curl_easy_setopt(
        easy, CURLOPT_TIMEOUT_MS,
        long(TimeScale::timeoutMs((ConnectTimeoutSeconds + IdleTimeoutSeconds) * 1000)));
    // Less than a byte a second for the idle time fails the transfer.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl takes whole seconds: a scaled 400 ms would divide to 0, which turns the check off,
    // so 1 is the least.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     long(qMax<qint64>(1, TimeScale::timeoutMs(IdleTimeoutSeconds * 1000) / 1000)));
    // Each operation logs off when it ends.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlCallbacks::openSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    if (ftp && !m_user.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, m_user.toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_password.toUtf8().constData());
    }
    if (m_useProxy) {
        curl_easy_setopt(easy, CURLOPT_PROXY,
                         (QStringLiteral("http://") + m_proxy).toUtf8().constData());
        // With 1, libcurl asks the proxy for a tunnel and speaks FTP through it; with 0, the HTTP
        // request goes to the proxy itself.
        curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, ftp ? 1L : 0L);
    }
    if (m_download) {
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlCallbacks::write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    } else {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CurlCallbacks::read);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(m_upload.size()));
    }
    // Adding the handle makes libcurl set its timer, and that gets the transfer going. m_easy is
    // still null, so a failure leaves the object ready for another start.
    if (curl_multi_add_handle(multiOf(m_multi), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        return false;
    }
    m_easy = easy;
    // Emitted directly, so handlers run before get() or put() returns.
    emit StateChanged(icResolving);
    return true;
}

void InternetTransfer::Cancel()
{
    // When a handler calls this, the afterAction() that emitted the state finds another serial and
    // returns without using the freed handle.
    ++m_serial;
    m_pending.clear();
    releaseEasy();
}

void InternetTransfer::releaseEasy()
{
    if (!m_easy)
        return;
    CURL *easy = easyOf(m_easy);
    // Cleared first, so that StillExecuting() is already false if libcurl calls back during the
    // removal.
    m_easy = nullptr;
    curl_multi_remove_handle(multiOf(m_multi), easy);
    curl_easy_cleanup(easy);
}

void InternetTransfer::queueState(int state)
{
    m_pending.append(state);
}

void InternetTransfer::socketReady(int socket, int what)
{
    auto &watch = m_watches[socket];
    if (!watch)
        watch = std::make_unique<Watch>();
    const auto follow = [this, socket](std::unique_ptr<QSocketNotifier> &notifier,
                                       QSocketNotifier::Type type, bool wanted) {
        if (!wanted) {
            retire(notifier);
            return;
        }
        if (notifier)
            return;
        notifier = std::make_unique<QSocketNotifier>(socket, type);
        const int action = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
        // libcurl may retire this very notifier during the call, so the lambda captures the
        // descriptor and direction, not the notifier.
        connect(notifier.get(), &QSocketNotifier::activated, this, [this, socket, action] {
            int running = 0;
            curl_multi_socket_action(multiOf(m_multi), socket, action, &running);
            afterAction();
        });
    };
    const bool remove = what == CURL_POLL_REMOVE;
    // A change from CURL_POLL_IN to CURL_POLL_INOUT keeps the read notifier and adds a write one;
    // CURL_POLL_REMOVE retires both.
    follow(watch->read, QSocketNotifier::Read,
           !remove && (what == CURL_POLL_IN || what == CURL_POLL_INOUT));
    follow(watch->write, QSocketNotifier::Write,
           !remove && (what == CURL_POLL_OUT || what == CURL_POLL_INOUT));
    // The system may reuse the descriptor number for a later socket, which then starts with a
    // fresh entry.
    if (remove)
        m_watches.erase(socket);
}

void InternetTransfer::timerFired()
{
    int running = 0;
    curl_multi_socket_action(multiOf(m_multi), CURL_SOCKET_TIMEOUT, 0, &running);
    afterAction();
}

// States raised inside libcurl's callbacks go out here, where a handler may cancel or start
// the next transfer; then a finished transfer reports its end.
void InternetTransfer::afterAction()
{
    // A handler may delete this object, cancel or start anew, so both pointer and serial are
    // checked after an emit before work goes on.
    QPointer<InternetTransfer> alive(this);
    const quint64 serial = m_serial;
    while (!m_pending.isEmpty() && serial == m_serial) {
        const int state = m_pending.takeFirst();
        emit StateChanged(state);
        if (!alive)
            return;
    }
    if (serial != m_serial || !m_easy)
        return;
    reportConnected();
    if (!alive || serial != m_serial)
        return;
    // Several blocks received in one round give one signal, with the total so far.
    if (m_received.size() != m_reported) {
        m_reported = m_received.size();
        emit dataArrived(m_reported);
    }
    if (!alive || serial != m_serial)
        return;
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multiOf(m_multi), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
            // The result is passed by value, because the message becomes invalid when finish()
            // removes the handle.
            finish(int(message->data.result));
            return;
        }
    }
}

void InternetTransfer::reportConnected()
{
    if (m_connected)
        return;
    // libcurl notes the time at which the connection stood; nothing before.
    curl_off_t connectedAfter = 0;
    curl_easy_getinfo(easyOf(m_easy), CURLINFO_CONNECT_TIME_T, &connectedAfter);
    if (connectedAfter <= 0)
        return;
    m_connected = true;
    emit StateChanged(icConnected);
}

void InternetTransfer::finish(int result)
{
    long status = 0;
    // Both statuses must be read before releaseEasy() frees the handle.
    curl_easy_getinfo(easyOf(m_easy), CURLINFO_RESPONSE_CODE, &status);
    m_httpStatus = status;
    long proxyStatus = 0;
    curl_easy_getinfo(easyOf(m_easy), CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    m_proxyStatus = proxyStatus;
    if (result != CURLE_OK) {
        m_code = result;
        const QString detail = QString::fromUtf8(m_errorBuffer.constData());
        m_info =
            detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(result))) : detail;
    }
    // Released before the last state goes out, so a handler can start the next transfer at once.
    // Nothing is read from the object after the emit.
    releaseEasy();
    emit StateChanged(result == CURLE_OK ? icResponseCompleted : icError);
}

QString InternetTransfer::failureText() const
{
    // libcurl counts a 404 as a completed transfer, so the HTTP status is judged here; a completed
    // FTP transfer gives an empty text.
    if (m_code == CURLE_OK)
        return !m_http || m_httpStatus == 200
                   ? QString()
                   : QStringLiteral("HTTP %1 from the list server").arg(m_httpStatus);
    // Comes before the switch, so a CONNECT answered with 407 is told as the proxy's refusal
    // whatever code libcurl gave.
    if (m_useProxy && (m_code == CURLE_PROXY || m_proxyStatus >= 300))
        return QStringLiteral("The proxy refused the connection");
    switch (m_code) {
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("The list server did not answer within %1 s").arg(IdleTimeoutSeconds);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Wrong user name or password");
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Could not connect to the list server");
    default:
        return QStringLiteral("The transfer with the list server failed: ") + m_info;
    }
}
