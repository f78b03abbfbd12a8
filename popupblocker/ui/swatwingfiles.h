#pragma once

#include <QString>

// The files Swatwing brings along: its kill sound and its help page, written to the data
// folder when missing (a user's own changes to them stay).
namespace SwatwingFiles {

QString helpFile(const QString &dataFolder);
void writeMissing(const QString &dataFolder);

} // namespace SwatwingFiles
