#include "chosts.h"

#include "cmsg.h"
#include "globals.h"
#include "messagebuilders.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "readwholefile.h"
#include "savewholefile.h"

#include <QDir>
#include <QStringDecoder>

#include <cmath>

namespace {

// A number written in decimal digits only; none for anything else (signs, blanks, empty).
std::optional<quint32> decimal(QStringView digits, qsizetype maxDigits)
{
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return digits.toUInt();
}

// The text after the first ":" of a key as a number.
std::optional<quint32> portOf(const QString &key)
{
    const qsizetype colon = key.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    return decimal(QStringView(key).mid(colon + 1), 9);
}

// Four decimal numbers from 0 to 255 joined by ".".
std::optional<std::array<quint8, 4>> octetsOf(const QString &address)
{
    const QStringList parts = address.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<quint8, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        const std::optional<quint32> value = decimal(parts[i], 3);
        if (!value || *value > 255)
            return std::nullopt;
        octets[i] = quint8(*value);
    }
    return octets;
}

// The key with its address and port in plain decimal: kept, compared, dialled and announced
// as one host however many zeros the text put in front of its numbers.
QString plainKey(const QString &key)
{
    const qsizetype colon = key.indexOf(u':');
    if (colon < 0)
        return modMain::PlainAddress(key);
    return modMain::PlainAddress(key.left(colon)) + u':' + modMain::PlainPort(key.mid(colon + 1));
}

QByteArray asLine(const QString &key)
{
    return key.toUtf8() + "\r\n";
}

} // namespace

void cHosts::setBootstrapHosts(const QStringList &hosts)
{
    m_bootstrapHosts.clear();
    for (const QString &host : hosts) {
        if (!host.trimmed().isEmpty())
            m_bootstrapHosts.append(host.trimmed());
    }
}

void cHosts::ClearAll()
{
    m_hosts.clear();
    m_keys.clear();
    m_files = 0.0;
    m_megabytes = 0.0;
}

QString cHosts::getHost()
{
    if (m_hosts.empty())
        return getDefaultHost();
    const cHost newest = m_hosts.back();
    m_hosts.pop_back();
    forget(newest);
    return newest.IPPort;
}

void cHosts::Send10GoodPongs(int socketIndex, const QByteArray &pingId)
{
    std::optional<QByteArray> answer = modMain::MakeNullPong(pingId);
    if (!answer)
        return;
    int messages = 1;
    for (auto it = m_hosts.crbegin(); it != m_hosts.crend() && messages <= PongsPerHelper; ++it) {
        if (const std::optional<QByteArray> pong = hostPong(*it, pingId)) {
            answer->append(*pong);
            ++messages;
        }
    }
    if (!m_links.send || !m_links.send(socketIndex, *answer))
        return;
    if (m_links.countOwnPongs)
        m_links.countOwnPongs(socketIndex, messages, answer->size());
}

void cHosts::RefreshList()
{
    while (m_hosts.size() > RefreshKeeps)
        removeOldest();
}

bool cHosts::AddHostToCatcher(const QString &key, qint32 files, qint32 kb)
{
    const QString plain = plainKey(key);
    const QString folded = plain.toCaseFolded();
    if (m_keys.contains(folded))
        return false;
    m_keys.insert(folded);
    m_hosts.push_back(cHost{plain, files, kb});
    m_files += files;
    m_megabytes += megabytes(kb);
    // Trimmed a hundred at a time, so that a full cache is not trimmed on every pong.
    if (getCount() > globals().HostCacheSize) {
        for (int i = 0; i < TrimCount && !m_hosts.empty(); ++i)
            removeOldest();
    }
    return true;
}

void cHosts::LoadHostsFromLastSession()
{
    const FileRead file = readKeptFile(hostsFilePath());
    // Its hosts are unknown: the run's cache is not saved over them.
    m_fileUnread = file.unreadable();
    const QByteArray &bytes = file.bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // Each line becomes the newest host, so the last line is handed out first.
    for (const QString &line : text.split(u'\n')) {
        const QString key = line.trimmed();
        if (!key.isEmpty())
            AddHostToCatcher(key, 0, 0);
    }
}

bool cHosts::SaveHostsforNextSession() const
{
    if (m_fileUnread)
        return false;
    QByteArray text;
    QSet<QString> written; // case-folded, as the cache compares keys
    const auto write = [&text, &written](const QString &key) {
        const QString folded = key.toCaseFolded();
        if (written.contains(folded))
            return;
        written.insert(folded);
        text += asLine(key);
    };
    for (auto it = m_hosts.crbegin(); it != m_hosts.crend() && written.size() < SavedCacheHosts;
         ++it) {
        if (routableEndpoint(it->IPPort))
            write(it->IPPort);
    }
    // The live outgoing connections come last, so that they are the first tried next time.
    if (m_links.outgoingKeys) {
        for (const QString &key : m_links.outgoingKeys())
            write(key);
    }
    return saveWholeFile(hostsFilePath(), text).saved();
}

QString cHosts::hostsFilePath()
{
    const QString folder = globals().ProgramFolder;
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("hosts.txt"));
}

std::optional<cHosts::Endpoint> cHosts::routableEndpoint(const QString &key)
{
    const std::optional<quint32> port = portOf(key);
    if (!port || *port == 0 || *port > 65535)
        return std::nullopt;
    const QString address = key.left(key.indexOf(u':'));
    const std::optional<std::array<quint8, 4>> octets = octetsOf(address);
    if (!octets || !modMain::IsRoutableIP(address))
        return std::nullopt;
    return Endpoint{*octets, quint16(*port)};
}

std::optional<QByteArray> cHosts::hostPong(const cHost &host, const QByteArray &pingId)
{
    const std::optional<Endpoint> endpoint = routableEndpoint(host.IPPort);
    if (!endpoint)
        return std::nullopt;
    std::optional<QByteArray> pong =
        modMain::MakeHeader(pingId, cMSG::Pong, 1, 0, cMSG::PongFixedPayload);
    if (!pong)
        return std::nullopt;
    pong->append(modGlobalThings::IntToString(endpoint->port));
    for (const quint8 octet : endpoint->octets)
        pong->append(char(octet));
    pong->append(modGlobalThings::LongToString(host.NumberofFiles));
    pong->append(modGlobalThings::LongToString(host.SizeOfFiles));
    return pong;
}

double cHosts::megabytes(qint32 kb)
{
    // Halves go to the even number: 1536 KB and 2560 KB both count 2 MB.
    return std::nearbyint(kb / 1024.0);
}

QString cHosts::getDefaultHost()
{
    if (m_bootstrapHosts.isEmpty())
        return {};
    // The rotation goes on where it stopped, however often the cache runs empty.
    if (++m_rotation > m_bootstrapHosts.size())
        m_rotation = 1;
    return m_bootstrapHosts.at(m_rotation - 1);
}

void cHosts::removeOldest()
{
    const cHost oldest = m_hosts.front();
    m_hosts.pop_front();
    forget(oldest);
}

void cHosts::forget(const cHost &host)
{
    m_keys.remove(host.IPPort.toCaseFolded());
    m_files -= host.NumberofFiles;
    m_megabytes -= megabytes(host.SizeOfFiles);
}
