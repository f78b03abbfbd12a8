#include "cpop3session.h"

#include "clanguagetexts.h"
#include "creceivelog.h"
#include "encodedwords.h"
#include "numbertext.h"
#include "timescale.h"

#include <QStringDecoder>
#include <QTcpSocket>

#include <algorithm>

namespace {

constexpr qint64 MaxCount = 32767;

// Qt's own words for a close by the server, for a close that raised no error.
const QString ServerClosedText = QStringLiteral("The remote host closed the connection");

// Replies are bytes; read as UTF-8, else Latin-1.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

bool isOk(const QByteArray &reply)
{
    return reply.startsWith("+OK");
}

// A header value is shown on one line, whatever its encoded words decode to: a line break
// there would pass for a header of its own. Control characters and line separators become
// blanks.
QString oneLine(QString value)
{
    for (QChar &c : value) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return value;
}

// A line of a multi-line reply without its CR LF and its byte-stuffing dot.
QByteArray unstuffed(const QByteArray &line)
{
    QByteArray content = line.chopped(2);
    if (content.startsWith('.'))
        content.remove(0, 1);
    return content;
}

} // namespace

cPop3Session::cPop3Session(const cLanguageTexts &texts, cReceiveLog &log, QObject *parent)
    : QObject(parent), m_texts(texts), m_log(log)
{
    for (QTimer *timer : {&m_silence, &m_wholeReply, &m_quitTimer})
        timer->setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &cPop3Session::Timeout);
    connect(&m_wholeReply, &QTimer::timeout, this, &cPop3Session::Timeout);
    connect(&m_quitTimer, &QTimer::timeout, this, &cPop3Session::TimerQuit);
}

cPop3Session::~cPop3Session()
{
    dropSocket();
}

void cPop3Session::start(Mailbox &box)
{
    abandon();
    m_box = &box;
    m_localPort = FirstLocalPort;
    m_portTries = 0;
    m_closeRetried = false;
    ConnectMailbox();
}

void cPop3Session::abandon()
{
    stopTimers();
    dropSocket();
    m_box = nullptr;
}

void cPop3Session::stopTimers()
{
    m_silence.stop();
    m_wholeReply.stop();
    m_quitTimer.stop();
}

void cPop3Session::dropSocket()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_pending.clear();
    m_reply.clear();
    m_header.clear();
    m_inMultiLine = false;
}

void cPop3Session::ConnectMailbox()
{
    dropSocket();
    stopTimers();
    m_box->State = MailboxState::ConnectRequested;
    if (m_box->RemotePort < 1 || m_box->RemotePort > 65535) {
        fail(QStringLiteral("The server port %1 is not a port from 1 to 65535")
                 .arg(m_box->RemotePort),
             true);
        return;
    }
    // A fresh socket per attempt: nothing of an abandoned connection can reach the new one.
    QTcpSocket *socket = m_socketFactory ? m_socketFactory(this) : new QTcpSocket(this);
    m_socket = socket;
    connect(socket, &QTcpSocket::connected, this, &cPop3Session::onConnected);
    connect(socket, &QTcpSocket::readyRead, this, &cPop3Session::onReadyRead);
    // Queued: an error raised inside connectToHost is handled after it returned.
    connect(
        socket, &QAbstractSocket::errorOccurred, this,
        [this, socket](QAbstractSocket::SocketError error) {
            if (socket == m_socket)
                onError(error, socket->errorString());
        },
        Qt::QueuedConnection);
    // A close by the server that raised no error of its own.
    connect(
        socket, &QAbstractSocket::disconnected, this,
        [this, socket] {
            if (socket == m_socket)
                onError(QAbstractSocket::RemoteHostClosedError, ServerClosedText);
        },
        Qt::QueuedConnection);
    if (!socket->bind(QHostAddress::AnyIPv4, m_localPort, QAbstractSocket::ReuseAddressHint)) {
        onError(socket->error(), socket->errorString());
        return;
    }
    m_silence.start(int(TimeScale::timeoutMs(SilenceMs)));
    socket->connectToHost(m_box->RemoteHost, quint16(m_box->RemotePort), QIODevice::ReadWrite,
                          QAbstractSocket::IPv4Protocol);
}

void cPop3Session::onConnected()
{
    if (!m_box)
        return;
    m_silence.stop();
    m_box->State = MailboxState::Connected;
    m_portReused = m_usedPorts.contains(m_localPort);
    m_usedPorts.insert(m_localPort);
    m_silence.start(int(TimeScale::timeoutMs(SilenceMs)));
    m_wholeReply.start(int(TimeScale::timeoutMs(WholeReplyMs)));
}

void cPop3Session::onError(QAbstractSocket::SocketError error, const QString &description)
{
    if (!m_box)
        return;
    if (failedLocally(error) && ++m_portTries < MaxPortTries) {
        ++m_localPort;
        ConnectMailbox();
        return;
    }
    // Only once: a server that drops every connection is not to be hammered.
    if (closedOnReusedPort(error) && !m_closeRetried) {
        m_closeRetried = true;
        ++m_localPort;
        ConnectMailbox();
        return;
    }
    if (m_box->State == MailboxState::QuitSent) {
        finish(false);
        return;
    }
    fail(error == QAbstractSocket::UnknownSocketError ? unnamedErrorText() : description, true);
}

bool cPop3Session::failedLocally(QAbstractSocket::SocketError error) const
{
    // The port is taken, or its last connection to this same server has not quite ended (our
    // close not yet acknowledged): Linux then refuses the connect with "address not
    // available", which Qt reports as an unknown error without a text.
    return m_box->State == MailboxState::ConnectRequested &&
           (error == QAbstractSocket::AddressInUseError ||
            error == QAbstractSocket::SocketAddressNotAvailableError ||
            error == QAbstractSocket::UnknownSocketError);
}

bool cPop3Session::closedOnReusedPort(QAbstractSocket::SocketError error) const
{
    return m_box->State == MailboxState::Connected &&
           error == QAbstractSocket::RemoteHostClosedError && m_portReused;
}

QString cPop3Session::unnamedErrorText() const
{
    if (m_box->State == MailboxState::ConnectRequested)
        return QStringLiteral("No local port from %1 to %2 was free towards the server")
            .arg(FirstLocalPort)
            .arg(m_localPort);
    return QStringLiteral("The connection to the server failed without a reason from the system");
}

void cPop3Session::Timeout()
{
    if (m_box)
        fail(m_texts.text(57), true);
}

void cPop3Session::TimerQuit()
{
    if (m_box)
        finish(false);
}

void cPop3Session::onReadyRead()
{
    if (!m_box || !m_socket)
        return;
    m_pending += m_socket->readAll();
    m_silence.start(int(TimeScale::timeoutMs(SilenceMs)));
    // A handled line may end this session and start the next mailbox's.
    const Mailbox *box = m_box;
    QByteArray line;
    while (m_box == box && m_socket && takeLine(line))
        handleLine(line);
}

bool cPop3Session::takeLine(QByteArray &line)
{
    const qsizetype end = m_pending.indexOf("\r\n");
    if (end < 0 ? m_pending.size() > MaxLineBytes : end > MaxLineBytes) {
        fail(QStringLiteral("The server sent a line longer than 64 KiB"), true);
        return false;
    }
    if (end < 0)
        return false;
    line = m_pending.left(end + 2);
    m_pending.remove(0, end + 2);
    return true;
}

void cPop3Session::handleLine(const QByteArray &line)
{
    if (m_inMultiLine) {
        if (m_box->State == MailboxState::UidlSent)
            collectListing(line);
        else
            collectHeader(line);
        return;
    }
    if (m_box->State < MailboxState::Connected || m_box->State > MailboxState::QuitSent)
        return;
    // A multi-line reply is logged once, whole, when its end has come.
    if (!startsMultiLine(line))
        log(decode(line));
    handleReply(line);
}

bool cPop3Session::startsMultiLine(const QByteArray &line) const
{
    return isOk(line) &&
           (m_box->State == MailboxState::UidlSent || m_box->State == MailboxState::TopSent);
}

void cPop3Session::handleReply(const QByteArray &line)
{
    const bool ok = isOk(line);
    switch (m_box->State) {
    case MailboxState::Connected:
        if (!ok)
            return failWithText(58);
        m_box->State = MailboxState::UserSent;
        send("USER " + m_box->User.toUtf8(), QStringLiteral("USER ") + m_box->User);
        break;
    case MailboxState::UserSent:
        if (!ok) {
            // A mailbox locked by another session keeps the status it had.
            if (!line.contains("lock"))
                m_box->StatusText = m_texts.text(59);
            return fail(m_box->StatusText, false);
        }
        m_box->State = MailboxState::PassSent;
        send("PASS " + m_box->Password.toUtf8(), QStringLiteral("PASS xxxxx"));
        break;
    case MailboxState::PassSent:
        if (!ok)
            return failWithText(60);
        m_box->State = MailboxState::StatSent;
        send("STAT", QStringLiteral("STAT"));
        break;
    case MailboxState::StatSent:
        if (!ok || !countStep(decode(line.chopped(2))))
            return failWithText(61);
        m_box->State = MailboxState::LastSent;
        send("LAST", QStringLiteral("LAST"));
        break;
    case MailboxState::LastSent:
        m_box->LastNumber = -1;
        if (ok) {
            m_box->LastNumber = qint16(
                NumberText::wholeNumber(decode(line.chopped(2).mid(3)), 0, MaxCount).value_or(-1));
        }
        m_box->State = MailboxState::UidlSent;
        m_listingDone = false;
        send("UIDL", QStringLiteral("UIDL"));
        break;
    case MailboxState::UidlSent:
        if (!ok) // no listing: the count of the STAT step stands
            return uidlStep();
        m_listNewCount = 0;
        m_listNewestUID.reset();
        m_inMultiLine = true;
        m_reply = line;
        break;
    case MailboxState::TopSent:
        if (!ok) // the remaining rows stay empty
            return sendQuit();
        m_inMultiLine = true;
        m_reply = line;
        m_header.clear();
        break;
    case MailboxState::QuitSent:
        m_quitTimer.stop();
        if (ok)
            m_box->StatusText.clear();
        finish(false);
        break;
    default:
        break;
    }
}

bool cPop3Session::countStep(const QString &reply)
{
    // The count stands between the first and the second blank: "+OK 5 1234".
    const qsizetype a = reply.indexOf(u' ');
    if (a < 0)
        return false;
    qsizetype b = reply.indexOf(u' ', a + 1);
    if (b < 0)
        b = reply.size();
    const std::optional<qint64> n =
        NumberText::wholeNumber(reply.mid(a + 1, b - a - 1), 0, MaxCount);
    if (!n)
        return false;
    if (*n > m_box->MessageCount)
        m_box->NewCount =
            qint16(std::min<qint64>(m_box->NewCount + *n - m_box->MessageCount, MaxCount));
    m_box->MessageCount = qint16(*n);
    return true;
}

void cPop3Session::collectListing(const QByteArray &line)
{
    m_reply += line;
    if (m_reply.size() > MaxListingBytes)
        return fail(QStringLiteral("The server sent a UIDL listing longer than 8 MiB"), true);
    if (line == ".\r\n") {
        // Only a whole listing counts: a listing cut short leaves the count of the STAT step.
        m_inMultiLine = false;
        log(decode(m_reply));
        m_box->NewCount = m_listNewCount;
        if (m_listNewestUID)
            m_box->NewestUID = *m_listNewestUID;
        return uidlStep();
    }
    if (m_listingDone)
        return;
    // "n uid": the message number, a blank, the unique id.
    const QByteArray content = unstuffed(line);
    const qsizetype blank = content.indexOf(' ');
    bool isNumber = false;
    const qint64 n = content.left(blank < 0 ? content.size() : blank).toLongLong(&isNumber);
    if (!isNumber || n < 1 || n > m_box->MessageCount)
        return;
    const QString uid = blank < 0 ? QString() : decode(content.mid(blank + 1)).trimmed();
    if (uid == m_box->UIDL)
        m_listNewCount = qint16(m_box->MessageCount - n);
    if (n == m_box->MessageCount) {
        m_listNewestUID = uid;
        // The acknowledged message is gone, or there was none: every message is new.
        if (uid != m_box->UIDL && m_listNewCount == 0)
            m_listNewCount = qint16(n);
        m_listingDone = true;
    }
}

void cPop3Session::uidlStep()
{
    Mailbox &box = *m_box;
    qint64 limit = box.MessageCount;
    if (box.LastNumber != -1 && box.LastMail)
        limit = box.MessageCount - box.LastNumber;
    box.NewCount = qint16(std::clamp<qint64>(std::min<qint64>(box.NewCount, limit), 0, MaxCount));
    // Rows fetched earlier stay only while they belong to the same newest message.
    const bool rowsCurrent =
        box.NewCount == box.HeadersUpperBound() && box.NewestUID == box.HeadersUID;
    if (box.NewCount == 0 || rowsCurrent)
        return sendQuit();
    m_TopNumber = qint16(box.MessageCount - box.NewCount + 1);
    box.Headers = QList<MailHeader>(box.NewCount + 1);
    box.HeadersUID.clear();
    box.State = MailboxState::TopSent;
    sendTop();
}

void cPop3Session::sendTop()
{
    m_inMultiLine = false;
    m_reply.clear();
    // Without a closing blank: a server may count it as one more argument and refuse.
    const QByteArray command = "TOP " + QByteArray::number(m_TopNumber) + " 0";
    send(command, QString::fromLatin1(command));
}

void cPop3Session::collectHeader(const QByteArray &line)
{
    m_reply += line;
    if (m_reply.size() > MaxHeaderBytes)
        return fail(QStringLiteral("The server sent a header longer than 1 MiB"), true);
    if (line != ".\r\n") {
        m_header += unstuffed(line) + "\r\n";
        return;
    }
    m_inMultiLine = false;
    log(decode(m_reply));
    headerStep();
}

void cPop3Session::headerStep()
{
    Mailbox &box = *m_box;
    const qsizetype row = box.MessageCount - m_TopNumber + 1;
    if (row >= 1 && row <= box.HeadersUpperBound()) {
        MailHeader &header = box.Headers[row];
        struct Field
        {
            QLatin1String name;
            QString *value;
            bool encodedWords; // a text that may carry MIME encoded words
            bool found = false;
        };
        Field fields[] = {{QLatin1String("from:"), &header.From, true},
                          {QLatin1String("to:"), &header.To, true},
                          {QLatin1String("subject:"), &header.Subject, true},
                          {QLatin1String("x-priority:"), &header.Priority, false},
                          {QLatin1String("date:"), &header.Date, false}};
        // A name counts only at the start of a header line (not "to:" in Delivered-To).
        for (const QString &text : decode(m_header).split(QStringLiteral("\r\n"))) {
            if (text.isEmpty())
                break; // the end of the header
            for (Field &field : fields) {
                if (!field.found && text.startsWith(field.name, Qt::CaseInsensitive)) {
                    const QString value = text.mid(field.name.size()).trimmed();
                    *field.value = oneLine(field.encodedWords ? decodeEncodedWords(value) : value);
                    field.found = true;
                }
            }
        }
    }
    m_header.clear();
    ++m_TopNumber;
    if (m_TopNumber <= box.MessageCount)
        return sendTop();
    box.HeadersUID = box.NewestUID;
    sendQuit();
}

void cPop3Session::send(const QByteArray &command, const QString &logged)
{
    m_socket->write(command + "\r\n");
    log(logged);
    m_silence.start(int(TimeScale::timeoutMs(SilenceMs)));
    m_wholeReply.start(int(TimeScale::timeoutMs(WholeReplyMs)));
}

void cPop3Session::sendQuit()
{
    m_box->State = MailboxState::QuitSent;
    send("QUIT", QStringLiteral("QUIT"));
    m_silence.stop();
    m_wholeReply.stop();
    m_quitTimer.start(int(TimeScale::timeoutMs(QuitWaitMs)));
}

void cPop3Session::log(const QString &text) const
{
    m_log.WriteReceiveLog(m_box->State, text);
}

void cPop3Session::failWithText(int n)
{
    fail(m_texts.text(n), false);
}

void cPop3Session::fail(const QString &statusText, bool logText)
{
    m_box->StatusText = statusText;
    m_box->State = MailboxState::Idle;
    if (logText)
        log(statusText);
    finish(true);
}

void cPop3Session::finish(bool failure)
{
    stopTimers();
    dropSocket();
    m_box = nullptr;
    emit ended(failure);
}
