// A POP3 session whose server says the input, handed over in pieces: status lines, the LAST
// number, the UIDL listing and the TOP headers. The session ends once, by a failure in
// state 0 or a good end in state 9; it sends the commands in their order with TOP only for
// messages that exist; the counts stay within their fields, and a good end leaves no more
// new messages than messages and a header row for each new one.
//
// The first byte chooses the mailbox as the previous poll left it and the piece size.

#include "clanguagetexts.h"
#include "cpop3session.h"
#include "creceivelog.h"
#include "fuzzinput.h"

#include <QTcpSocket>

#include <algorithm>

namespace {

// A connection whose server is the input: it connects at once, gives the session what it is
// handed and records what the session sends.
class InputSocket : public QTcpSocket
{
public:
    using QTcpSocket::bind;
    using QTcpSocket::connectToHost;
    using QTcpSocket::QTcpSocket;

    bool bind(const QHostAddress &, quint16, BindMode) override { return true; }
    void connectToHost(const QString &, quint16, OpenMode mode, NetworkLayerProtocol) override
    {
        setOpenMode(mode);
        setSocketState(ConnectedState);
        emit connected();
    }
    void disconnectFromHost() override { setSocketState(UnconnectedState); }
    qint64 bytesAvailable() const override
    {
        return m_incoming.size() + QIODevice::bytesAvailable();
    }

    void deliver(const QByteArray &bytes)
    {
        m_incoming += bytes;
        emit readyRead();
    }

    QByteArray sent;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_incoming.size()));
        std::copy_n(m_incoming.constData(), n, data);
        m_incoming.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        sent.append(data, size);
        return size;
    }

private:
    QByteArray m_incoming;
};

const cLanguageTexts &texts()
{
    static const cLanguageTexts texts = [] {
        cLanguageTexts loaded;
        loaded.load(FuzzInput::scratch().path(), cLanguageTexts::EnglishBase);
        return loaded;
    }();
    return texts;
}

// The commands sent, each without its CR LF.
QList<QByteArray> commandsIn(const QByteArray &sent)
{
    FuzzInput::require(sent.isEmpty() || sent.endsWith("\r\n"), "a command ends with CR LF");
    QList<QByteArray> commands;
    for (qsizetype from = 0; from < sent.size();) {
        const qsizetype end = sent.indexOf("\r\n", from);
        commands.append(sent.mid(from, end - from));
        from = end + 2;
    }
    return commands;
}

// The commands come in this order: a part of the dialogue up to UIDL, then TOP for
// following messages within the count, then at most one QUIT, which is the last.
void checkCommands(const QByteArray &sent, qint16 messageCount)
{
    const QList<QByteArray> commands = commandsIn(sent);
    const QByteArray dialogue[] = {"USER ", "PASS ", "STAT", "LAST", "UIDL"};
    qsizetype i = 0;
    for (; i < commands.size() && i < 5; ++i)
        FuzzInput::require(commands[i].startsWith(dialogue[i]), "the dialogue keeps its order");
    qint64 lastTop = -1;
    for (; i < commands.size() && commands[i].startsWith("TOP "); ++i) {
        const QList<QByteArray> words = commands[i].split(' ');
        const qint64 n = words.value(1).toLongLong();
        FuzzInput::require(words.size() == 3 && words[2] == "0" && n >= 1 && n <= messageCount,
                           "TOP asks for the header of a message that exists");
        FuzzInput::require(lastTop < 0 || n == lastTop + 1, "TOP goes to the next message");
        lastTop = n;
    }
    if (i < commands.size()) {
        FuzzInput::require(commands[i] == "QUIT" && i + 1 == commands.size(),
                           "QUIT ends the dialogue after the listing");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::ensureApplication();
    const quint8 mode = size > 0 ? data[0] : 0;
    const QByteArray replies = FuzzInput::afterFirst(data, size);

    Mailbox box;
    box.RemoteHost = QStringLiteral("mail.invalid");
    box.RemotePort = 110;
    box.User = QStringLiteral("user");
    box.Password = QStringLiteral("secret");
    box.Enabled = true;
    box.LastMail = mode & 1;
    if (mode & 2)
        box.UIDL = QStringLiteral("uid-2");
    const qint16 counts[] = {0, 2, 5, 32767};
    box.MessageCount = counts[(mode >> 2) & 3];
    box.NewCount = box.MessageCount / 2;
    const qsizetype pieceSizes[] = {1, 2, 3, 5, 8, 64, 512, 70000};

    cReceiveLog log(FuzzInput::scratch().filePath(QStringLiteral("receive.log")));
    cPop3Session session(texts(), log);
    InputSocket *socket = nullptr;
    session.setSocketFactory([&socket](QObject *parent) {
        FuzzInput::require(socket == nullptr, "one connection per session");
        socket = new InputSocket(parent);
        return socket;
    });
    int ends = 0;
    bool failed = false;
    QObject::connect(&session, &cPop3Session::ended, [&](bool failure) {
        ++ends;
        failed = failure;
    });

    session.start(box);
    FuzzInput::require(socket && box.State == MailboxState::Connected, "the session connects");
    FuzzInput::inPieces(replies, pieceSizes[mode >> 5], [&](const QByteArray &piece) {
        socket->deliver(piece);
        return session.isActive();
    });
    // The server closes the connection.
    if (session.isActive())
        emit socket->disconnected();
    QCoreApplication::sendPostedEvents();

    FuzzInput::require(ends == 1 && !session.isActive(), "the session ends once");
    FuzzInput::require(failed ? box.State == MailboxState::Idle
                              : box.State == MailboxState::QuitSent,
                       "a session ends in state 0 by a failure, else in state 9");
    checkCommands(socket->sent, box.MessageCount);
    FuzzInput::require(box.MessageCount >= 0 && box.NewCount >= 0 && box.LastNumber >= -1,
                       "counts are never negative");
    if (!failed) {
        FuzzInput::require(box.NewCount <= box.MessageCount, "no more new messages than messages");
        FuzzInput::require(box.NewCount == 0 || box.HeadersUpperBound() == box.NewCount,
                           "a header row for each new message");
    }
    return 0;
}
