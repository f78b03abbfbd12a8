#pragma once

#include <QList>
#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP (its terminal closed) into a Qt signal on the event loop, so
// that a program can shut down in order (save what it keeps) when asked to stop. A child made
// with fork() keeps the handler until it executes its program, and there it does nothing;
// children started with QProcess::start (vfork) go through ChildProcessStart.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
    QList<int> m_caught;
};
