#pragma once

#include "messagereceiver.h"

#include <QtGlobal>

class NodeLog;
class frmSockets;

// The node's message handling until it routes: cuts whole messages off a socket's buffer,
// counts them (a ping also as the socket's ping in, which keeps an incoming connection open)
// and logs each. A message longer than any the network carries closes the connection.
class NodeMessages : public MessageReceiver
{
public:
    static constexpr qsizetype MaximumPayload = 67075;

    NodeMessages(frmSockets &pool, NodeLog &log) : m_pool(pool), m_log(log) {}
    void MessageHandler(cSocket &socket) override;

private:
    frmSockets &m_pool;
    NodeLog &m_log;
};
