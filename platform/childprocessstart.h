#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// How the programs start a program: with an argument list, never through a shell, and with no
// descriptor of theirs but standard input, output and error (CloseOnExec).
namespace ChildProcessStart {

// QProcess::start for a program that catches the stop signals (TerminationWatcher). Qt makes
// the child with vfork: until it executes, the child runs on a small stack in this program's
// memory, where a stop (a terminal's Ctrl+C reaches the child too) must not run the handler.
// The stop signals stay blocked in the calling thread while the child is made; the child,
// after the process's own child modifier, drops a stop that came meanwhile and takes back
// their default action, as executing would give it, before it unblocks them.
void start(QProcess &process, const QString &program, const QStringList &arguments);

// QProcess::startDetached: a program that lives on by itself. False when it could not start.
bool startDetached(const QString &program, const QStringList &arguments,
                   const QString &workingDirectory = {});

} // namespace ChildProcessStart
