#pragma once

#include <QByteArray>

// The library server's side of the query handler: it matches queued queries against the shared
// files and answers matches later with a query hit on the socket the query came from.
class LibraryReceiver
{
public:
    virtual ~LibraryReceiver() = default;

    // query: the text as it arrived (one character per byte); guid: the query's 16-byte
    // identifier; socketIndex: the pool slot to answer on.
    virtual void queueSearch(const QByteArray &query, const QByteArray &guid, int socketIndex) = 0;
};
