/*
 * Turns transfer figures, sizes, integers and header texts into the forms the client shows or
 * sends. CalcRate yields bytes per millisecond, which equals thousands of bytes per second, the
 * unit FormatSpeed expects, so one feeds the other without scaling. Speeds and sizes read their
 * display choice from globals() at each call and leave the digits to formatNumber. The byte and
 * header routines keep no state and answer unusable input with zeros or an empty array instead of
 * an error.
 */
#include "modglobalthings.h"

#include "globals.h"
#include "numberformat.h"
#include "tickcount.h"
#include "urlopener.h"

#include <QRegularExpression>
#include <QtEndian>

#include <cmath>

namespace modGlobalThings {

QString FormatSpeed(float rate)
{
    const bool bits = globals().SpeedFormat != 0;
    // Widened to double first, so that eight times a large float cannot overflow; only an infinite
    // or NaN rate reaches "unknown".
    const double value = bits ? double(rate) * 8 : double(rate);
    if (!std::isfinite(value))
        return QStringLiteral("unknown");
    double shown;
    const char *unit;
    // Strictly above 1000: exactly 1000 still shows as "1000 KBps", while 1500 becomes "1.5 MBps".
    if (value > 1000) {
        shown = value / 1000;
        unit = bits ? " Mbps" : " MBps";
    } else if (value >= 1) {
        shown = value;
        unit = bits ? " Kbps" : " KBps";
    } else {
        shown = value * 1000;
        unit = bits ? " bps" : " Bps";
    }
    // The pattern is chosen before rounding: 9.99 shows as "10.0".
    const QString pattern = shown >= 10 ? QStringLiteral("0") : QStringLiteral("0.0");
    return formatNumber(shown, pattern) + QLatin1String(unit);
}

float CalcRate(double newBytes, double oldBytes, quint32 newTick, quint32 oldTick)
{
    const qint32 ticks = tickDiff(newTick, oldTick);
    if (ticks == 0)
        return 0;
    const double rate = (newBytes - oldBytes) / ticks;
    // The limit lies just below the largest float, so the cast at the end stays in range.
    if (!std::isfinite(rate) || std::fabs(rate) > 3.4e38)
        return 0;
    return float(rate);
}

QString formatSize(double bytes)
{
    const qint32 index = globals().FileSizeDisplay;
    const char *pattern = SizeFormats[index >= 0 && index < 3 ? index : 0];
    return formatNumber(bytes, QLatin1String(pattern));
}

QByteArray IntToString(qint32 n)
{
    // The range covers signed and unsigned 16-bit numbers: -1 and 65535 both pack to FF FF, and
    // 6346 to CA 18.
    if (n < -65536 || n > 65535)
        return QByteArray(2, '\0');
    const quint16 value = quint16(n & 0xFFFF);
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray LongToString(qint32 n)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(quint32(n), bytes.data());
    return bytes;
}

double StringToLong(const QByteArray &bytes)
{
    // A double holds each 32-bit value exactly: FF FF FF FF gives 4294967295, not -1.
    if (bytes.size() < 4)
        return 0;
    return double(qFromLittleEndian<quint32>(bytes.constData()));
}

QString GetExtension(const QString &name)
{
    // A dot in a folder name is no extension: look only at the last part of a path.
    const QString fileName = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

QByteArray GetHeaderValue(const QByteArray &text, const QByteArray &name)
{
    if (name.isEmpty())
        return {};
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        // Near the end mid() returns fewer bytes than the name has, so the comparison fails
        // without reading past the text. The first matching line wins.
        if (text.mid(lineStart, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
            QByteArray rest = text.mid(lineStart + name.size());
            // Blanks go from both ends of the whole rest, then the line ends at its break:
            // blanks between a value and its CR stay.
            qsizetype from = 0;
            while (from < rest.size() && (rest[from] == ' ' || rest[from] == '\t'))
                ++from;
            qsizetype to = rest.size();
            while (to > from && (rest[to - 1] == ' ' || rest[to - 1] == '\t'))
                --to;
            rest = rest.mid(from, to - from);
            qsizetype lineEnd = rest.size();
            for (qsizetype i = 0; i < rest.size(); ++i) {
                if (rest[i] == '\r' || rest[i] == '\n') {
                    lineEnd = i;
                    break;
                }
            }
            return rest.left(lineEnd);
        }
        const qsizetype next = text.indexOf('\n', lineStart);
        if (next < 0)
            break;
        lineStart = next + 1;
    }
    return {};
}

QByteArray GetFirstLine(const QByteArray &text)
{
    const qsizetype end = text.indexOf("\r\n");
    return end < 0 ? text : text.left(end);
}

void OpenURL(const QString &target)
{
    UrlOpener::open(UrlOpener::fromTarget(target));
}

} // namespace modGlobalThings
