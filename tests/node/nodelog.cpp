#include "nodelog.h"

#include "basicconnections.h"
#include "cmsg.h"
#include "frmsockets.h"

#include <QtEndian>

namespace {

QString statusName(int status)
{
    switch (status) {
    case ConnectionReceiver::StatusConnected:
        return QStringLiteral("connected");
    case ConnectionReceiver::StatusHandshaking:
        return QStringLiteral("handshaking");
    case ConnectionReceiver::StatusConnecting:
        return QStringLiteral("connecting");
    default:
        return QStringLiteral("status %1").arg(status);
    }
}

QString kindName(quint8 function)
{
    switch (function) {
    case 0x00:
        return QStringLiteral("ping");
    case 0x01:
        return QStringLiteral("pong");
    case 0x40:
        return QStringLiteral("push");
    case 0x80:
        return QStringLiteral("query");
    case 0x81:
        return QStringLiteral("queryhit");
    default:
        return QStringLiteral("0x%1").arg(function, 2, 16, QLatin1Char('0'));
    }
}

} // namespace

NodeLog::NodeLog(frmSockets &pool, BasicConnections &connections, QObject *parent)
    : QObject(parent), m_out(stdout)
{
    connect(&pool, &frmSockets::portLabelChanged, this,
            [this](const QString &text) { line(text); });
    connect(&pool, &frmSockets::connectionAccepted, this,
            [this](int index, const QString &address) {
                line(QStringLiteral("accepted socket %1 from %2").arg(index).arg(address));
            });
    connect(&pool, &frmSockets::connectionRejected, this,
            [this](const QString &address, const QString &why) {
                line(QStringLiteral("rejected %1 %2").arg(address, why));
            });
    connect(&pool, &frmSockets::messageSent, this,
            [this](int index, const QByteArray &bytes) { message("sent", index, bytes); });
    connect(&connections, &BasicConnections::statusChanged, this,
            [this](const QString &key, int index, int status) {
                line(QStringLiteral("connection %1 socket %2 %3")
                         .arg(key)
                         .arg(index)
                         .arg(statusName(status)));
            });
    connect(
        &connections, &BasicConnections::connectionClosed, this,
        [this](const QString &key, int index, int reason) {
            line(QStringLiteral("closed %1 socket %2 reason %3").arg(key).arg(index).arg(reason));
        });
    connect(&connections, &BasicConnections::hostNameResolved, this,
            [this](const QString &key, const QString &name) {
                line(QStringLiteral("resolved %1 %2").arg(key, name));
            });
}

void NodeLog::line(const QString &text)
{
    m_out << text << Qt::endl;
}

void NodeLog::message(const char *direction, int socketIndex, const QByteArray &message)
{
    if (message.size() < cMSG::HeaderLength)
        return;
    const auto header = reinterpret_cast<const uchar *>(message.constData());
    line(QStringLiteral("%1 %2 socket %3 ttl %4 hops %5 length %6")
             .arg(QLatin1String(direction), kindName(header[16]))
             .arg(socketIndex)
             .arg(header[17])
             .arg(header[18])
             .arg(qFromLittleEndian<quint32>(header + 19)));
}
