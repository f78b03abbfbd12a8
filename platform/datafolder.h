#pragma once

#include "heldlock.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The data folder of a program ("corvalen", "swatwing", "tarnbell"): the folder that
// every file the program keeps lives in.
namespace DataFolder {

// Why a program cannot use its data folder: the file and the system's reason.
struct Problem
{
    QString file;
    QString reason;
};

// "--home DIR" (or "--home=DIR") among the arguments, else the environment variable
// <PROGRAM>_HOME, else the application data folder. The folder is made when missing. The
// result is absolute, without a trailing "/"; empty when the folder cannot be made, and then
// `problem` says why.
QString resolve(const QString &program, const QStringList &arguments, Problem &problem);

// Makes the folder and those above it that are missing; the reason when it cannot, naming
// the folder.
std::optional<Problem> make(const QString &folder);

// One running copy per data folder: the kernel lock on the lock file "<program>.lock" in the
// folder, held for as long as the result lives. Whether a copy runs is that lock's answer alone:
// a file whose lock is free is a dead copy's and is taken over at once, whatever it names, also
// one that another user's copy left, where the folder lets this user replace it. Held, the
// settings files the program reads at start are checked too: one that exists but cannot be
// read would pass for a first start, and its defaults would be written over it.
struct Lock
{
    enum class State
    {
        Held,  // ours now
        InUse, // a copy that runs on this machine holds it
        Failed // the folder cannot be used: `problem` says why, and nothing was kept
    };
    State state = State::Failed;
    Problem problem;
    std::unique_ptr<HeldLock> file;
};
Lock lock(const QString &folder, const QString &program, const QStringList &settingsFiles = {});

} // namespace DataFolder
