#pragma once

#include <QObject>

#include <csignal>

// Turns SIGINT, SIGTERM and SIGHUP (its terminal closed) into a Qt signal on the event loop, so
// that a program can shut down in order (save what it keeps) when asked to stop. The signals
// are caught while any watcher lives; each watcher tells every stop that the event loop sees
// while it lives, also one that came before it, while an earlier watcher lived (a stop during
// the start's wait for a lock). A child made with fork() keeps the handler until it executes its
// program, and there it does nothing; children started with QProcess::start (vfork) go through
// ChildProcessStart.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

    // Whether a stop has come since the process started: a wait gives up at once, so that the
    // stop is acted on.
    static bool stopRequested();

signals:
    void terminationRequested();
};
