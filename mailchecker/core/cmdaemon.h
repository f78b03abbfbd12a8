#pragma once

#include <QObject>
#include <QString>

// The mail server's semaphore files: a request writes PROCNOW.SEM into the server's folder,
// then the tray timer's tick waits until neither ONLINE.SEM nor PREDIAL.SEM exists and asks
// for a check cycle, so that mail the server just processed is counted at once.
class cMDaemon : public QObject
{
    Q_OBJECT

public:
    enum : qint16
    {
        Idle = 0,
        Requested = 1,
        Waiting = 2 // PROCNOW.SEM written, the server not yet idle
    };

    explicit cMDaemon(QObject *parent = nullptr) : QObject(parent) {}

    void setMDaemonPath(const QString &path) { m_path = path; }
    QString MDaemonPath() const { return m_path; }
    qint16 MDaemonState() const { return m_state; }

    // The tray menu's request.
    void Request() { m_state = Requested; }

    void WriteProcessNowSemaphore();
    qint16 MDaemonIsBusy() const;
    void MDaemonTick();

signals:
    void checkCycleWanted();

private:
    QString semaphore(const char *name) const;

    QString m_path;
    qint16 m_state = Idle;
};
