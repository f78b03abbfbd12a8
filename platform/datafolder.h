#pragma once

#include "heldlock.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The data folder of a program ("corvalen", "swatwing", "tarnbell"): the folder that
// every file the program keeps lives in.
namespace DataFolder {

// Why a program cannot use its data folder: the file and the system's reason, or, for a
// folder another user owns, that user.
struct Problem
{
    QString file;
    QString reason;
    QString owner; // the folder's owner by name (by number where it has none), or empty
};

// "--home DIR" (or "--home=DIR") among the arguments, else the environment variable
// <PROGRAM>_HOME, else the application data folder, made or checked by makeOwn. The result is
// absolute, without a trailing "/"; empty when the folder cannot be used, and then `problem`
// says why.
QString resolve(const QString &program, const QStringList &arguments, Problem &problem);

// The folder as the running user's own: made when missing, with those above it (a folder the
// start makes is its own), then opened once and held (see HeldFolder); what was opened must
// belong to this user. What another user's files say (folders to share, commands to run) and
// where their links lead are that user's to decide, never another's rights to follow. The
// problem when it cannot be made or opened, or is another user's.
std::optional<Problem> makeOwn(const QString &folder);

// The same for a folder opened already, handed over by the program that checked it; the
// descriptor is held, or closed with the problem.
std::optional<Problem> adopt(const QString &folder, int descriptor);

// The files a program keeps in its data folder and saves whole, by their paths.
struct KeptFiles
{
    // Read at start: one that exists but cannot be read would pass for a first start, and its
    // defaults would be written over it.
    QStringList settings;
    // The others (lists, the host cache, the library's page, copies of built-in files).
    QStringList others;
};

// One running copy per data folder: the kernel lock on the lock file "<program>.lock" in the
// folder, held for as long as the result lives. Whether a copy runs is that lock's answer alone:
// a file whose lock is free is a dead copy's, whatever it names, and is taken over by taking its
// lock and, while held, replacing it by a new one. A lock file of the user's that cannot be
// opened is taken for a running copy's (a line names it); anything else of the user's in its
// place, a link included, is a problem. What another user left there is replaced (see
// replaceOthersLockFile). The lock file is the user's alone (see LockFileMode). Held, the
// settings files are checked too. Once all is well, what saves of the kept files that were
// killed left goes (see UnfinishedSaves).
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
Lock lock(const QString &folder, const QString &program, const KeptFiles &kept = {});

} // namespace DataFolder
