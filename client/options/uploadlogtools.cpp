/*
 * Puts the upload log aside and runs the analyser on request. resetLog() takes its moment from
 * now(), which asks the installed clock first, and turns it into a file name with rotatedName().
 * analyze() starts the program only when analyzerRefusal() returns an empty text, and shows either
 * kind of failure through tell().
 */
#include "uploadlogtools.h"

#include "childprocessstart.h"
#include "heldfolder.h"
#include "keptpath.h"
#include "modglobalthings.h"
#include "prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace UploadLogTools {
namespace {

const QString AnalyzerName = QStringLiteral("CorvalenStats.bat");

Clock &clock()
{
    // A function-local static is built on first use, so setClock() works whatever the order of
    // static initialisation.
    static Clock installed;
    return installed;
}

QDateTime now()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

void tell(const QString &text)
{
    Prompt::Question question;
    question.title = QStringLiteral("Analyze Logfile");
    question.text = text;
    question.icon = Prompt::Icon::Warning;
    Prompt::ask(question);
}

// Checked and started through the folder held open, so that the program checked is the one
// started.
QString analyzerPath(const QString &programFolder)
{
    return HeldFolder::reachablePath(QDir(programFolder).filePath(AnalyzerName));
}

} // namespace

void setClock(Clock newClock)
{
    clock() = std::move(newClock);
}

// 5 March 2024, 09:07:02 gives "uploads3_5_2024_9_7_2.txt". The name is no finer than a second, so
// two resets within one second ask for the same name.
QString rotatedName(const QDateTime &when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    return QStringLiteral("uploads%1_%2_%3_%4_%5_%6.txt")
        .arg(date.month())
        .arg(date.day())
        .arg(date.year())
        .arg(time.hour())
        .arg(time.minute())
        .arg(time.second());
}

bool resetLog(const QString &programFolder)
{
    const QDir logs(programFolder + QStringLiteral("/logs"));
    // The folder is checked before the log is touched; a failure text ends the reset with nothing
    // renamed.
    if (!KeptPath::resolve(logs.path()).failure.isEmpty())
        return false;
    return !KeptPath::rename(logs.filePath(QStringLiteral("uploads.txt")),
                             logs.filePath(rotatedName(now())));
}

QString analyzerRefusal(const QString &programFolder)
{
    // The checks run in order and the first that fails gives the message. QFileInfo follows links,
    // so type, owner and permissions are those of the target.
    const QFileInfo file(analyzerPath(programFolder));
    if (!file.exists())
        return AnalyzerName + QStringLiteral(" was not found in the program folder.");
    if (!file.isFile())
        return AnalyzerName + QStringLiteral(" is not a regular file, so it was not started.");
    if (file.ownerId() != uint(::geteuid()))
        return AnalyzerName + QStringLiteral(" does not belong to you, so it was not started.");
    const QFile::Permissions permissions = file.permissions();
    // Either write bit is enough to refuse: mode 0775 stops here, 0755 passes, and 0644 passes
    // here but fails the executable test below.
    if (permissions & (QFile::WriteGroup | QFile::WriteOther))
        return AnalyzerName +
               QStringLiteral(" can be changed by other users, so it was not started.");
    if (!(permissions & QFile::ExeOwner))
        return AnalyzerName + QStringLiteral(" is not executable, so it was not started.");
    return {};
}

bool analyze(const QString &programFolder)
{
    const QString refusal = analyzerRefusal(programFolder);
    if (!refusal.isEmpty()) {
        tell(refusal);
        return false;
    }
    // The program folder is passed as the working directory, and "0" is the sole argument.
    if (!ChildProcessStart::startDetached(analyzerPath(programFolder), {QStringLiteral("0")},
                                          HeldFolder::reachablePath(programFolder))) {
        tell(AnalyzerName + QStringLiteral(" could not be started."));
        return false;
    }
    return true;
}

void viewAnalysis(const QString &programFolder)
{
    modGlobalThings::OpenURL(programFolder + QStringLiteral("/stats/index.html"));
}

} // namespace UploadLogTools
