/*
 * Splits a socket's byte stream into messages by the length in each header, handling as many as
 * are complete per call.
 */
#include "nodemessages.h"

#include "cmsg.h"
#include "csocket.h"
#include "frmsockets.h"
#include "nodelog.h"

#include <QtEndian>

void NodeMessages::MessageHandler(cSocket &socket)
{
    qsizetype offset = 0;
    const QByteArray &buffer = socket.buffer();
    while (buffer.size() - offset >= cMSG::HeaderLength) {
        const quint32 payload = qFromLittleEndian<quint32>(buffer.constData() + offset + 19);
        // Checked before waiting for the body, so an oversized length closes the connection at
        // once instead of letting the buffer grow towards it.
        if (payload > MaximumPayload) {
            m_log.message("drop", socket.mvarSockIndex, buffer.mid(offset, cMSG::HeaderLength));
            m_pool.KillThisSocket(socket.mvarSockIndex, frmSockets::ReasonRefused);
            return;
        }
        const qsizetype length = cMSG::HeaderLength + qsizetype(payload);
        if (buffer.size() - offset < length)
            break;
        const QByteArray message = buffer.mid(offset, length);
        offset += length;
        ++socket.mvarMessagesIn;
        if (message.at(16) == 0x00)
            ++socket.mvarPingIn;
        m_log.message("recv", socket.mvarSockIndex, message);
    }
    // An unfinished tail stays for the next call: with 50 bytes holding a 23-byte ping and the
    // start of a longer message, 23 are consumed and 27 kept.
    socket.consumeBuffer(offset);
}
