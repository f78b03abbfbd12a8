/*
 * Judges hosts and files of query hits against the settings and turns the text of the search boxes
 * into numbers and extension lists. Box text goes through boxValue and nearestWhole, and for sizes
 * on through boxBytes; an empty optional at one step ends the chain. Settings are read from
 * globals() at each call, so a changed setting counts from the next hit on.
 */
#include "searchfilters.h"

#include "csearchhitserver.h"
#include "globals.h"
#include "modmain.h"

#include <cmath>
#include <limits>

namespace SearchFilters {

namespace {

constexpr qint64 WormSize = 8192;

std::optional<qint32> nearestWhole(double value)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range test must come before
    // the cast, because converting a double that does not fit is undefined.
    const double whole = std::nearbyint(value);
    if (!std::isfinite(whole) || whole < std::numeric_limits<qint32>::min() ||
        whole > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(whole);
}

std::optional<double> boxValue(const QString &text)
{
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QString typeList(const QString &typeBox)
{
    const Globals &g = globals();
    if (typeBox == QLatin1String("All"))
        return QString();
    if (typeBox == QLatin1String("Video"))
        return g.VideoExtensions;
    if (typeBox == QLatin1String("Sound"))
        return g.SoundExtensions;
    if (typeBox == QLatin1String("Images"))
        return g.ImageExtensions;
    return typeBox.toLower();
}

bool isWorm(qint64 size, const QString &extension)
{
    return size == WormSize && (extension.isEmpty() || extension == QLatin1String("exe"));
}

bool matchesFileType(const QString &types, const QString &extension)
{
    if (types.isEmpty() || types.toLower() == QLatin1String("all"))
        return true;
    return types.contains(extension);
}

bool ignoredExtension(const QString &extension)
{
    const Globals &g = globals();
    return g.IgnoreExtensions && !g.IgnoredExtensions.isEmpty() &&
           g.IgnoredExtensions.contains(extension);
}

std::optional<qint32> boxNumber(const QString &text)
{
    const std::optional<double> value = boxValue(text);
    return value ? nearestWhole(*value) : std::nullopt;
}

std::optional<qint32> boxBytes(const QString &kilobytes)
{
    const std::optional<qint32> kb = boxNumber(kilobytes);
    if (!kb)
        return std::nullopt;
    // Multiplied in 64 bits so that the range test sees the true product: 2097151 KB gives
    // 2147482624 and fits, 2097152 KB gives 2147483648, one too many.
    const qint64 bytes = qint64(*kb) * 1024;
    if (bytes < std::numeric_limits<qint32>::min() || bytes > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(bytes);
}

bool acceptHost(cSearchHitServer &host, const QString &address, int port, HostRules rules)
{
    const Globals &g = globals();
    const bool search = rules == HostRules::Search;
    const int status = host.shsServerStatus;
    if (g.IgnoreFull && (status == 2 || (search && status == 5)))
        return false;
    if (host.shsPushFlag) {
        if (g.IgnoreFirewall)
            return false;
        host.shsWebServer = false;
    } else if (!modMain::IsRoutableIP(address) || port <= 0) {
        if (g.IgnoreFirewall)
            return false;
        host.shsWebServer = false;
        host.shsPushFlag = true;
        // The status was read before this, so the raised value plays no part in the test for full
        // hosts above: a search host of status 1 passes and leaves as 4.
        if (search)
            host.shsServerStatus = qint16(host.shsServerStatus + 3);
    }
    return true;
}

} // namespace SearchFilters
