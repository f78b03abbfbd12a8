#pragma once

#include <QString>

#include <array>

struct Globals;

// What the setup wizard's connection page decides: the speed entry sets the limits that suit
// it, the firewall box how the client takes connections.
namespace SetupPresets {

struct SpeedPreset
{
    const char *entry;
    qint32 connectionSpeed;
    qint32 graphMaximum;
    qint32 maximumHosts;
    qint32 maximumTotalUploads;
    qint32 maximumPerHostUploads;
    qint32 maximumUploadSpeed;
    qint32 maximumTotalDownloads;
};

// In the order of the speed list; "Unknown" takes the modem's limits.
inline constexpr std::array<SpeedPreset, 6> Speeds = {{
    {"Modem", 33, 50, 4, 2, 1, 30, 2},
    {"ISDN", 64, 100, 6, 3, 1, 50, 3},
    {"DSL/Cable", 512, 200, 8, 4, 1, 100, 4},
    {"T1", 1000, 500, 10, 6, 1, 200, 6},
    {"T3/LAN", 10000, 500, 10, 6, 1, 200, 6},
    {"Unknown", 0, 50, 4, 2, 1, 30, 2},
}};

// The limits of speed entry `index` (none outside the list) and the firewall switches.
void ApplyConnectionPreset(Globals &g, int index, bool firewalled);

} // namespace SetupPresets
