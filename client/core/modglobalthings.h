#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// Small routines of the client: speeds and rates, byte packing, header texts, opening URLs.
namespace modGlobalThings {

// rate in thousands of bytes per second, shown in bytes or bits by SpeedFormat:
// '500 Bps', '1.0 KBps', '12 KBps', '1.5 MBps'; "unknown" when it cannot be shown.
QString FormatSpeed(float rate);
// (newBytes - oldBytes) / (newTick - oldTick): bytes per millisecond; 0 for equal ticks.
float CalcRate(double newBytes, double oldBytes, quint32 newTick, quint32 oldTick);
// A size in bytes in the format that FileSizeDisplay chooses from SizeFormats.
QString formatSize(double bytes);

// Byte packing, least significant byte first.
QByteArray IntToString(qint32 n);             // 2 bytes; -65536 to 65535, else two zero bytes
QByteArray LongToString(qint32 n);            // 4 bytes
double StringToLong(const QByteArray &bytes); // first 4 bytes unsigned; 0 when shorter

// The lower-case extension of a file name or path without its dot; "" when none.
QString GetExtension(const QString &name);
// The value of a header line "name value": the name (with its colon) is matched without
// regard to case at the start of a line; "" when absent.
QByteArray GetHeaderValue(const QByteArray &text, const QByteArray &name);
// The text before the first CR LF; the whole text when it has none.
QByteArray GetFirstLine(const QByteArray &text);

// Opens a URL or a file path with the desktop's default application (UrlOpener).
void OpenURL(const QString &target);

} // namespace modGlobalThings
