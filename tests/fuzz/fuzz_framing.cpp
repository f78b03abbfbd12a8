// Message framing and the five handlers on a negotiated incoming connection: any bytes, in
// pieces of any size. The buffer never holds more than one message that is still arriving.

#include "fuzzinput.h"
#include "routerfixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzInput::ensureApplication();
    RouterFixture f;
    const int index = f.pool->GetNewSocket();
    cSocket *socket = f.pool->Sockets(index);
    socket->mvarSockIndex = qint16(index);
    socket->setSocketType(cSocket::KindIncoming);
    socket->mvarListKey = QStringLiteral("127.0.0.9:6346");
    f.manager.AddIncomingConnection(socket->mvarListKey, index, cConnection::TypeIncoming);
    socket->mvarNegotiated = true;
    f.pool->AddConnectedSocket(index);

    FuzzInput::inPieces(
        FuzzInput::afterFirst(data, size), qsizetype(data[0]) + 1, [&](const QByteArray &piece) {
            socket->NewSocketData(piece);
            if (f.pool->Sockets(index) != socket || !socket->mvarNegotiated)
                return false;
            FuzzInput::require(socket->BufferSize() < cMSG::HeaderLength + cMSG::MaximumPayload,
                               "framing keeps at most one arriving message");
            return true;
        });
    return 0;
}
