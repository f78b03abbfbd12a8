#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class cSearchHitServer;

// The rules the search slots and the spy share to judge a file and read the search boxes.
namespace SearchFilters {

// The type box's text as a list of extensions: "All" none, "Video", "Sound" and "Images" the
// settings' lists, any other text itself in lower case (compared exactly, letter case
// included).
QString typeList(const QString &typeBox);
// The worm's file: exactly 8192 bytes, extension "exe" or none.
bool isWorm(qint64 size, const QString &extension);
// Whether an extension occurs in a type list; an empty list, or "all" in any case, takes
// every extension.
bool matchesFileType(const QString &types, const QString &extension);
// Whether the ignored-extensions setting drops the extension.
bool ignoredExtension(const QString &extension);
// A box's text as the nearest whole number (a half to the even one); none when it is no
// number or does not fit 32 bits. Group separators are allowed.
std::optional<qint32> boxNumber(const QString &text);
// A size box in KB as bytes; none when it is no number or the bytes do not fit 32 bits.
std::optional<qint32> boxBytes(const QString &kilobytes);

// The host checks after the block list and the speed: full hosts, firewalled hosts and hosts
// that cannot be reached directly (an address that is not routable, or port 0), which become
// push-only. The searches drop full hosts of status 2 and 5 and add 3 to the status of a host
// made push-only; the spy drops status 2 only and leaves the status as it is. False drops
// the hit.
enum class HostRules
{
    Search,
    Spy
};
bool acceptHost(cSearchHitServer &host, const QString &address, int port, HostRules rules);

} // namespace SearchFilters
