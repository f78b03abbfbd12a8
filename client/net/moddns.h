#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QHostInfo;
class frmSockets;

// Name resolution: the blocking forward lookup that checks a forced own address, and the
// reverse lookups of peers, whose answers go to the socket record that asked (its TagForDNS).
class modDNS : public QObject
{
    Q_OBJECT

public:
    static inline const QString NoAddress = QStringLiteral("255.255.255.255");

    explicit modDNS(frmSockets &pool);
    ~modDNS() override;

    // The dotted IPv4 address of a dotted address or host name; NoAddress when none is found.
    // Blocks until the lookup ends.
    static QString ResolveToIP(const QString &text);

    // Answers reach the sockets only between these two.
    void StartDNSHandler() { m_delivering = true; }
    void StopDNSHandler() { m_delivering = false; }
    bool delivering() const { return m_delivering; }

    // Starts the reverse lookup of a dotted IPv4 address; the id of the lookup, or 0 when the
    // text is no address.
    int lookupAddress(const QString &address);
    // The socket that asked is gone: its answer is not wanted any more.
    void abortLookup(int id);
    // Hands a name to the socket whose TagForDNS is the id; nobody holds it: dropped.
    void LookupDone(int id, const QString &name);

private slots:
    void lookedUp(const QHostInfo &info);

private:
    frmSockets &m_pool;
    bool m_delivering = false;
    QSet<int> m_pending;
};
