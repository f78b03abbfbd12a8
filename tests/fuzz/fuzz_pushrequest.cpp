// Push answers on any stream: three downloads wait for their pushes (two from one servent, two
// names alike but for letter case) and a new connection brings the bytes in pieces of the size
// the first byte chooses, until the pool has classified it. Checked: an answer binds at most
// one download, one that it names by servent identifier and file name and that was waiting;
// the request then sent asks for the file index and name we hold, not those of the answer;
// an answer that binds nothing is closed with nothing sent, and the others keep waiting.

#include "downloadsonpool.h"
#include "hitkey.h"

namespace {

struct Waiting
{
    QByteArray name;
    qint64 size;
    QString servent;
    qint32 fileIndex;
};

const QList<Waiting> &waiting()
{
    static const QList<Waiting> downloads = {
        {"Pushed.bin", 10, QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), 5},
        {"pushed.bin", 20, QStringLiteral("FEDCBA9876543210FEDCBA9876543210"), 6},
        {"dir/Song Two.mp3", 30, QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), 7},
    };
    return downloads;
}

// The answer ends with the download's servent identifier, "/", its name and LF LF, letter
// case aside.
bool names(const QByteArray &answer, const cDownload &download)
{
    const QByteArray tail = '/' + download.downFilename + "\n\n";
    const QByteArray servent = download.CurrentServer.dlsClientID.toLatin1();
    const qsizetype at = answer.size() - tail.size() - servent.size();
    return at >= 0 && answer.right(tail.size()).compare(tail, Qt::CaseInsensitive) == 0 &&
           answer.mid(at, servent.size()).compare(servent, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    DownloadsOnPool net(4);
    for (const Waiting &w : waiting()) {
        net.manager->AddNewDownload(w.name, w.size,
                                    {DownloadsOnPool::pushSource(w.servent, w.fileIndex)});
        const cDownload *d = net.manager->download(HitKey(w.name, w.size));
        FuzzInput::require(d && d->downStatus() == cDownload::StatusSentPush,
                           "the downloads wait for their pushes");
    }

    const int slot = net.newSocket(cSocket::KindIncoming);
    cSocket *socket = net.pool->Sockets(slot);
    const QByteArray delivered =
        net.deliver(slot, FuzzInput::afterFirst(data, size), qsizetype(data[0]) * 2 + 1,
                    [](const cSocket &s) { return s.mvarSocketType == cSocket::KindIncoming; });

    const bool taken =
        net.pool->Sockets(slot) == socket && socket->mvarSocketType == cSocket::KindDownload;
    const QByteArray sent = net.control(slot).sent();
    int bound = 0;
    for (const cDownload *d : net.manager->downloads()) {
        if (d->downStatus() == cDownload::StatusSentPush)
            continue;
        ++bound;
        FuzzInput::require(taken && socket->mvarListKey == d->downKey,
                           "only the download the connection went to stops waiting");
        FuzzInput::require(d->downStatus() == cDownload::StatusHandshaking &&
                               d->downSocketNumber == slot,
                           "the download takes the connection");
        FuzzInput::require(names(delivered, *d),
                           "an answer goes to a download it names by servent and file");
        const QByteArray request = "GET /get/" + QByteArray::number(d->CurrentServer.dlsFileID) +
                                   '/' + d->downFilename + " HTTP/1.0\r\n";
        FuzzInput::require(sent.startsWith(request),
                           "the request asks for the file index and name we hold");
    }
    FuzzInput::require(bound <= 1, "an answer binds at most one download");
    FuzzInput::require(taken == (bound == 1), "a connection is kept only for a download");
    if (!taken && delivered.left(3).toUpper() == "GIV")
        FuzzInput::require(sent.isEmpty(), "nothing is sent on an answer that is not taken");
    return 0;
}
