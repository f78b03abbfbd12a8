#pragma once

#include <QByteArray>
#include <QString>

// What the socket pool hands to the upload server: requests, the end of upload streams,
// the connect of an outgoing push connection.
class UploadReceiver
{
public:
    virtual ~UploadReceiver() = default;

    // The whole header block of a request on the socket; the upload server answers it and
    // sets the socket's list key to its upload record.
    virtual void HandleUploadRequest(const QByteArray &request, int socketIndex) = 0;
    // Each of these ends with the socket's slot released (frmSockets::releaseSlot).
    virtual void KillAnUpload(const QString &listKey) = 0;
    virtual void KillBadUpload(int socketIndex) = 0;
    // The outgoing push connection of the upload is up: send its GIV line.
    virtual void SendGivCommand(const QString &listKey) = 0;
    virtual void AddInfoLine(const QString &listKey, const QString &text) = 0;
    virtual void setHostName(const QString &listKey, const QString &name) = 0;
    // Uploads transferring now.
    virtual int transferringCount() const = 0;
    // Some bytes of the upload's socket went out; all that was handed to it went out.
    virtual void SendProgress(const QString &listKey) { Q_UNUSED(listKey); }
    virtual void SendComplete(const QString &listKey) { Q_UNUSED(listKey); }
};
