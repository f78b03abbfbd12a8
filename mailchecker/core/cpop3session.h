#pragma once

#include "mailbox.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class QTcpSocket;
class cLanguageTexts;
class cReceiveLog;

// One POP3 session per mailbox and check cycle: counts the new messages by STAT, LAST and
// UIDL and fetches the headers of the new ones with TOP; never reads a body, never deletes.
// The mailbox record's State is the state of the dialogue. Every end, good or bad, is
// reported by ended(); the owner then moves on to the next mailbox.
class cPop3Session : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 FirstLocalPort = 24000;
    static constexpr int MaxPortTries = 100;
    // Bounds that keep a faulty or hostile server from holding memory or the cycle.
    static constexpr qsizetype MaxLineBytes = 64 * 1024;
    static constexpr qsizetype MaxListingBytes = 8 * 1024 * 1024;
    static constexpr qsizetype MaxHeaderBytes = 1024 * 1024;
    static constexpr int SilenceMs = 15000; // also the connect time-out
    static constexpr int WholeReplyMs = 120000;
    static constexpr int QuitWaitMs = 1000;

    cPop3Session(const cLanguageTexts &texts, cReceiveLog &log, QObject *parent = nullptr);
    ~cPop3Session() override;

    // Starts a session for `box` from local port 24000 (ConnectMailbox).
    void start(Mailbox &box);
    // Drops an open session without a report (a new check cycle begins).
    void abandon();

    bool isActive() const { return m_box != nullptr; }
    quint16 LocalPort() const { return m_localPort; }

    // Makes the socket of each connection attempt, parented to the session; a plain
    // QTcpSocket unless set. Lets the dialogue run over a socket that needs no network.
    using SocketFactory = std::function<QTcpSocket *(QObject *parent)>;
    void setSocketFactory(SocketFactory factory) { m_socketFactory = std::move(factory); }

signals:
    // failure: the session ended in state 0 with its StatusText set.
    void ended(bool failure);

private:
    void ConnectMailbox();
    void onConnected();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error, const QString &description);
    // A failure of the local end before the connection stood: tried from the next port.
    bool failedLocally(QAbstractSocket::SocketError error) const;
    // A close by the server before its greeting, from a port an earlier connection went out
    // from: the server may still hold that connection, so the next port is tried once.
    bool closedOnReusedPort(QAbstractSocket::SocketError error) const;
    // For an error that Qt reports without a text.
    QString unnamedErrorText() const;
    void Timeout();
    void TimerQuit();

    bool takeLine(QByteArray &line);
    void handleLine(const QByteArray &line);
    bool startsMultiLine(const QByteArray &line) const;
    void handleReply(const QByteArray &line);
    void collectListing(const QByteArray &line);
    void collectHeader(const QByteArray &line);
    bool countStep(const QString &reply);
    void uidlStep();
    void headerStep();
    void sendTop();

    void send(const QByteArray &command, const QString &logged);
    void sendQuit();
    void log(const QString &text) const;
    void fail(const QString &statusText, bool logText);
    void failWithText(int n);
    void finish(bool failure);
    void dropSocket();
    void stopTimers();

    const cLanguageTexts &m_texts;
    cReceiveLog &m_log;
    SocketFactory m_socketFactory;
    Mailbox *m_box = nullptr;
    QTcpSocket *m_socket = nullptr;
    quint16 m_localPort = FirstLocalPort;
    int m_portTries = 0;
    QSet<quint16> m_usedPorts; // every local port a connection went out from
    bool m_portReused = false; // the open connection's port had carried an earlier one
    bool m_closeRetried = false;

    QByteArray m_pending; // received bytes not yet cut into lines
    QByteArray m_reply;   // the multi-line reply collected so far (for the log)
    bool m_inMultiLine = false;
    bool m_listingDone = false; // the UIDL lines after the newest message are not read
    qint16 m_listNewCount = 0;
    std::optional<QString> m_listNewestUID;
    QByteArray m_header; // the header lines of the TOP reply in flight
    qint16 m_TopNumber = 0;

    QTimer m_silence;
    QTimer m_wholeReply;
    QTimer m_quitTimer;
};
