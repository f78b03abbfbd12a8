#pragma once

#include "monitorreceiver.h"
#include "pushuploadreceiver.h"
#include "spyreceiver.h"

class NodeLog;

// The spy, the query monitor and the push uploads of the node: each logs what reaches it;
// pushes then go on to the upload server.
class NodeWatchers : public SpyReceiver, public MonitorReceiver, public PushUploadReceiver
{
public:
    NodeWatchers(NodeLog &log, PushUploadReceiver &uploads) : m_log(log), m_uploads(uploads) {}

    bool SpyActive() const override { return true; }
    void SpyHit(cMSG &hitMessage) override;
    bool monitorShown() const override { return true; }
    void NewSearch(const QByteArray &text, qint32 number) override;
    void PushReceived(qint32 fileIndex, const QString &address, quint16 port,
                      const QByteArray &serventID) override;

private:
    NodeLog &m_log;
    PushUploadReceiver &m_uploads;
};
