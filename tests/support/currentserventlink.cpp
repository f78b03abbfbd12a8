/*
 * Plays the remote end of a link over a ScriptedPeer. open runs the handshake and sends the first
 * ping; from then on arriving data restarts the silence timer and new pings are answered. Until
 * m_handshakeSize is set, arriving data is not read as messages.
 */
#include "currentserventlink.h"

#include "currentservent.h"
#include "timescale.h"
#include "wiremessages.h"

CurrentServentLink::CurrentServentLink(const QHostAddress &local, const QHostAddress &node,
                                       quint16 port)
    : m_peer(local, node, port), m_local(local)
{
    m_silence.setSingleShot(true);
    m_silence.setInterval(int(TimeScale::ms(SilenceLimitMs)));
    connect(&m_silence, &QTimer::timeout, this, &CurrentServentLink::closeSilentLink);
    connect(&m_peer, &ScriptedPeer::dataReceived, this, &CurrentServentLink::takeMessages);
}

bool CurrentServentLink::open(int timeoutMs)
{
    const QByteArray answer = CurrentServent::finalBlock();
    if (!m_peer.waitConnected(timeoutMs))
        return false;
    m_peer.send(CurrentServent::connectBlock());
    if (!m_peer.waitFor(answer, timeoutMs) || !m_peer.received().startsWith(answer))
        return false;
    // From here on messages can be cut from the received bytes, starting behind the node's answer.
    m_handshakeSize = answer.size();
    const QByteArray guid = WireMessages::newGuid();
    m_peer.send(CurrentServent::finalBlock() + CurrentServent::ping(guid));
    m_silence.start();
    // Messages that came together with the answer were signalled while the size was still -1, so
    // they are taken up now.
    takeMessages();
    // 17 bytes cover the GUID and the function byte, so the pong matches whatever its TTL, hops
    // and length.
    return m_peer.waitFor(WireMessages::header(guid, WireMessages::Pong, 0, 0, 0).left(17),
                          timeoutMs);
}

QList<QByteArray> CurrentServentLink::messages() const
{
    if (m_handshakeSize < 0)
        return {};
    return WireMessages::cut(m_peer.received().mid(m_handshakeSize));
}

void CurrentServentLink::takeMessages()
{
    if (m_handshakeSize < 0 || m_closedForSilence)
        return;
    m_silence.start();
    const QList<QByteArray> arrived = messages();
    // The whole stream is cut anew each time; m_answered skips the messages already handled.
    for (qsizetype i = m_answered; i < arrived.size(); ++i) {
        const QByteArray &message = arrived.at(i);
        if (WireMessages::functionOf(message) == WireMessages::Ping)
            m_peer.send(
                CurrentServent::pong(message.left(16), 1, 0, 6346, m_local.toString(), 0, 0));
    }
    m_answered = arrived.size();
}

void CurrentServentLink::closeSilentLink()
{
    if (m_peer.isClosed())
        return;
    m_closedForSilence = true;
    m_peer.send(CurrentServent::bye(WireMessages::newGuid(), ByeCode, "No reply to alive pings"));
    m_peer.closeConnection();
}
