#include "cmessages.h"

cMessages &cMessages::instance()
{
    static cMessages messages;
    return messages;
}

void cMessages::release()
{
    // Emptied in place, so that references taken before stay valid.
    instance() = cMessages();
}

int cMessages::AddPing(const QByteArray &guid, int socketIndex)
{
    return m_pings.add(guid, socketIndex) ? 1 : 0;
}

bool cMessages::AddQuery(const QByteArray &guid, int socketIndex)
{
    return m_queries.add(guid, socketIndex);
}

void cMessages::AddHit(int socketIndex, const QByteArray &serventID)
{
    m_pushes.add(serventID, socketIndex);
}

void cMessages::RemoveDeadSocketsMessages(int socketIndex)
{
    RemoveDeadPings(socketIndex);
    RemoveDeadSearches(socketIndex);
    RemoveDeadPush(socketIndex);
}
