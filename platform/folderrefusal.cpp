#include "folderrefusal.h"

#include "prompt.h"
#include "terminationwatcher.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

constexpr int RefusedStatus = 1;

// Read by name: this library stays free of Qt Gui. The offscreen and minimal platforms show
// no window to anyone, and a program without Qt Gui (the test node) has none.
bool windowsAreSeen()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || !app->inherits("QGuiApplication"))
        return false;
    const QString platform = app->property("platformName").toString();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void endRefused()
{
    // Queued: an asker may answer before the event loop runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(RefusedStatus); },
        Qt::QueuedConnection);
}

} // namespace

namespace FolderRefusal {

int tell(const QString &program, const DataFolder::Problem &problem)
{
    // Under the box's first line, the folder or file comes first.
    const bool othersFolder = !problem.owner.isEmpty();
    const QString detail = othersFolder ? QStringLiteral("%1 belongs to %2: run %3 as that user")
                                              .arg(problem.file, problem.owner, program)
                                        : problem.file + QStringLiteral(": ") + problem.reason;
    QTextStream(stderr) << program
                        << (othersFolder ? ": the data folder " : ": cannot use its data folder: ")
                        << detail << Qt::endl;
    if (!windowsAreSeen())
        return RefusedStatus;
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &endRefused);
    Prompt::ask({program,
                 QStringLiteral("%1 cannot use its data folder.\n\n%2").arg(program, detail),
                 Prompt::Buttons::Ok, Prompt::Icon::Critical},
                [](Prompt::Answer) { endRefused(); });
    return QCoreApplication::exec();
}

} // namespace FolderRefusal
