#pragma once

// What the status lights work their states out from: the connections, the uploads and the
// downloads with their limits.
class LightFigures
{
public:
    virtual ~LightFigures() = default;

    virtual int IncomingConnections() const = 0;
    virtual int OutgoingConnections() const = 0;
    virtual int ConnectionsEstablished() const = 0;
    virtual int MaximumConnections() const = 0;
    virtual bool AllowIncoming() const = 0;
    virtual bool AutoConnect() const = 0;
    virtual int UploadsRunning() const = 0;
    virtual int MaximumUploadsTotal() const = 0;
    virtual int MaximumUploadsPerHost() const = 0;
    virtual int DownloadCount() const = 0;
    virtual int MaximumDownloadsTotal() const = 0;
};
