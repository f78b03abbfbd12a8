/*
 * Saves by writing the new bytes to a temporary file and renaming it over the target, so a reader
 * finds either the old content or the new. The path overload only turns the path into a place; the
 * other resolves the target, checks for a refusal, writes and renames. Each failure leaves through
 * saveFailed.
 */
#include "savewholefile.h"

#include "keptpath.h"
#include "systemcalls.h"
#include "temporarysave.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

FileSave saveWholeFile(const QString &path, const QByteArray &bytes, mode_t newFileMode)
{
    return saveWholeFile(HeldFolder::placeOf(path), path, bytes, newFileMode);
}

FileSave saveWholeFile(const HeldFolder::Place &place, const QString &path, const QByteArray &bytes,
                       mode_t newFileMode)
{
    const KeptPath::Target target = KeptPath::resolve(place);
    if (const QString refused = TemporarySave::refusal(target); !refused.isEmpty())
        return saveFailed(path, refused);
    const TemporarySave::Written temporary = TemporarySave::write(target, bytes, newFileMode);
    if (!temporary.failure.isEmpty())
        return saveFailed(path, temporary.failure);
    // The name is replaced, never followed: a link put there meanwhile goes, its target stays.
    if (::renameat(temporary.place.folder, temporary.place.name.constData(), target.place.folder,
                   target.place.name.constData()) == 0)
        return {};
    // Kept before unlinkat, which may change errno.
    const int error = errno;
    ::unlinkat(temporary.place.folder, temporary.place.name.constData(), 0);
    return saveFailed(path, SystemCalls::errorText(error));
}

FileSave saveFailed(const QString &path, const QString &reason)
{
    // An empty failure means saved in FileSave, so an empty reason gets words here.
    const QString why = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    qWarning("cannot save %s: %s", qPrintable(path), qPrintable(why));
    return {why};
}
