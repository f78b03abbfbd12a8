#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

// The data folder of a program ("corvalen", "swatwing", "tarnbell"): the folder that
// every file the program keeps lives in.
namespace DataFolder {

// "--home DIR" (or "--home=DIR") among the arguments, else the environment variable
// <PROGRAM>_HOME, else the application data folder. The folder is made when missing. The
// result is absolute, without a trailing "/"; empty when the folder cannot be made.
QString resolve(const QString &program, const QStringList &arguments);

// One running copy per data folder: the lock file "<program>.lock" in the folder, held for as
// long as the result lives. A lock left by a copy that died is taken over.
struct Lock
{
    enum class State
    {
        Held,  // ours now
        InUse, // another running copy holds it
        Failed // the lock file cannot be made (a folder we may not write to)
    };
    State state = State::Failed;
    std::unique_ptr<QLockFile> file;
};
Lock lock(const QString &folder, const QString &program);

} // namespace DataFolder
