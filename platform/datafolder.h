#pragma once

#include <QString>
#include <QStringList>

// The data folder of a program ("corvalen", "swatwing", "tarnbell"): the folder that
// every file the program keeps lives in.
namespace DataFolder {

// "--home DIR" (or "--home=DIR") among the arguments, else the environment variable
// <PROGRAM>_HOME, else the application data folder. The folder is made when missing. The
// result is absolute, without a trailing "/"; empty when the folder cannot be made.
QString resolve(const QString &program, const QStringList &arguments);

} // namespace DataFolder
