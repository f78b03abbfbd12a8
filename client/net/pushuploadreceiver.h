#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The uploads' side of a push for the client's own servent identifier: connect out to the
// requester and serve it the file. The push handler passes on only requests to a routable
// address other than the client's own, with a port, from an address not blocked, and only
// while fewer than MessageRouter::MaximumPushConnects push connections are being made.
class PushUploadReceiver
{
public:
    virtual ~PushUploadReceiver() = default;

    // fileIndex as the query hit gave it; address dotted without a port.
    virtual void PushReceived(qint32 fileIndex, const QString &address, quint16 port,
                              const QByteArray &serventID) = 0;
};
