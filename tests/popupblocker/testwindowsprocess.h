/*
 * The class runs the testwindows program and talks to it in lines of text over its standard input
 * and output. Commands go out as fields parted by tabs, and the answers are gathered in m_lines as
 * they arrive. The waiting methods search that list while the event loop runs, so an answer that
 * came earlier also counts. Call start before the other commands, and clearLines when an old
 * answer must not match again.
 */
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

// Long enough for a window to be made and mapped on a loaded machine.
constexpr int TestWindowsWaitMs = 60000;

// Drives the testwindows helper: opens windows and collects what they report.
class TestWindowsProcess
{
public:
    ~TestWindowsProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // The helper is asked to quit and gets ten seconds before it is killed.
            m_process.write("quit\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

    bool start()
    {
        // Connected before the process starts, so that the first "ready" cannot be missed. Only
        // whole lines are taken, and the rest of a partial one waits for the next signal.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TESTWINDOWS_BIN), {});
        return m_process.waitForStarted(30000) && waitFor(QStringLiteral("ready"));
    }

    void send(const QStringList &fields)
    {
        // The tab parts the fields, so titles may hold blanks, but a tab or line break inside a
        // field would break up the command.
        m_process.write(fields.join(QLatin1Char('\t')).toUtf8() + '\n');
    }

    // A mapped top-level window; its handle, 0 on failure.
    quint32 open(const QString &id, const QString &cls, const QString &title,
                 const QString &size = QStringLiteral("400x300"),
                 const QString &type = QStringLiteral("normal"))
    {
        send({QStringLiteral("open"), id, cls, size, type, title});
        // The blank after the id keeps "w1" from matching the answer for "w10".
        return handleFrom(QStringLiteral("opened ") + id + QLatin1Char(' '));
    }

    quint32 child(const QString &parent, const QString &id, const QString &cls, const QString &text,
                  const QString &size = QStringLiteral("20x20"))
    {
        send({QStringLiteral("child"), parent, id, cls, size, text});
        return handleFrom(QStringLiteral("child ") + id + QLatin1Char(' '));
    }

    void destroy(const QString &id) { send({QStringLiteral("destroy"), id}); }

    bool waitFor(const QString &line, int timeoutMs = TestWindowsWaitMs)
    {
        return QTest::qWaitFor([&] { return m_lines.contains(line); }, timeoutMs);
    }
    QStringList lines() const { return m_lines; }
    QStringList linesStartingWith(const QString &start) const
    {
        QStringList found;
        for (const QString &line : m_lines) {
            if (line.startsWith(start))
                found.append(line);
        }
        return found;
    }
    void clearLines() { m_lines.clear(); }

private:
    // Takes what follows the prefix in the last matching line and reads it as hexadecimal: "opened
    // w1 1a00003" gives 0x1a00003. An earlier answer for the same id ends the wait at once, so
    // clear the lines before using an id again.
    quint32 handleFrom(const QString &prefix)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString &line : m_lines) {
                    if (line.startsWith(prefix))
                        found = line.mid(prefix.size());
                }
                return !found.isEmpty();
            },
            TestWindowsWaitMs);
        // Text that is empty after a timeout, or not a number, converts to 0, the sign of failure.
        return found.toUInt(nullptr, 16);
    }

    QProcess m_process;
    QStringList m_lines;
};
