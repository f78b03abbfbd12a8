#include "heldfolder.h"

#include <QFile>

#include <unistd.h>

namespace HeldFolder {

namespace {

struct Held
{
    QString path;
    int descriptor = -1;
};

Held &held()
{
    static Held folder;
    return folder;
}

} // namespace

void hold(const QString &path, int descriptor)
{
    release();
    held() = {path, descriptor};
}

void release()
{
    if (held().descriptor >= 0)
        ::close(held().descriptor);
    held() = {};
}

int descriptorOf(const QString &path)
{
    return !held().path.isEmpty() && path == held().path ? held().descriptor : -1;
}

QByteArray Place::folderPart() const
{
    return name.left(name.lastIndexOf('/') + 1);
}

QByteArray Place::fileName() const
{
    return name.mid(name.lastIndexOf('/') + 1);
}

Place Place::beside(const QByteArray &fileName) const
{
    return {folder, folderPart() + fileName};
}

Place placeOf(const QString &path)
{
    const Held &folder = held();
    if (folder.descriptor >= 0 && path.startsWith(folder.path)) {
        QString rest = path.mid(folder.path.size());
        if (rest.isEmpty() || rest.startsWith(u'/') || folder.path.endsWith(u'/')) {
            while (rest.startsWith(u'/'))
                rest.remove(0, 1);
            return {folder.descriptor, rest.isEmpty() ? QByteArray(".") : QFile::encodeName(rest)};
        }
    }
    return {AT_FDCWD, QFile::encodeName(path)};
}

QString reachablePath(const QString &path)
{
    const Place place = placeOf(path);
    if (place.folder == AT_FDCWD)
        return path;
    // The process's own number rather than "self": a child made to run the path resolves it too.
    const QString folder = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(place.folder);
    return place.name == "." ? folder : folder + u'/' + QFile::decodeName(place.name);
}

} // namespace HeldFolder
