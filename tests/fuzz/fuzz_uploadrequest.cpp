// The upload server on any request: the upload manager answers what the socket pool hands it
// from a stream that begins with "GET", on a new connection or on one opened for a push, from
// a library of shared files, the page of shared files and a row that names a file outside the
// shared folder. The first byte chooses the web interface (bit 0), the push connection
// (bit 1) and the piece size. Checked: a request is answered exactly when its head has ended
// in time, with one reply head; a transfer's head gives a range inside the file it serves,
// which is a shared file or the page; with the web interface off only a file request opens a
// transfer; and the record of the connection agrees with the head.

#include "cupload.h"
#include "cuploadmanager.h"
#include "sharedfiles.h"
#include "transferpool.h"
#include "uploadrequest.h"

#include <QFile>

#include <optional>

namespace {

// The rows of a library: the page at row 0, shared files, then a file outside the shared
// folder that a damaged table might still name. Every file has a size of its own.
struct Row
{
    QString folder;
    QString name;
    qint64 size;
};

class RowsLibrary : public SharedFiles
{
public:
    RowsLibrary()
    {
        const QString home = FuzzInput::scratch().filePath(QStringLiteral("uploads"));
        m_shared = home + QStringLiteral("/shared");
        const QString outside = home + QStringLiteral("/outside");
        m_rows = {{home, QStringLiteral("MyWebpage.html"), 27},
                  {m_shared, QStringLiteral("song.mp3"), 5000},
                  {m_shared, QStringLiteral("a b.mp3"), 3000},
                  {m_shared, QStringLiteral("one.bin"), 1},
                  {m_shared, QStringLiteral("empty.txt"), 0},
                  {m_shared, QStringLiteral("README"), 2049},
                  {m_shared, QStringLiteral("myHTTPguide.zip"), 1500},
                  {outside, QStringLiteral("secret.txt"), 6}};
        for (const Row &row : m_rows) {
            QDir().mkpath(row.folder);
            QFile file(row.folder + QLatin1Char('/') + row.name);
            FuzzInput::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                                   file.write(QByteArray(row.size, 'x')) == row.size,
                               "the library's files are written");
        }
    }

    QString sharedFolder() const { return m_shared; }
    const Row &outsideRow() const { return m_rows.last(); }
    bool servable(qint64 size) const
    {
        for (const Row &row : m_rows) {
            if (row.size == size && row.size > 0 && &row != &outsideRow())
                return true;
        }
        return false;
    }

    bool CheckItemNumber(qint32 row) override { return row < m_rows.size(); }
    std::optional<cFile> Item(qint32 row) override
    {
        if (row < 0 || row >= m_rows.size())
            return std::nullopt;
        cFile file;
        file.setFileID(row);
        file.setFileName(m_rows[row].name);
        file.setFilePath(m_rows[row].folder + QLatin1Char('/'));
        file.setFileSize(double(m_rows[row].size));
        file.setFileAvailable(true);
        return file;
    }
    qint32 GetFileIDByName(const QString &name) override
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return qint32(i);
        }
        return -1;
    }

private:
    QString m_shared;
    QList<Row> m_rows;
};

RowsLibrary &library()
{
    static RowsLibrary rows;
    return rows;
}

// A header line's value in a head of ours: "Name: value".
std::optional<QByteArray> headLine(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2).chopped(line.endsWith('\r') ? 1 : 0);
    }
    return std::nullopt;
}

std::optional<qint64> number(const QByteArray &text)
{
    bool isNumber = false;
    const qint64 value = text.toLongLong(&isNumber);
    return isNumber ? std::optional<qint64>(value) : std::nullopt;
}

// A transfer's head: the range start, end and size, and the length.
void checkTransfer(const QByteArray &head, bool fileRequest, const cUpload *record)
{
    // The pages of refusals and of the switched-off web interface carry no range.
    const std::optional<QByteArray> range = headLine(head, "Content-Range");
    if (!range)
        return;
    const int code = head.mid(9, 3).toInt();
    if (code == 416) {
        const std::optional<qint64> size = number(range->mid(8));
        FuzzInput::require(range->startsWith("bytes */") && size && library().servable(*size) &&
                               headLine(head, "Content-Length") == "0",
                           "a start behind the file gets its size and no body");
        return;
    }
    FuzzInput::require(fileRequest || globals().WebInterfaceEnabled,
                       "with the web interface off only a file request opens a transfer");
    const std::optional<QByteArray> lengthText = headLine(head, "Content-Length");
    FuzzInput::require(range->startsWith("bytes ") && lengthText,
                       "a transfer's head gives its range and length");
    const qsizetype dash = range->indexOf('-');
    const qsizetype slash = range->indexOf('/');
    const std::optional<qint64> first = number(range->mid(6, dash - 6));
    const std::optional<qint64> last = number(range->mid(dash + 1, slash - dash - 1));
    const std::optional<qint64> size = number(range->mid(slash + 1));
    const std::optional<qint64> length = number(*lengthText);
    FuzzInput::require(dash > 6 && slash > dash && first && last && size && length,
                       "a transfer's range and length are numbers");
    FuzzInput::require(library().servable(*size),
                       "only a shared file or the page of shared files is served");
    // A range with an end is served exactly; the whole file, and a range to its end, as 200
    // from the start or 206 from later.
    FuzzInput::require(*first >= 0 && *first <= *last && *last < *size &&
                           *length == *last - *first + 1 &&
                           (code == 206 || (code == 200 && *first == 0 && *last == *size - 1)),
                       "a transfer's range lies within its file");
    FuzzInput::require(record && record->upStatus == cUpload::Sending &&
                           record->upStartPos == *first + 1 && record->upTotalSize == *size &&
                           record->lastPosition == *last + 1,
                       "the transfer's record agrees with its head");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    TransferPool net;
    RowsLibrary &files = library();
    globals().SharedDirectories = files.sharedFolder();
    cUploadManager uploads(*net.pool);
    uploads.setLibrary(&files);
    uploads.InitializeUploadStuff(false, 4, 2, 2000000, false, data[0] & 1);
    net.pool->setUploadReceiver(&uploads);

    const bool push = data[0] & 2;
    const int slot = net.newSocket(push ? cSocket::KindUpload : cSocket::KindIncoming);
    cSocket *socket = net.pool->Sockets(slot);
    if (push) {
        // As a push for song.mp3 leaves the connection once it is up and the GIV has gone.
        socket->mvarStartTime = 1;
        socket->mvarListKey = QStringLiteral("song.mp31");
        socket->mPushString = "GIV 1:0102030405060708090A0B0C0D0E0F10/song.mp3\n\n";
        uploads.AddNewUploadToList(QStringLiteral("song.mp3"),
                                   QStringLiteral("Push received and connection opened"), slot,
                                   QString(), cUpload::PushConnecting, 5000, QString(), 1);
        uploads.SendGivCommand(socket->mvarListKey);
        net.control(slot).forget();
    }
    const QByteArray stream = FuzzInput::afterFirst(data, size);
    const qsizetype piece = qsizetype(data[0] >> 2) * 4 + 1;
    net.deliver(slot, stream, piece);

    // Any other stream is the intake's: a connect, a push answer, or refused.
    if (stream.left(3).toUpper() != "GET")
        return 0;
    const QByteArray sent = net.control(slot).sent();
    const qsizetype headEnd = sent.indexOf("\r\n\r\n");
    // In time: the pieces before the one that ends the head stay within the cap.
    const qsizetype requestEnd = stream.indexOf("\r\n\r\n");
    const bool ended =
        requestEnd >= 0 && (requestEnd + 3) / piece * piece <= cSocket::MaxRequestHeader;
    FuzzInput::require(ended == !sent.isEmpty(),
                       "a request is answered exactly when its head has ended in time");
    if (sent.isEmpty())
        return 0;
    FuzzInput::require(sent.startsWith("HTTP/1.0 ") && headEnd > 0,
                       "an answer opens with its reply head");
    const cSocket *answered = net.pool->Sockets(slot);
    checkTransfer(sent.left(headEnd), UploadRequest::isFileRequest(stream),
                  answered ? uploads.record(answered->mvarListKey) : nullptr);
    return 0;
}
