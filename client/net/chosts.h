#pragma once

#include "chost.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

// The host cache: the hosts that pongs announced, oldest first. Connections are made from its
// newest hosts; while it is empty it rotates through the bootstrap hosts the user configured.
// It answers helper connections with pongs of its hosts and survives a restart in hosts.txt
// in the program folder.
class cHosts
{
public:
    // What the cache needs of the socket pool and the connection manager. A part left unset
    // does nothing: nothing is sent, no live connection is saved.
    struct Links
    {
        // Sends bytes on a pool socket at once; false when the socket cannot take them.
        std::function<bool(int socketIndex, const QByteArray &bytes)> send;
        // Counts own pongs sent on a socket, in the socket's counters and the statistics.
        std::function<void(int socketIndex, int messages, qint64 bytes)> countOwnPongs;
        // The keys of the connections that hold an outgoing messaging socket right now (or
        // held one until the program began to close).
        std::function<QStringList()> outgoingKeys;
    };

    // A cache over its cap loses this many of its oldest hosts at once.
    static constexpr int TrimCount = 100;
    // RefreshList keeps this many of the newest hosts.
    static constexpr int RefreshKeeps = 100;
    // A helper connection gets the null pong and at most this many pongs of cached hosts.
    static constexpr int PongsPerHelper = 10;
    // hosts.txt holds at most this many cached hosts; the live outgoing connections follow,
    // each key once.
    static constexpr int SavedCacheHosts = 100;

    void setLinks(Links links) { m_links = std::move(links); }
    // The "name:port" rows handed out in turn while the cache is empty; none by default, so
    // that nothing is contacted that the user did not name.
    void setBootstrapHosts(const QStringList &hosts);

    void ClearAll();
    // The newest host, taken out of the cache; a bootstrap row when the cache is empty; an
    // empty text when it is empty and no bootstrap host is set.
    QString getHost();
    // Answers a ping on a helper connection: the null pong, then pongs of the newest cached
    // hosts that can be handed on.
    void Send10GoodPongs(int socketIndex, const QByteArray &pingId);
    void RefreshList();
    qint32 getCount() const { return qint32(m_hosts.size()); }
    // False when the key is present already (letter case does not count). The address and
    // port are kept in plain decimal, leading zeros dropped; a key that cannot be dialled is
    // kept too, and passed over (with its reason) where hosts are handed on.
    bool AddHostToCatcher(const QString &key, qint32 files, qint32 kb);
    void LoadHostsFromLastSession();
    // False when hosts.txt could not be written whole, or could not be read at the load; the old
    // file then stays.
    bool SaveHostsforNextSession() const;

    // Totals over the cached hosts.
    qint32 HostCacheCount() const { return getCount(); }
    double HostCacheFiles() const { return m_files; }
    double HostCacheMB() const { return m_megabytes; }

private:
    struct Endpoint
    {
        std::array<quint8, 4> octets{};
        quint16 port = 0;
    };
    // The address and port of a key that can be handed on to others: a routable dotted
    // address and a port from 1 to 65535.
    static std::optional<Endpoint> routableEndpoint(const QString &key);
    static std::optional<QByteArray> hostPong(const cHost &host, const QByteArray &pingId);
    static double megabytes(qint32 kb);
    // hosts.txt in the program folder; empty while there is no program folder.
    static QString hostsFilePath();

    QString getDefaultHost();
    void removeOldest();
    void forget(const cHost &host);

    std::deque<cHost> m_hosts; // oldest first
    QSet<QString> m_keys;      // case-folded keys of m_hosts
    double m_files = 0.0;
    double m_megabytes = 0.0;
    QStringList m_bootstrapHosts;
    int m_rotation = 0; // the last bootstrap row handed out, 1-based
    Links m_links;
    bool m_fileUnread = false; // hosts.txt exists but could not be read at the load
};
