#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <utility>

class QSocketNotifier;
class QTimer;

// One FTP or HTTP transfer at a time over libcurl's multi interface, driven by the Qt event
// loop: libcurl's sockets are watched by socket notifiers and its time-outs by a timer, so
// nothing blocks. Its progress comes as the transfer states the list server steps wait on.
// Only ftp and http are spoken, redirects are never followed, and the login goes to libcurl
// as user and password options, never into a URL.
class InternetTransfer : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        icResolving = 1,
        icConnecting = 3,
        icConnected = 4,         // to the server, or to the proxy when one is used
        icReceivingResponse = 7, // the first byte went or came
        icError = 11,
        icResponseCompleted = 12
    };

    static constexpr int ConnectTimeoutSeconds = 15;
    static constexpr int IdleTimeoutSeconds = 15;

    explicit InternetTransfer(QObject *parent = nullptr);
    ~InternetTransfer() override;

    void setLogin(const QString &user, const QString &password);
    // `proxy` is "address:port"; FTP goes through a CONNECT tunnel of the same proxy. Without
    // one, libcurl's own environment proxies apply.
    void setProxy(bool use, const QString &proxy);

    // Starts a download, received into memory; more than `limit` bytes fail the transfer.
    // False when the transfer cannot start (another runs, or the address is not ftp or http).
    bool get(const QUrl &url, qint64 limit);
    bool put(const QUrl &url, const QByteArray &data);
    // Ends the running transfer without a state.
    void Cancel();

    bool StillExecuting() const { return m_easy != nullptr; }
    // The cause of the last failure in the user's words; an HTTP status other than 200 counts
    // as a failure here.
    QString failureText() const;
    // The last response's status: the HTTP status, or the FTP reply code; 0 for none.
    long httpStatus() const { return m_httpStatus; }
    bool exceededLimit() const { return m_exceeded; }
    // What the last download received; the transfer keeps none of it. What goes into a file
    // from here goes through the save routine, which checks every byte.
    QByteArray takeReceived() { return std::exchange(m_received, {}); }

signals:
    void StateChanged(int state);
    void dataArrived(qint64 total);

private:
    struct Watch;

    bool start(const QUrl &url);
    void socketReady(int socket, int action);
    void timerFired();
    void afterAction();
    // Tells once that the connection stands.
    void reportConnected();
    void finish(int result);
    void releaseEasy();
    void queueState(int state);

    // libcurl's callbacks, with its own types.
    friend struct CurlCallbacks;

    void *m_multi = nullptr;
    void *m_easy = nullptr;
    QTimer *m_timer;
    std::map<int, std::unique_ptr<Watch>> m_watches;

    QString m_user;
    QString m_password;
    bool m_useProxy = false;
    QString m_proxy;

    bool m_download = false;
    qint64 m_limit = 0;
    QByteArray m_upload;
    qint64 m_uploaded = 0;
    QByteArray m_received;
    qint64 m_reported = 0;
    bool m_exceeded = false;
    bool m_connecting = false;
    bool m_connected = false;
    bool m_firstByte = false;
    // libcurl's code and message of the last failure.
    int m_code = 0;
    QString m_info;
    long m_httpStatus = 0;
    long m_proxyStatus = 0; // the proxy's answer to CONNECT
    bool m_http = false;
    QList<int> m_pending;
    QByteArray m_errorBuffer;
    // Counts transfers, so that states of a cancelled one are dropped.
    quint64 m_serial = 0;
};
