#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// One client process of the walk: the test program run again in a mode. Its output goes to
// the parent's; a line that starts with RequestMark is a request for the parent (a peer's
// console line), handed to onRequest instead.
class WalkChild
{
public:
    static constexpr char RequestMark[] = "@walk ";
    using RequestHandler = std::function<void(const QString &request)>;

    // The exit code, or -1 when it crashed or ran past the time-out (then it is killed).
    static int run(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment, const RequestHandler &onRequest,
                   int timeoutMs);
    // In the child: asks the parent (a line on standard output).
    static void request(const QString &request);
};
