/*
 * Queues outgoing bytes while holding and passes them to SocketControl on release; without a hold
 * the calls go straight through.
 */
#include "heldsocketcontrol.h"

void HeldSocketControl::release(qint64 count)
{
    const QByteArray out = m_held.left(count);
    m_held.remove(0, out.size());
    // Counts the bytes really taken, which are fewer than count when less is held.
    m_released += out.size();
    SocketControl::sendData(out);
}

bool HeldSocketControl::sendData(const QByteArray &data)
{
    if (!m_holding)
        return SocketControl::sendData(data);
    if (state() != 2)
        return false;
    m_held.append(data);
    return true;
}

qint64 HeldSocketControl::bytesToWrite() const
{
    return m_holding ? m_held.size() : SocketControl::bytesToWrite();
}

qint64 HeldSocketControl::bytesWrittenTotal() const
{
    return m_holding ? m_released : SocketControl::bytesWrittenTotal();
}
