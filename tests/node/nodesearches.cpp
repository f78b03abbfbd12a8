/*
 * Builds the node's own query and push messages, broadcasts them through the pool, and logs the
 * hits that come back. sendQuery() remembers each query's GUID in a slot; CheckGUID() finds the
 * slot for a GUID, and SearchHit() prints that slot with the results.
 */
#include "nodesearches.h"

#include "broadcasts.h"
#include "cmessages.h"
#include "cmsg.h"
#include "globals.h"
#include "messagebuilders.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "nodelog.h"

namespace {

// Servent ID 16, file index 4, IP address 4 and port 2 bytes.
constexpr qint64 PushPayloadLength = 26;

} // namespace

void NodeSearches::sendQuery(const QString &text)
{
    const QByteArray guid = modMain::NewGuidString();
    // Minimum speed 0, the text, its NUL.
    const QByteArray payload = modGlobalThings::IntToString(0) + text.toLatin1() + '\0';
    const std::optional<QByteArray> header =
        modMain::MakeHeader(guid, cMSG::Query, globals().TTL, 0, payload.size());
    if (!header)
        return;
    // The slots form a ring: a fourth query takes slot 0 again, and from then on CheckGUID() gives
    // -1 for the first query's GUID.
    m_guids[m_next] = guid;
    m_next = (m_next + 1) % Slots;
    m_lastQuery = *header + payload;
    // The GUID is registered as our own before the query leaves, so the record exists by the time
    // anything can answer.
    cMessages::instance().AddQuery(guid, cMessages::OwnQuery);
    modMain::BroadcastSearch(m_pool, m_lastQuery, cMessages::OwnQuery);
}

// Reuses the stored bytes, GUID included, so no slot is taken. Before the first query there is
// nothing to send.
void NodeSearches::repeatQuery()
{
    if (!m_lastQuery.isEmpty())
        modMain::BroadcastSearch(m_pool, m_lastQuery, cMessages::OwnQuery);
}

void NodeSearches::sendPush(const QByteArray &serventID, qint32 fileIndex)
{
    const Globals &g = globals();
    const std::optional<QByteArray> header =
        modMain::MakeHeader(modMain::NewGuidString(), cMSG::Push, g.TTL, 0, PushPayloadLength);
    // The header already states a fixed payload length, so an ID of another size would make it
    // disagree with the bytes that follow.
    if (!header || serventID.size() != cMSG::GUIDLength)
        return;
    modMain::BroadcastPush(m_pool, *header + serventID + modGlobalThings::LongToString(fileIndex) +
                                       g.MyIPBytes + g.MyPortBytes);
}

int NodeSearches::CheckGUID(const QByteArray &guid) const
{
    for (int slot = 0; slot < Slots; ++slot) {
        if (m_guids[slot] == guid)
            return slot;
    }
    return -1;
}

void NodeSearches::SearchHit(int slot, cMSG &hitMessage)
{
    m_log.line(QStringLiteral("hit slot %1 servent %2 results %3 from %4:%5 bytes %6")
                   .arg(slot)
                   .arg(modMain::GuidStringToHex(hitMessage.QueryHit_ClientID()))
                   .arg(hitMessage.QueryHit_NumberOfFiles())
                   .arg(hitMessage.QueryHit_IP())
                   .arg(hitMessage.QueryHit_Port())
                   .arg(QString::fromLatin1(hitMessage.getMessage().toHex().toUpper())));
    for (const cMSG::HitRecord &record : hitMessage.hitRecords())
        m_log.line(QStringLiteral("hit file %1 size %2 name %3")
                       .arg(record.index)
                       .arg(record.size)
                       .arg(QString::fromLatin1(record.name)));
}
