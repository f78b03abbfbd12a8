#pragma once

#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// A program started by a test that prints one event per line on standard output (corvnode):
// the test waits for the lines it expects, with a time-out that a loaded machine meets.
class NodeProcess : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 30000;

    explicit NodeProcess(const QString &program, QObject *parent = nullptr);
    ~NodeProcess() override;

    bool start(const QStringList &arguments, int timeoutMs = DefaultTimeoutMs);
    // The first line so far or to come that matches, or an empty text on time-out.
    QString waitForLine(const QRegularExpression &pattern, int timeoutMs = DefaultTimeoutMs);
    QStringList lines() const { return m_lines; }
    qint64 processId() const { return m_process.processId(); }
    // Writes the text and a line end to the program's standard input.
    void sendLine(const QString &line);
    // Waits until the program has ended by itself.
    bool waitForFinished(int timeoutMs = DefaultTimeoutMs);
    // Ends the program at once, the way a crash or a power cut would.
    void kill();

private:
    void readLines();

    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
};
