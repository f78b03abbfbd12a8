#include "moddns.h"

#include "csocket.h"
#include "frmsockets.h"

#include <QHostAddress>
#include <QHostInfo>

namespace {

// The first IPv4 address, an IPv4-mapped one included, in dotted form; NoAddress when none.
QString firstIPv4(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &found : addresses) {
        bool isV4 = false;
        const quint32 v4 = found.toIPv4Address(&isV4);
        if (isV4)
            return QHostAddress(v4).toString();
    }
    return modDNS::NoAddress;
}

} // namespace

modDNS::modDNS(frmSockets &pool) : QObject(&pool), m_pool(pool) {}

modDNS::~modDNS()
{
    for (int id : std::as_const(m_pending))
        QHostInfo::abortHostLookup(id);
}

QString modDNS::ResolveToIP(const QString &text)
{
    // An address is its own answer: given to the resolver it would only become a reverse
    // lookup.
    QHostAddress address;
    if (address.setAddress(text))
        return firstIPv4({address});
    if (text.trimmed().isEmpty())
        return NoAddress;
    return firstIPv4(QHostInfo::fromName(text).addresses());
}

int modDNS::lookupAddress(const QString &address)
{
    QHostAddress parsed;
    if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol ||
        parsed.toIPv4Address() == 0xFFFFFFFFu)
        return 0;
    // The slot by name: Qt 6.4 never frees the callable of the other form when its lookup is
    // aborted or outlives the receiver.
    const int id = QHostInfo::lookupHost(parsed.toString(), this, SLOT(lookedUp(QHostInfo)));
    m_pending.insert(id);
    return id;
}

void modDNS::abortLookup(int id)
{
    if (m_pending.remove(id))
        QHostInfo::abortHostLookup(id);
}

void modDNS::lookedUp(const QHostInfo &info)
{
    if (!m_pending.remove(info.lookupId()))
        return;
    // A failed reverse lookup answers with the address itself: nothing learnt.
    if (info.error() != QHostInfo::NoError || info.hostName().isEmpty() ||
        QHostAddress(info.hostName()).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
        return;
    LookupDone(info.lookupId(), info.hostName());
}

void modDNS::LookupDone(int id, const QString &name)
{
    if (!m_delivering || id == 0)
        return;
    const int bound = m_pool.SocketUpperBound();
    for (int i = 0; i <= bound; ++i) {
        cSocket *socket = m_pool.Sockets(i);
        if (socket && socket->TagForDNS == id) {
            socket->TagForDNS = 0;
            socket->UpdateDNS(name);
            return;
        }
    }
}
