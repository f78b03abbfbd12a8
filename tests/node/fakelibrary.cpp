/*
 * Answers a query within the call that delivers it: matching shared names are packed into one
 * query hit, which goes back on the socket the query came from, and the hit is logged only after
 * the send succeeds.
 */
#include "fakelibrary.h"

#include "csocket.h"
#include "frmsockets.h"
#include "modglobalthings.h"
#include "nodelog.h"
#include "queryhitreply.h"
#include "tickcount.h"

namespace {

constexpr qint32 FileSize = 1000;

} // namespace

void FakeLibrary::queueSearch(const QByteArray &query, const QByteArray &guid, int socketIndex)
{
    // Trimming turns a query of blanks into empty text, which every name contains, so the whole
    // list matches.
    const QString text = QString::fromLatin1(query).trimmed();
    if (m_log.showsMessages())
        m_log.line(QStringLiteral("library query \"%1\" socket %2")
                       .arg(QString::fromLatin1(query))
                       .arg(socketIndex));
    QByteArray records;
    int count = 0;
    // The result count of a query hit is one byte, so matching stops at 255.
    for (int i = 0; i < m_sharedNames.size() && count < 255; ++i) {
        if (!m_sharedNames[i].contains(text, Qt::CaseInsensitive))
            continue;
        records += modGlobalThings::LongToString(i) + modGlobalThings::LongToString(FileSize) +
                   m_sharedNames[i].toUtf8() + '\0' + '\0';
        ++count;
    }
    if (count == 0)
        return;
    const std::optional<QByteArray> hit =
        MakeQueryHitReply(guid, records, count, currentQueryHitIdentity(0, GetTickCount()));
    cSocket *socket = m_pool.Sockets(socketIndex);
    if (!hit || !socket || !SendQueryHitReply(*socket, *hit))
        return;
    m_log.line(QStringLiteral("library hit \"%1\" socket %2 results %3")
                   .arg(QString::fromLatin1(query))
                   .arg(socketIndex)
                   .arg(count));
}
