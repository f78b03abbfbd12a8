/*
 * Copies one speed entry's limits and the firewall choice into the settings it is given, changing
 * them in place.
 */
#include "setuppresets.h"

#include "globals.h"

namespace SetupPresets {

void ApplyConnectionPreset(Globals &g, int index, bool firewalled)
{
    // An index such as -1 or 6 leaves the limits as they were; the switches below are set all the
    // same.
    if (index >= 0 && index < int(Speeds.size())) {
        const SpeedPreset &p = Speeds[size_t(index)];
        g.GraphMaximum = p.graphMaximum;
        g.MaximumHosts = p.maximumHosts;
        g.MaximumTotalUploads = p.maximumTotalUploads;
        g.MaximumPerHostUploads = p.maximumPerHostUploads;
        g.MaximumUploadSpeed = p.maximumUploadSpeed;
        g.MaximumTotalDownloads = p.maximumTotalDownloads;
    }
    g.Firewalled = firewalled;
    g.AllowIncoming = !firewalled;
    g.TryPushes = !firewalled;
    g.IgnoreFirewall = firewalled;
}

} // namespace SetupPresets
