#pragma once

#include "libraryreceiver.h"

#include <QStringList>

class NodeLog;
class frmSockets;

// Stands in for the library server: it answers a query at once with one query hit listing
// the shared names that contain the query's text (all of them for the whole-list request).
// The names come from the command line; no file is read or served.
class FakeLibrary : public LibraryReceiver
{
public:
    FakeLibrary(frmSockets &pool, NodeLog &log, const QStringList &sharedNames)
        : m_pool(pool), m_log(log), m_sharedNames(sharedNames)
    {
    }

    void queueSearch(const QByteArray &query, const QByteArray &guid, int socketIndex) override;

private:
    frmSockets &m_pool;
    NodeLog &m_log;
    QStringList m_sharedNames;
};
