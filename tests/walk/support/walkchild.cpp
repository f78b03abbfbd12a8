/*
 * Runs a child process and splits its standard output into lines, passing marked ones to a handler
 * and copying the others to the parent's output. An event loop waits for the child to finish or
 * for the deadline. The request method is the child's end of the same line protocol.
 */
#include "walkchild.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

int WalkChild::run(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment, const RequestHandler &onRequest,
                   int timeoutMs)
{
    QProcess child;
    child.setProgram(program);
    child.setArguments(arguments);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray partial;
    const QByteArray mark(RequestMark);
    const auto readLines = [&] {
        partial += child.readAllStandardOutput();
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            const QByteArray line = partial.left(end);
            // The line leaves the buffer before the handler runs, so a handler that lets events in
            // cannot cause it to be handled twice. From "@walk a\nb" the handler gets "a", and "b"
            // waits for its newline.
            partial.remove(0, end + 1);
            if (line.startsWith(mark)) {
                onRequest(QString::fromUtf8(line.mid(mark.size())).trimmed());
            } else {
                fwrite(line.constData(), 1, size_t(line.size()), stdout);
                fputc('\n', stdout);
                fflush(stdout);
            }
        }
    };
    QObject::connect(&child, &QProcess::readyReadStandardOutput, readLines);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    child.start();
    if (!child.waitForStarted(30000))
        return -1;
    deadline.start(timeoutMs);
    loop.exec();
    // Picks up output still unread when the loop ended.
    readLines();
    if (child.state() != QProcess::NotRunning) {
        qWarning("the walk's client ran past %d ms", timeoutMs);
        child.kill();
        child.waitForFinished(10000);
        return -1;
    }
    if (child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}

void WalkChild::request(const QString &request)
{
    // The text must not contain a newline, and standard output must be at the start of a line, or
    // the parent will not recognise the mark.
    const QByteArray line = QByteArray(RequestMark) + request.toUtf8() + '\n';
    fflush(stdout);
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fflush(stdout);
}
