/*
 * Reads and writes the counters and bandwidth figures of a connection record behind one range
 * check, so a stray index cannot reach outside the arrays.
 */
#include "cconnection.h"

#include "modglobalthings.h"

namespace {

bool inRange(int index, int size)
{
    return index >= 0 && index < size;
}

} // namespace

qint32 cConnection::getMessage(int messageType) const
{
    return inRange(messageType, MessageCounters) ? m_messages[messageType] : 0;
}

void cConnection::setMessage(int messageType, qint32 newValue)
{
    if (inRange(messageType, MessageCounters))
        m_messages[messageType] = newValue;
}

float cConnection::getBW(int bwType) const
{
    return inRange(bwType, BandwidthFigures) ? m_bandwidth[bwType] : 0.0f;
}

void cConnection::setBW(int bwType, float newValue)
{
    if (inRange(bwType, BandwidthFigures))
        m_bandwidth[bwType] = newValue;
}

QString cConnection::getBWString(int bwType) const
{
    // The empty text stands for a bad index; a valid figure of zero still goes through
    // FormatSpeed.
    return inRange(bwType, BandwidthFigures) ? modGlobalThings::FormatSpeed(m_bandwidth[bwType])
                                             : QString();
}
