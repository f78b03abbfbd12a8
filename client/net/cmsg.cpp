#include "cmsg.h"

#include <QtEndian>

namespace {

constexpr qsizetype FunctionPos = 16;
constexpr qsizetype HitCountPos = cMSG::HeaderLength; // first payload byte
constexpr qsizetype HitPortPos = 24;
constexpr qsizetype HitIPPos = 26;
constexpr qsizetype HitSpeedPos = 30;
constexpr qsizetype HitRecordsPos = 34;
constexpr qsizetype RecordHeaderLength = 8;
// A trailer needs its vendor code's first bytes plus the servent identifier after it.
constexpr qsizetype MinimumTrailerTail = 17;

constexpr quint8 QHD1Push = 0x01;
constexpr quint8 QHD2Busy = 0x04;
constexpr quint8 QHD2Uploaded = 0x08;
constexpr quint8 QHD2Measured = 0x10;
constexpr quint8 PrivateWebServer = 0x08;

struct VendorName
{
    const char *code;
    const char *name;
};

// Vendors whose private data we cannot read: only their name is shown.
constexpr VendorName PlainVendors[] = {
    {"TOAD", "Toadnode"}, {"GNUT", "Gnut"},       {"LIME", "Limewire"},
    {"GNUC", "Gnucleus"}, {"FURI", "Furi"},       {"MACT", "Mactella"},
    {"NAPS", "Napshare"}, {"CULT", "Cultivator"}, {"SNUT", "Swapnut"},
};

} // namespace

void cMSG::setMessage(const QByteArray &message)
{
    m_message = message;
}

std::optional<quint8> cMSG::byteAt(qsizetype pos) const
{
    if (pos < 0 || pos >= m_message.size())
        return std::nullopt;
    return static_cast<quint8>(m_message.at(pos));
}

std::optional<quint32> cMSG::uint32At(qsizetype pos) const
{
    if (pos < 0 || pos + 4 > m_message.size())
        return std::nullopt;
    return qFromLittleEndian<quint32>(m_message.constData() + pos);
}

std::optional<qint32> cMSG::uptimeAt(qsizetype pos) const
{
    const auto value = uint32At(pos);
    if (!value)
        return std::nullopt;
    // Values that do not fit a signed 32-bit field are taken as not given.
    return *value >= 0x80000000u ? 0 : static_cast<qint32>(*value);
}

QByteArray cMSG::bytesAt(qsizetype pos, qsizetype length, const QByteArray &fallback) const
{
    if (pos < 0 || pos + length > m_message.size())
        return fallback;
    return m_message.mid(pos, length);
}

qsizetype cMSG::nulFrom(qsizetype pos) const
{
    if (pos >= m_message.size())
        return -1;
    return m_message.indexOf('\0', pos);
}

QByteArray cMSG::GUID() const
{
    return bytesAt(0, GUIDLength, "ERROR");
}

int cMSG::byteOr(qsizetype pos, int fallback) const
{
    const auto value = byteAt(pos);
    return value ? int(*value) : fallback;
}

int cMSG::Function_ID() const
{
    return byteOr(FunctionPos, -1);
}

int cMSG::TTL() const
{
    return byteOr(TTLPos, -1);
}

int cMSG::Hops() const
{
    return byteOr(HopsPos, -1);
}

qint64 cMSG::Data_Length() const
{
    const auto length = uint32At(LengthPos);
    return length ? qint64(*length) : -1;
}

int cMSG::QueryHit_NumberOfFiles() const
{
    return byteOr(HitCountPos, -1);
}

int cMSG::QueryHit_Port() const
{
    if (HitPortPos + 2 > m_message.size())
        return -1;
    return qFromLittleEndian<quint16>(m_message.constData() + HitPortPos);
}

QString cMSG::QueryHit_IP() const
{
    if (HitIPPos + 4 > m_message.size())
        return QStringLiteral("255.255.255.255");
    const auto *ip = reinterpret_cast<const uchar *>(m_message.constData() + HitIPPos);
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

qint32 cMSG::QueryHit_Speed() const
{
    const auto speed = uint32At(HitSpeedPos);
    if (!speed)
        return -1;
    const auto value = static_cast<qint32>(*speed);
    return value < 0 ? 0 : value;
}

QByteArray cMSG::QueryHit_Guts() const
{
    if (m_message.size() < HitRecordsPos)
        return "error";
    return m_message.mid(HitRecordsPos);
}

QByteArray cMSG::QueryHit_ClientID() const
{
    if (m_message.size() < GUIDLength)
        return "ERROR";
    return m_message.right(GUIDLength);
}

std::vector<cMSG::HitRecord> cMSG::hitRecords() const
{
    std::vector<HitRecord> records;
    const int count = QueryHit_NumberOfFiles();
    // The servent identifier closes every hit: no record reaches into it.
    const qsizetype end = m_message.size() - GUIDLength;
    qsizetype pos = HitRecordsPos;
    for (int i = 0; i < count; ++i) {
        if (pos + RecordHeaderLength > end)
            break;
        const qsizetype nameEnd = nulFrom(pos + RecordHeaderLength);
        const qsizetype extensionsEnd = nameEnd < 0 ? -1 : nulFrom(nameEnd + 1);
        if (extensionsEnd < 0 || extensionsEnd >= end)
            break;
        HitRecord record;
        record.index = *uint32At(pos);
        record.size = *uint32At(pos + 4);
        record.name = m_message.mid(pos + RecordHeaderLength, nameEnd - pos - RecordHeaderLength);
        record.extensions = m_message.mid(nameEnd + 1, extensionsEnd - nameEnd - 1);
        records.push_back(std::move(record));
        pos = extensionsEnd + 1;
    }
    return records;
}

bool cMSG::QueryHit_TrailerFound()
{
    const int records = QueryHit_NumberOfFiles();
    if (records < 0)
        return false;
    // Each record: index and size (8 bytes), name, NUL, extension data, NUL. A record cut
    // short means the hit has no readable trailer.
    qsizetype pos = HitRecordsPos;
    for (int i = 0; i < records; ++i) {
        if (pos + RecordHeaderLength > m_message.size())
            return false;
        const qsizetype nameEnd = nulFrom(pos + RecordHeaderLength);
        if (nameEnd < 0)
            return false;
        const qsizetype extraEnd = nulFrom(nameEnd + 1);
        if (extraEnd < 0)
            return false;
        pos = extraEnd + 1;
    }
    m_trailerPos = pos;
    return m_trailerPos + MinimumTrailerTail < m_message.size();
}

bool cMSG::fitsInTrailer(qsizetype pos, qsizetype length) const
{
    return pos >= 0 && pos + length <= m_message.size() - GUIDLength;
}

std::optional<quint8> cMSG::trailerByteAt(qsizetype pos) const
{
    return fitsInTrailer(pos, 1) ? byteAt(pos) : std::nullopt;
}

QByteArray cMSG::QueryHit_Client() const
{
    return fitsInTrailer(m_trailerPos, 4) ? m_message.mid(m_trailerPos, 4) : "ERROR";
}

int cMSG::QueryHit_PublicLen() const
{
    return trailerByteAt(m_trailerPos + 4).value_or(1);
}

int cMSG::QueryHit_QHD1() const
{
    return trailerByteAt(m_trailerPos + 5).value_or(0);
}

int cMSG::QueryHit_QHD2() const
{
    return trailerByteAt(m_trailerPos + 6).value_or(0);
}

qint32 cMSG::QueryHit_Uptime() const
{
    const qsizetype pos = m_trailerPos + 5 + QueryHit_PublicLen() + 5;
    return fitsInTrailer(pos, 4) ? uptimeAt(pos).value_or(0) : 0;
}

void cMSG::readVendor(cSearchHitServer &server, qsizetype privatePos) const
{
    const QByteArray vendor = QueryHit_Client().toUpper();
    for (const VendorName &plain : PlainVendors) {
        if (vendor == plain.code) {
            server.shsVersion = QString::fromLatin1(plain.name);
            return;
        }
    }
    const bool ours = vendor == "CORV";
    // This vendor writes its private data like we do from its major version 2 on.
    const bool bear = vendor == "BEAR";
    if (!ours && !bear)
        return;
    const QString name = ours ? QStringLiteral("Corvalen") : QStringLiteral("Bearshare");
    // Flags, revision, minor, major, a spare byte and the uptime, all before the servent
    // identifier; a private area cut short is not read.
    const auto major = trailerByteAt(privatePos + 3);
    if (!fitsInTrailer(privatePos, 9) || (bear && *major < 2)) {
        server.shsVersion = name;
        return;
    }
    server.shsVersion = QStringLiteral("%1 %2.%3.%4")
                            .arg(name)
                            .arg(*major)
                            .arg(*byteAt(privatePos + 2))
                            .arg(*byteAt(privatePos + 1));
    server.shsWebServer = *byteAt(privatePos) & PrivateWebServer;
    server.shsUptime = *uptimeAt(privatePos + 5);
}

std::unique_ptr<cSearchHitServer>
cMSG::QueryHit_ServerStuff(qint32 speed, const QByteArray &serventID, const QString &ip)
{
    auto server = std::make_unique<cSearchHitServer>();
    server->shsIPPort = ip + QLatin1Char(':') + QString::number(QueryHit_Port());
    server->setShsServerGUID(serventID);
    server->shsSpeed = speed;

    bool openData = false;
    bool busy = false;
    bool uploaded = false;
    if (QueryHit_TrailerFound()) {
        const int publicLen = QueryHit_PublicLen();
        const auto qhd1 = trailerByteAt(m_trailerPos + 5);
        server->shsPushFlag = qhd1 && (*qhd1 & QHD1Push);
        const auto qhd2 = trailerByteAt(m_trailerPos + 6);
        if (publicLen == 2 && qhd2) {
            openData = true;
            busy = *qhd2 & QHD2Busy;
            uploaded = *qhd2 & QHD2Uploaded;
            server->shsRealSpeed = *qhd2 & QHD2Measured;
        }
        readVendor(*server, m_trailerPos + 5 + publicLen);
    }

    const bool measured = server->shsRealSpeed;
    if (!openData) {
        server->shsRank = 1;
        server->shsServerStatus = 1;
    } else if (busy) {
        server->shsRank = measured ? 3 : 0;
        server->shsServerStatus = 2;
    } else if (uploaded || measured) {
        server->shsRank = measured ? 5 : 2;
        server->shsServerStatus = 0;
    } else {
        server->shsRank = 1;
        server->shsServerStatus = 1;
    }
    if (server->shsPushFlag)
        server->shsServerStatus += 3;
    return server;
}

bool cMSG::CheckRoutedTTLAndHops() const
{
    const auto ttl = byteAt(TTLPos);
    const auto hops = byteAt(HopsPos);
    return ttl && hops && *hops < 16 && *ttl < 16;
}

bool cMSG::AdjustRoutedTTLandHops()
{
    const auto ttl = byteAt(TTLPos);
    const auto hops = byteAt(HopsPos);
    if (!ttl || !hops || *ttl <= 1 || *hops == 0xFF)
        return false;
    m_message[TTLPos] = static_cast<char>(*ttl - 1);
    m_message[HopsPos] = static_cast<char>(*hops + 1);
    return true;
}
