#pragma once

class cSocket;

// Takes the whole messages off the front of a negotiated messaging socket's buffer
// (cSocket::buffer, cSocket::consumeBuffer). The socket never runs two of these at once.
class MessageReceiver
{
public:
    virtual ~MessageReceiver() = default;
    virtual void MessageHandler(cSocket &socket) = 0;
};
