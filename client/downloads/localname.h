#pragma once

#include <QByteArray>
#include <QString>

// The one name a download's file has on this machine, made from the name the network offers.
namespace LocalName {

inline constexpr int MaximumBytes = 200;

// A name the downloads take in at all: not empty, not "." or "..", and without CR, LF or NUL
// (which would break a request line or a line of downloads.txt).
bool acceptable(const QByteArray &name);

// "/" and control characters become "_", then the name is cut to MaximumBytes, keeping its
// extension and whole UTF-8 characters. Empty for a name that is not acceptable.
QString make(const QByteArray &name);

} // namespace LocalName
