#pragma once

#include "searchreceiver.h"

#include <QByteArray>
#include <QString>

#include <array>

class NodeLog;
class frmSockets;

// The node's own searches and pushes: three search slots taken in turn, and a log line for
// every hit that answers one of them.
class NodeSearches : public SearchReceiver
{
public:
    static constexpr int Slots = 3;

    NodeSearches(frmSockets &pool, NodeLog &log) : m_pool(pool), m_log(log) {}

    // Sends a new query with the text to every connection.
    void sendQuery(const QString &text);
    // Sends the last query again, unchanged: the network has seen it.
    void repeatQuery();
    // Asks the servent to connect back and offer the file.
    void sendPush(const QByteArray &serventID, qint32 fileIndex);

    int CheckGUID(const QByteArray &guid) const override;
    void SearchHit(int slot, cMSG &hitMessage) override;

private:
    frmSockets &m_pool;
    NodeLog &m_log;
    std::array<QByteArray, Slots> m_guids;
    int m_next = 0;
    QByteArray m_lastQuery;
};
