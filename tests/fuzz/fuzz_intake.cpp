// Stream intake with every receiver wired: the first byte chooses the stream (a new incoming
// one, an outgoing connection waiting for its OK, an upload connection, a download waiting
// for its reply head) and the piece size; the rest arrives in pieces. Checked after each
// piece: no stream holds more than its cap and one piece, a new incoming stream whose bytes
// already end a request or a push answer has been classified (a 0.6 peer's final block after
// our answer is no new stream), and a 0.6 connect whose version is no number is refused.

#include "fuzzinput.h"
#include "poolfixture.h"

#include <cmath>

namespace {

// Refuses every reply head but a success, and leaves the stream open as it does so.
struct PickyDownloads : RecordedDownloads
{
    using RecordedDownloads::RecordedDownloads;
    bool HandleDownloadResponse(const QByteArray &header, const QString &) override
    {
        return header.startsWith("HTTP/1.1 200") || header.startsWith("HTTP/1.0 200");
    }
};

constexpr qsizetype StreamCap = 5000;

bool versionIsNoNumber(const QByteArray &stream)
{
    if (!stream.startsWith("GNUTELLA CONNECT/") || !stream.left(1024).contains("\r\n\r\n"))
        return false;
    bool isNumber = false;
    const double version = stream.mid(17, 3).toDouble(&isNumber);
    return isNumber && !std::isfinite(version);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzInput::ensureApplication();
    PoolFixture f;
    f.downloads = std::make_unique<PickyDownloads>(*f.pool);
    f.pool->setDownloadReceiver(f.downloads.get());
    const int index = f.pool->GetNewSocket();
    cSocket *socket = f.pool->Sockets(index);
    socket->mvarSockIndex = qint16(index);
    const int kind = data[0] & 3;
    socket->setSocketType(kind == 0   ? cSocket::KindIncoming
                          : kind == 1 ? cSocket::KindOutgoing
                          : kind == 2 ? cSocket::KindUpload
                                      : cSocket::KindDownload);
    if (kind != 0)
        socket->mvarListKey = QStringLiteral("127.0.0.9:6346");
    const QByteArray stream = FuzzInput::afterFirst(data, size);
    QByteArray delivered;
    bool released = false;

    FuzzInput::inPieces(stream, qsizetype(data[0] >> 2) * 4 + 1, [&](const QByteArray &piece) {
        delivered += piece;
        socket->NewSocketData(piece);
        if (f.pool->Sockets(index) != socket) {
            released = true;
            return false;
        }
        if (socket->mvarNegotiated)
            return socket->mvarSocketType != cSocket::KindDownload;
        FuzzInput::require(socket->BufferSize() <= StreamCap + piece.size(),
                           "a waiting stream holds at most its cap and one piece");
        if (socket->mvarSocketType == cSocket::KindIncoming && !socket->awaitingHandshakeReply()) {
            // A push answer ends with a blank line of line feeds, anything else with CR LF.
            const QByteArray &buffer = socket->buffer();
            const bool ended = buffer.toUpper().startsWith("GIV") ? buffer.contains("\n\n")
                                                                  : buffer.contains("\r\n\r\n");
            FuzzInput::require(!ended, "an ended request or push answer is classified at once");
        }
        return true;
    });
    if (kind == 0 && versionIsNoNumber(delivered))
        FuzzInput::require(released, "a 0.6 connect whose version is no number is refused");
    return 0;
}
