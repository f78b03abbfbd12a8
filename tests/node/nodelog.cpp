/*
 * Turns the signals of the socket pool, connection manager, router, library and upload manager
 * into lines of text on standard output. The constructor subscribes to the connection events,
 * while showMessages(), watchLibrary() and watchUploads() add their subscriptions when called. The
 * slots format their arguments and end in line(), which writes and flushes; message events first
 * go through message(), which reads the fields out of the raw header. The last search verdict is
 * the one piece of state that holds a line back.
 */
#include "nodelog.h"

#include "cconnectionmanager.h"
#include "clibrary.h"
#include "cmsg.h"
#include "csocket.h"
#include "cuploadmanager.h"
#include "frmsockets.h"
#include "messagerouter.h"

#include <QtEndian>

namespace {

// A status without a case here still gives a readable line: the number itself is printed, after
// the word "status".
QString statusName(int status)
{
    switch (status) {
    case cConnection::StatusConnected:
        return QStringLiteral("connected");
    case cConnection::StatusHandshaking:
        return QStringLiteral("handshaking");
    case cConnection::StatusConnecting:
        return QStringLiteral("connecting");
    case cConnection::StatusClosed:
        return QStringLiteral("closed");
    case cConnection::StatusRefused:
        return QStringLiteral("refused");
    case cConnection::StatusTimedOut:
        return QStringLiteral("timed out");
    default:
        return QStringLiteral("status %1").arg(status);
    }
}

// A function byte without a name is printed as two hex digits padded with zero, so an unnamed 5
// would read 0x05.
QString kindName(quint8 function)
{
    switch (function) {
    case cMSG::Ping:
        return QStringLiteral("ping");
    case cMSG::Pong:
        return QStringLiteral("pong");
    case cMSG::Bye:
        return QStringLiteral("bye");
    case cMSG::Push:
        return QStringLiteral("push");
    case cMSG::Query:
        return QStringLiteral("query");
    case cMSG::QueryHit:
        return QStringLiteral("queryhit");
    default:
        return QStringLiteral("0x%1").arg(function, 2, 16, QLatin1Char('0'));
    }
}

} // namespace

// Each connection has this object as its context, so Qt drops them all when the log is destroyed.
// The push slot also keeps a reference to the pool, which therefore has to outlive the router's
// signals.
NodeLog::NodeLog(frmSockets &pool, cConnectionManager &connections, MessageRouter &router,
                 QObject *parent)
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
    connect(&router, &MessageRouter::pushRefused, this,
            [this, &pool](int index, const QString &address, quint16 port, const QString &why) {
                // The signal carries the address the push names, not the peer that sent it; the
                // peer is looked up by socket index. The lookup can give null, and then the "from"
                // field stays empty while the index is still printed.
                const cSocket *socket = pool.Sockets(index);
                line(QStringLiteral("push refused for %1:%2 from %3 socket %4 reason %5")
                         .arg(address)
                         .arg(port)
                         .arg(socket ? socket->mvarListKey : QString())
                         .arg(index)
                         .arg(why));
            });
    connect(&router, &MessageRouter::byeReceived, this,
            [this](int index, int code, const QString &text) {
                line(
                    QStringLiteral("bye socket %1 code %2 text %3").arg(index).arg(code).arg(text));
            });
    connect(&connections, &cConnectionManager::statusChanged, this,
            [this](const QString &key, int index, int status) {
                line(QStringLiteral("connection %1 socket %2 %3")
                         .arg(key)
                         .arg(index)
                         .arg(statusName(status)));
            });
    connect(
        &connections, &cConnectionManager::connectionClosed, this,
        [this](const QString &key, int index, int reason) {
            line(QStringLiteral("closed %1 socket %2 reason %3").arg(key).arg(index).arg(reason));
        });
    // Shared by two signals of different shape: the connection manager's carries the light's
    // number, the pool's does not, so the slot below supplies LightNetwork. That slot copies this
    // lambda, since the local variable is gone once the constructor returns.
    const auto light = [this](int number, int state, int blinkNumber) {
        line(QStringLiteral("light %1 state %2 blink %3").arg(number).arg(state).arg(blinkNumber));
    };
    connect(&pool, &frmSockets::networkLightChanged, this, [light](int state, int blinkNumber) {
        light(cConnectionManager::LightNetwork, state, blinkNumber);
    });
    connect(&connections, &cConnectionManager::lightChanged, this, light);
    connect(&connections, &cConnectionManager::searchGoodWritten, this, [this](bool good) {
        // An empty optional equals neither true nor false, so the first verdict is printed
        // whichever it is. After that only changes are: false, false, true gives "search not good"
        // and then "search good".
        if (m_searchGood == good)
            return;
        m_searchGood = good;
        line(good ? QStringLiteral("search good") : QStringLiteral("search not good"));
    });
    connect(&connections, &cConnectionManager::hostRefused, this,
            [this](const QString &host, const QString &why) {
                line(QStringLiteral("host refused %1 reason %2").arg(host, why));
            });
    connect(&connections, &cConnectionManager::hostNameResolved, this,
            [this](const QString &key, const QString &name) {
                line(QStringLiteral("resolved %1 %2").arg(key, name));
            });
}

// Call this once: lambda connections are not recognised as duplicates, so a second call would
// print every message twice.
void NodeLog::showMessages(frmSockets &pool, MessageRouter &router)
{
    m_showsMessages = true;
    connect(&pool, &frmSockets::messageSent, this,
            [this](int index, const QByteArray &bytes) { message("sent", index, bytes); });
    connect(&pool, &frmSockets::messageDropped, this,
            [this](int index, const QByteArray &bytes, const QString &reason) {
                message("drop", index, bytes, reason);
            });
    connect(&router, &MessageRouter::messageReceived, this,
            [this](int index, const QByteArray &bytes) { message("recv", index, bytes); });
    // Drops by the router and drops by the pool share the word "drop"; only the reason text can
    // tell them apart.
    connect(&router, &MessageRouter::messageDropped, this,
            [this](int index, const QByteArray &bytes, const QString &reason) {
                message("drop", index, bytes, reason);
            });
}

// Qt::endl flushes as well as ending the line. With a plain newline the text could sit in the
// stream's buffer while a test waits for it on the other end of a pipe.
void NodeLog::line(const QString &text)
{
    m_out << text << Qt::endl;
}

// Reads the header by position: function at byte 16, ttl at 17, hops at 18 and the payload length
// in the four bytes from 19, lowest first, so 2C 01 00 00 prints as 300. The length is the one the
// header states, not one measured, which lets a caller pass the bare header of a message whose
// body never arrived. Anything shorter than a header prints nothing.
void NodeLog::message(const char *direction, int socketIndex, const QByteArray &message,
                      const QString &reason)
{
    if (message.size() < cMSG::HeaderLength)
        return;
    const auto header = reinterpret_cast<const uchar *>(message.constData());
    QString text = QStringLiteral("%1 %2 socket %3 ttl %4 hops %5 length %6")
                       .arg(QLatin1String(direction), kindName(header[16]))
                       .arg(socketIndex)
                       .arg(header[17])
                       .arg(header[18])
                       .arg(qFromLittleEndian<qint32>(header + 19));
    // Without a reason the line ends at the length, as it does for received and sent messages.
    if (!reason.isEmpty())
        text += QStringLiteral(" reason ") + reason;
    line(text);
}

// Of a reply only the size in bytes is printed, not its content.
void NodeLog::watchLibrary(cLibrary &library)
{
    connect(&library, &cLibrary::libraryUpdated, this, [this](int availableFiles) {
        line(QStringLiteral("library scanned %1").arg(availableFiles));
    });
    connect(&library, &cLibrary::replySent, this, [this](int socketIndex, const QByteArray &reply) {
        line(
            QStringLiteral("library reply socket %1 length %2").arg(socketIndex).arg(reply.size()));
    });
    connect(&library, &cLibrary::replyDropped, this, [this](int socketIndex, const QString &why) {
        line(QStringLiteral("library reply dropped socket %1 %2").arg(socketIndex).arg(why));
    });
}

void NodeLog::watchUploads(cUploadManager &uploads)
{
    // The key goes last, so spaces in it cannot shift the state number for whoever parses the
    // line.
    connect(&uploads, &cUploadManager::stateChanged, this, [this](const QString &key, int state) {
        line(QStringLiteral("upload state %1 %2").arg(state).arg(key));
    });
    connect(&uploads, &cUploadManager::logLineWritten, this, [this](const QByteArray &text) {
        line(QStringLiteral("upload log ") + QString::fromUtf8(text));
    });
}
