#include "filefailure.h"

#include "prompt.h"

#include <QFileInfo>

namespace FileFailure {

QString text(const QString &path, const QString &reason)
{
    return QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
}

void tell(QStringList failures)
{
    failures.removeDuplicates();
    if (!failures.isEmpty())
        Prompt::ask({QStringLiteral("Error"), failures.join(u'\n'), Prompt::Buttons::Ok,
                     Prompt::Icon::Critical});
}

} // namespace FileFailure
