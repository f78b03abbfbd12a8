/*
 * Picks the type for an incoming connect, adding handshakes still pending to the live counts so
 * that they already take up places.
 */
#include "connectionreceiver.h"

#include "modmain.h"

int ConnectionReceiver::admitIncoming(const QString &address, const PendingLinks &pending) const
{
    if (!AllowIncoming())
        return NotAdmitted;
    if (modMain::IsAlwaysAllowed(address) ||
        ConnectionsEstablished() + pending.incoming < MaximumConnections())
        return TypeIncoming;
    if (TempConnections() + pending.helpers < MaximumHelpers)
        return TypeHelper;
    return NotAdmitted;
}
