/*
 * Fetches a small text over HTTP from the configured update host, compares the version it
 * announces with our own and shows the news or offers the upgrade. cmdNews_Click opens the socket,
 * onConnected sends the request, onReadyRead collects the reply and the end of the connection
 * hands it to judge. A null m_socket means that no check is running, which is how the handlers
 * recognise a late event. Success and failure alike close the socket first, then set the text,
 * then emit finished.
 */
#include "newscheck.h"

#include "globals.h"
#include "modglobalthings.h"
#include "programversion.h"
#include "prompt.h"
#include "wiretext.h"

#include <QTcpSocket>

#include <algorithm>

namespace {

const QString FetchingText = QStringLiteral("Fetching News");
const QString NoHostText = QStringLiteral("No update host is set.");
const QString UnableToConnectText =
    QStringLiteral("Unable to connect to the server, please try again later.");
const QString UnableToRetrieveText = QStringLiteral("Unable to retrieve update data.");
const QString ProblemText =
    QStringLiteral("There was a problem getting the update news, the following was received:");
const QByteArray VersionKey = QByteArrayLiteral("CorvalenVersion=");

// The host and port of "host" or "host:port"; port 0 when the port is not a number.
std::pair<QString, quint16> hostAndPort(const QString &setting)
{
    const QString text = setting.trimmed();
    // "host:8080" gives port 8080 and a bare "host" the default port; "host:" and "host:70000"
    // give port 0, which cmdNews_Click treats as unable to connect.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return {text, NewsCheck::DefaultPort};
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    return {text.left(colon), ok && port <= 65535 ? quint16(port) : quint16(0)};
}

} // namespace

NewsCheck::NewsCheck(QObject *parent) : QObject(parent)
{
    m_idle.setInterval(IdleTimeoutMs);
    connect(&m_idle, &cTimer::Tick, this, &NewsCheck::onIdle);
}

NewsCheck::~NewsCheck()
{
    closeSocket();
}

bool NewsCheck::hostSet()
{
    return !globals().UpdateHost.trimmed().isEmpty();
}

void NewsCheck::setText(const QString &text)
{
    m_text = text;
    emit newsChanged(m_text);
}

void NewsCheck::closeSocket()
{
    m_idle.setEnabled(false);
    if (!m_socket)
        return;
    // The member is cleared and the signals are cut before abort(), because abort() can emit
    // disconnected at once and would lead back into onDisconnected. deleteLater() is needed since
    // this often runs inside a slot called by the socket itself.
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void NewsCheck::restartIdle()
{
    // Switching the timer off and on starts the interval afresh, so the limit applies to the
    // silence since the last progress and not to the whole fetch.
    m_idle.setEnabled(false);
    m_idle.setEnabled(true);
}

void NewsCheck::fail(const QString &text)
{
    closeSocket();
    setText(text);
    emit finished();
}

void NewsCheck::cmdNews_Click()
{
    // A click during a running check drops that check, with its partial reply, and starts over.
    closeSocket();
    m_reply.clear();
    if (!hostSet()) {
        setText(NoHostText);
        emit finished();
        return;
    }
    const auto [host, port] = hostAndPort(globals().UpdateHost);
    setText(FetchingText);
    if (host.isEmpty() || port == 0)
        return fail(UnableToConnectText);
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &NewsCheck::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &NewsCheck::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &NewsCheck::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &NewsCheck::onError);
    restartIdle();
    m_socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void NewsCheck::onConnected()
{
    restartIdle();
    // With HTTP/1.0 and no keep-alive the server closes the connection after its reply, and that
    // close is what marks the reply as complete.
    m_socket->write("GET /update.txt HTTP/1.0\r\nUser-Agent: corvalen\r\n\r\n");
}

void NewsCheck::onReadyRead()
{
    restartIdle();
    m_reply += m_socket->readAll();
    if (m_reply.size() > MaximumReplyBytes)
        fail(UnableToRetrieveText);
}

void NewsCheck::onDisconnected()
{
    if (!m_socket)
        return;
    // The remaining bytes must be read before closeSocket(), whose abort() throws away whatever is
    // still buffered.
    m_reply += m_socket->readAll();
    closeSocket();
    judge(m_reply);
    emit finished();
}

void NewsCheck::onError()
{
    if (!m_socket)
        return;
    // The server ending its reply is the end of the reply, not a failure.
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return onDisconnected();
    fail(UnableToConnectText);
}

void NewsCheck::onIdle()
{
    if (!m_socket)
        return;
    // Not connected yet: the server cannot be reached; connected: its reply does not come.
    fail(m_socket->state() == QAbstractSocket::ConnectedState ? UnableToRetrieveText
                                                              : UnableToConnectText);
}

// Packs up to three parts into one number, 20 bits each, so that versions compare as integers:
// "1.2.3" is (1 << 40) + (2 << 20) + 3, and "1.10" is above "1.9.9". Missing parts count as 0, so
// "1.2" equals "1.2.0".
std::optional<quint64> NewsCheck::versionNumber(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 3)
        return std::nullopt;
    quint64 number = 0;
    for (int i = 0; i < 3; ++i) {
        quint64 part = 0;
        if (i < parts.size()) {
            bool ok = false;
            part = parts.at(i).toULongLong(&ok);
            // toULongLong also takes a sign or surrounding blanks, as in "+1", so the digits are
            // checked separately. A part above 0xFFFFF (1048575) would spill into its neighbour's
            // bits.
            const bool digits =
                !parts.at(i).isEmpty() && std::all_of(parts.at(i).cbegin(), parts.at(i).cend(),
                                                      [](QChar c) { return c.isDigit(); });
            if (!ok || !digits || part > 0xFFFFF)
                return std::nullopt;
        }
        number = (number << 20) | part;
    }
    return number;
}

void NewsCheck::judge(const QByteArray &reply)
{
    // Checked again because onDisconnected appends the last bytes without the test in onReadyRead.
    if (reply.size() > MaximumReplyBytes)
        return setText(UnableToRetrieveText);
    const qsizetype headerEnd = reply.indexOf("\r\n\r\n");
    QByteArray body = headerEnd < 0 ? reply : reply.mid(headerEnd + 4);
    // Each LF or CR LF is one line break.
    body.replace("\r\n", "\n");
    const QString text = wireText(body);
    // The key and the line end are byte positions in body, so the version is cut from body and
    // only then converted; positions in the converted text need not agree.
    const qsizetype key = body.indexOf(VersionKey);
    if (key < 0)
        return setText(ProblemText + QLatin1Char('\n') + text);
    const qsizetype start = key + VersionKey.size();
    const qsizetype lineEnd = body.indexOf('\n', start);
    // A version line without its line break may have been cut short, and "1.1" could be the start
    // of "1.12", so it is not used.
    if (lineEnd < 0)
        return setText(UnableToRetrieveText);
    const QString announced = wireText(body.mid(start, lineEnd - start));
    const QString own = globals().Version.isEmpty() ? programVersionText() : globals().Version;
    const std::optional<quint64> theirs = versionNumber(announced);
    const std::optional<quint64> ours = versionNumber(own);
    if (!theirs || !ours)
        return setText(UnableToRetrieveText);
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    // The news is all that follows the first line: "CorvalenVersion=2.1.0\nFixes" leaves "Fixes".
    const QString news = firstBreak < 0 ? QString() : text.mid(firstBreak + 1);
    // An equal or older announced version shows the news alone, without a question.
    if (*theirs <= *ours)
        return setText(news);

    const QString site = webSite();
    setText(QStringLiteral("NEW VERSION AVAILABLE: ") + announced +
            QStringLiteral("\nPLEASE UPGRADE at ") + site + QStringLiteral("\n\n") + news);
    Prompt::Question question;
    question.title = QStringLiteral("New Version Available");
    question.text = QStringLiteral("A newer version of Corvalen is available!  Click Yes to get "
                                   "the latest version.\r\n\r\nLatest Version:") +
                    announced + QStringLiteral("\r\nYour Version:") + own;
    question.buttons = Prompt::Buttons::YesNo;
    question.icon = Prompt::Icon::Warning;
    // The answer may come after this object is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<NewsCheck> self(this);
    Prompt::ask(question, [self](Prompt::Answer answer) {
        if (!self || answer != Prompt::Answer::Yes)
            return;
        // The page comes from our own setting, never from the reply.
        const QString site = self->webSite();
        if (!site.isEmpty())
            modGlobalThings::OpenURL(site + QStringLiteral("/download.phtml"));
    });
}
