#include "connectionreceiver.h"

#include "modmain.h"

int ConnectionReceiver::admitIncoming(const QString &address) const
{
    if (!AllowIncoming())
        return NotAdmitted;
    if (modMain::IsAlwaysAllowed(address) || ConnectionsEstablished() < MaximumConnections())
        return TypeIncoming;
    if (TempConnections() < MaximumHelpers)
        return TypeHelper;
    return NotAdmitted;
}
