// Download replies on any stream: a download waits for its push, takes the connection of its
// GIV and sends its request; then the reply arrives in pieces until the pool lets the
// connection go. The first byte chooses a resume from an earlier file (bit 0), a known size
// (bit 1), the answer to the resume question (bit 2: go on as is, else give up this source)
// and the piece size. Checked: the download leaves one file, which holds the earlier bytes up
// to the offset asked for and after it only bytes of the reply's body, in order; a known size
// never changes; a completed download has every byte; and a download that is not handshaking
// or downloading holds no connection.

#include "downloadsonpool.h"
#include "hitkey.h"
#include "prompt.h"

#include <QDirIterator>
#include <QFile>

namespace {

const QByteArray Name = "Reply.bin";
const QString Servent = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
constexpr qint64 KnownSize = 5000;
constexpr qint64 EarlierLength = 1000;

QByteArray earlierBytes()
{
    QByteArray bytes(EarlierLength, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

// Every file the download left in the temporary and download folders.
QStringList leftFiles()
{
    QStringList files;
    for (const QString &folder : {globals().TempDirectory, globals().DownloadsDirectory}) {
        QDirIterator it(folder, QDir::Files);
        while (it.hasNext())
            files.append(it.next());
    }
    return files;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool resume = data[0] & 1;
    const qint64 total = data[0] & 2 ? KnownSize : -1;
    const Prompt::Answer answer = data[0] & 4 ? Prompt::Answer::Ignore : Prompt::Answer::Abort;
    Prompt::setAsker([answer](const Prompt::Question &, Prompt::Reply reply) { reply(answer); });

    DownloadsOnPool net(4);
    QString tempFile;
    if (resume) {
        tempFile = globals().TempDirectory + QStringLiteral("/4711Reply.bin");
        QFile file(tempFile);
        FuzzInput::require(file.open(QIODevice::WriteOnly) &&
                               file.write(earlierBytes()) == EarlierLength,
                           "the earlier file is written");
    }
    net.manager->AddDownloadFromLastSession(Name, tempFile, total,
                                            {DownloadsOnPool::pushSource(Servent, 5)});
    net.manager->FloodDownloads();
    cDownload *d = net.manager->download(HitKey(Name, total));
    const int slot = net.newSocket(cSocket::KindIncoming);
    cSocket *socket = net.pool->Sockets(slot);
    net.deliver(slot, "GIV 5:" + Servent.toLatin1() + '/' + Name + "\n\n", 100);
    const qint64 asked = resume ? EarlierLength - cDownloadManager::ResumeOverlap : 0;
    FuzzInput::require(d && d->downStatus() == cDownload::StatusHandshaking &&
                           d->downStartSize == asked,
                       "the download asks for its reply");
    net.control(slot).forget();

    const QByteArray delivered =
        net.deliver(slot, FuzzInput::afterFirst(data, size), qsizetype(data[0] >> 3) * 8 + 1);

    const QStringList files = leftFiles();
    FuzzInput::require(files.size() <= 1, "a download leaves one file");
    const QByteArray earlier = resume ? earlierBytes() : QByteArray();
    if (!files.isEmpty()) {
        const QByteArray content = contentOf(files.first());
        const qsizetype headEnd = delivered.indexOf("\r\n\r\n");
        const QByteArray body = headEnd > 0 ? delivered.mid(headEnd + 4) : QByteArray();
        FuzzInput::require(content == earlier || (content.left(asked) == earlier.left(asked) &&
                                                  body.startsWith(content.mid(asked))),
                           "the file holds the earlier bytes up to the offset asked for and "
                           "then the reply's body");
    }
    if (total >= 0)
        FuzzInput::require(d->downTotalSize == total, "a known size never changes");
    if (d->downStatus() == cDownload::StatusCompleted)
        FuzzInput::require(files.size() == 1 && contentOf(files.first()).size() == d->downTotalSize,
                           "a completed download has every byte");
    if (d->downStatus() != cDownload::StatusHandshaking &&
        d->downStatus() != cDownload::StatusDownloading)
        FuzzInput::require(d->downSocketNumber == -1 && net.pool->Sockets(slot) != socket,
                           "a download that is not transferring holds no connection");
    return 0;
}
