#pragma once

#include "scriptedpeer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

// A current servent's side of a link to the node: it connects with the bare 0.6 handshake,
// pings once, answers every ping with a pong and, as such servents do, says goodbye and
// closes a link on which it has heard nothing for 30 s. That time runs through TimeScale, so
// a test that scales the node's time scales the peer's alike.
class CurrentServentLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int SilenceLimitMs = 30000;
    static constexpr quint16 ByeCode = 406;

    CurrentServentLink(const QHostAddress &local, const QHostAddress &node, quint16 port);

    // Connects and handshakes; true once the node answered the first ping.
    bool open(int timeoutMs = ScriptedPeer::DefaultTimeoutMs);
    // The node's messages on the link so far.
    QList<QByteArray> messages() const;
    bool closedForSilence() const { return m_closedForSilence; }
    ScriptedPeer &peer() { return m_peer; }

private:
    void takeMessages();
    void closeSilentLink();

    ScriptedPeer m_peer;
    QHostAddress m_local;
    QTimer m_silence;
    qsizetype m_handshakeSize = -1;
    qsizetype m_answered = 0;
    bool m_closedForSilence = false;
};
