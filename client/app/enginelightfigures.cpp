/*
 * Fetches each figure at the moment of the call and caches nothing: connection figures come from
 * the connection manager, transfer limits straight from the global settings. The manager is held
 * by reference and must outlive this object.
 */
#include "enginelightfigures.h"

#include "cconnectionmanager.h"
#include "globals.h"

int EngineLightFigures::IncomingConnections() const
{
    return m_connections.IncomingConnections();
}

int EngineLightFigures::OutgoingConnections() const
{
    return m_connections.OutgoingConnections();
}

int EngineLightFigures::ConnectionsEstablished() const
{
    return m_connections.ConnectionsEstablished();
}

int EngineLightFigures::MaximumConnections() const
{
    return m_connections.MaximumConnections();
}

bool EngineLightFigures::AllowIncoming() const
{
    return m_connections.AllowIncoming();
}

bool EngineLightFigures::AutoConnect() const
{
    return m_connections.AutoConnect();
}

int EngineLightFigures::MaximumUploadsTotal() const
{
    // Read from the settings, so a changed limit shows at the next call.
    return globals().MaximumTotalUploads;
}

int EngineLightFigures::MaximumUploadsPerHost() const
{
    return globals().MaximumPerHostUploads;
}

int EngineLightFigures::MaximumDownloadsTotal() const
{
    return globals().MaximumTotalDownloads;
}
