#pragma once

#include "ctimer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <optional>

// The news and version check: asks the update host of the settings ("host" or "host:port",
// port 80 by default) for /update.txt over HTTP/1.0, reads the reply whole, shows the news
// it carries and, when it announces a newer version than ours, says so and offers the
// download page of the maker's web site. Nothing it receives is run or opened: the only
// address it opens is made from the web site setting. A fetch that makes no progress (no
// connection, no bytes) for IdleTimeoutMs ends as a failure, so a server that hangs cannot
// leave "Fetching News" shown for ever.
class NewsCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaximumReplyBytes = 64 * 1024;
    static constexpr quint16 DefaultPort = 80;
    static constexpr qint32 IdleTimeoutMs = 15000;

    explicit NewsCheck(QObject *parent = nullptr);
    ~NewsCheck() override;

    // Where the maker's web site is; empty: there is none and nothing is offered.
    void setWebSite(std::function<QString()> webSite) { m_webSite = std::move(webSite); }

    // True when an update host is set.
    static bool hostSet();
    // Starts a fetch, dropping one still running. Without an update host it only says so.
    void cmdNews_Click();

    // What the news box shows: the news, or the state of the fetch.
    QString txtNews() const { return m_text; }
    bool isFetching() const { return m_socket != nullptr; }

    // A version text "major.minor.revision" (one to three numbers, the missing ones 0) as
    // one comparable number; nullopt when it is not one.
    static std::optional<quint64> versionNumber(const QString &text);

    // Reads the whole reply of the update host, as the fetch does once the server has closed:
    // shows its news and, when it announces a newer version, says so and asks.
    void judge(const QByteArray &reply);

signals:
    void newsChanged(const QString &text);
    // The fetch ended, whatever its outcome.
    void finished();

private:
    void setText(const QString &text);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError();
    void onIdle();
    void restartIdle();
    // Ends the fetch showing the text.
    void fail(const QString &text);
    void closeSocket();
    QString webSite() const { return m_webSite ? m_webSite() : QString(); }

    QPointer<QTcpSocket> m_socket;
    QByteArray m_reply;
    QString m_text;
    // Restarted by the connection and by every arrival.
    cTimer m_idle;
    std::function<QString()> m_webSite;
};
