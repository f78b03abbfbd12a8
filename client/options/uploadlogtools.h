#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The tools beside the upload log of the program folder: putting the log aside under a
// dated name, running the outside analyser CorvalenStats.bat over it and opening its report
// stats/index.html.
namespace UploadLogTools {

// The clock Reset names the copy by; tests set a fixed one, an empty one restores the
// local time.
using Clock = std::function<QDateTime()>;
void setClock(Clock clock);

// "uploads" + month_day_year_hour_minute_second + ".txt", no leading zeros.
QString rotatedName(const QDateTime &when);

// Renames logs/uploads.txt to the dated name of this moment; the next logged request starts
// a new log. Nothing is deleted: when the rename fails the log stays as it is. A logs folder
// that is another user's link is not followed (see KeptPath).
bool resetLog(const QString &programFolder);

// Why the analyser may not be started: it must be a regular executable file of this user
// that neither the group nor others can change. Empty when it may.
QString analyzerRefusal(const QString &programFolder);
// Starts the analyser with the argument "0" in the program folder, without a shell; when it
// is refused or cannot start a message says why.
bool analyze(const QString &programFolder);

// Opens the analyser's report with the desktop.
void viewAnalysis(const QString &programFolder);

} // namespace UploadLogTools
