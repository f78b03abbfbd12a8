#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Reads the node's commands, one per line, from standard input without blocking the event
// loop.
class NodeConsole : public QObject
{
    Q_OBJECT

public:
    explicit NodeConsole(QObject *parent = nullptr);

signals:
    void lineRead(const QString &line);

private:
    void readAvailable();

    QSocketNotifier *m_notifier;
    QByteArray m_partial;
};
