#pragma once

#include <QByteArray>
#include <QString>

class cSocket;

// What the socket pool hands to the downloads: push answers, reply headers, file data and
// the end of download streams.
class DownloadReceiver
{
public:
    virtual ~DownloadReceiver() = default;

    // A whole "GIV" answer; true when it matched a download waiting for it (the socket is then
    // the download's, kind 3, and its request has been sent).
    virtual bool PushConnectionOpened(const QByteArray &givRequest, int socketNumber) = 0;
    // The reply head without its blank line; true lets the file data start.
    virtual bool HandleDownloadResponse(const QByteArray &header, const QString &downloadKey) = 0;
    // Ends with the socket's slot released (frmSockets::releaseSlot).
    virtual void KillADownload(const QString &downloadKey, int codeNumber,
                               const QString &reason) = 0;
    virtual void SendDownloadRequest(const QString &downloadKey) = 0;
    // The peer closed the stream in order, after the data it sent reached DownloadToFile.
    virtual void DownloadClosedByPeer(const QString &downloadKey) = 0;
    // Takes the file data waiting in the socket's buffer.
    virtual void DownloadToFile(cSocket &socket) = 0;
    virtual void setHostName(const QString &downloadKey, const QString &name) = 0;
};
