/*
 * Turns a file's path and a reason into one short message, and shows it in an error box when
 * asked.
 */
#include "filefailure.h"

#include "prompt.h"

#include <QFileInfo>

namespace FileFailure {

QString text(const QString &path, const QString &reason)
{
    return QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
}

void tellUnsaved(const QString &path, const QString &reason)
{
    Prompt::ask(
        {QStringLiteral("Error"), text(path, reason), Prompt::Buttons::Ok, Prompt::Icon::Critical});
}

} // namespace FileFailure
