#pragma once

#include "socketcontrol.h"

// A socket control whose writes the test holds back: while it holds, sent bytes stay in the
// control, count as not yet written, and leave only as the test releases them.
class HeldSocketControl : public SocketControl
{
public:
    using SocketControl::SocketControl;

    void hold() { m_holding = true; }
    // Hands the first count held bytes on to the connection.
    void release(qint64 count);
    qint64 held() const { return m_held.size(); }

    bool sendData(const QByteArray &data) override;
    qint64 bytesToWrite() const override;
    qint64 bytesWrittenTotal() const override;

private:
    bool m_holding = false;
    QByteArray m_held;
    qint64 m_released = 0;
};
