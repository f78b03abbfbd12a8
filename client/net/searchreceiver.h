#pragma once

#include <QByteArray>

class cMSG;

// The search slots' side of the query-hit handler: hits that answer one of the client's own
// searches.
class SearchReceiver
{
public:
    virtual ~SearchReceiver() = default;

    // The slot (0, 1 or 2) whose search has this message identifier, else -1.
    virtual int CheckGUID(const QByteArray &guid) const = 0;
    // One query hit for the slot. The message is read before the call returns; the caller
    // reuses it for the next hit.
    virtual void SearchHit(int slot, cMSG &hitMessage) = 0;
};
