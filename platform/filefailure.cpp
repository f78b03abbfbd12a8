/*
 * Turns a path and a reason into one line of text, and shows collected lines in a single box.
 */
#include "filefailure.h"

#include "prompt.h"

#include <QDir>
#include <QFileInfo>

namespace FileFailure {

QString text(const QString &path, const QString &reason)
{
    return QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
}

QString pathText(const QString &path, const QString &reason)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + QStringLiteral(": ") +
           reason;
}

void tell(QStringList failures)
{
    // Works on the by-value copy, so the caller's list stays whole; an empty list shows no box.
    failures.removeDuplicates();
    if (!failures.isEmpty())
        Prompt::ask({QStringLiteral("Error"), failures.join(u'\n'), Prompt::Buttons::Ok,
                     Prompt::Icon::Critical});
}

} // namespace FileFailure
