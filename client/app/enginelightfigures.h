#pragma once

#include "lightfigures.h"

class cConnectionManager;

// The status lights' figures from the engine: the connections now; until uploads and
// downloads run, none of them runs and their limits are the settings'.
class EngineLightFigures : public LightFigures
{
public:
    explicit EngineLightFigures(const cConnectionManager &connections) : m_connections(connections)
    {
    }

    int IncomingConnections() const override;
    int OutgoingConnections() const override;
    int ConnectionsEstablished() const override;
    int MaximumConnections() const override;
    bool AllowIncoming() const override;
    bool AutoConnect() const override;
    int UploadsRunning() const override { return 0; }
    int MaximumUploadsTotal() const override;
    int MaximumUploadsPerHost() const override;
    int DownloadCount() const override { return 0; }
    int MaximumDownloadsTotal() const override;

private:
    const cConnectionManager &m_connections;
};
