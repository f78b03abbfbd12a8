/*
 * Opening the target decides the whole course: a file that opens is kept, a name that is missing
 * gets the copy, and other failures are reported without writing.
 */
#include "builtinfile.h"

#include "keptpath.h"
#include "readwholefile.h"
#include "savewholefile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

bool copyBuiltInWhenMissing(const QString &builtIn, const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (const std::optional<QString> refused = KeptPath::makeFolder(folder)) {
        saveFailed(target, folder + QStringLiteral(": ") + *refused);
        return false;
    }
    const KeptPath::Opened there = KeptPath::open(target, O_RDONLY);
    // Opening is the entire test, so an empty file counts as present too.
    if (there.fd >= 0) {
        ::close(there.fd);
        return true;
    }
    if (!there.missing) {
        tellUnreadable(target, there.failure);
        return false;
    }
    QFile file(builtIn);
    return file.open(QIODevice::ReadOnly) && saveWholeFile(target, file.readAll(), 0644).saved();
}
