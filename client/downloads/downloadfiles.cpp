#include "downloadfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

namespace DownloadFiles {

namespace {

constexpr quint32 CreateAttempts = 100;
constexpr quint32 NumberRange = 10001; // 0 to 10000

QString canonicalFolder(const QString &folder)
{
    return QFileInfo(folder).canonicalFilePath();
}

} // namespace

std::unique_ptr<QFile> createTempFile(const QString &tempFolder, const QString &localName,
                                      QString *error)
{
    if (!QDir().mkpath(tempFolder)) {
        *error = QStringLiteral("cannot make the folder ") + tempFolder;
        return nullptr;
    }
    // Numbers are drawn at random; a folder so full that draws keep clashing is walked.
    for (quint32 attempt = 0; attempt < CreateAttempts + NumberRange; ++attempt) {
        const quint32 number = attempt < CreateAttempts
                                   ? QRandomGenerator::global()->bounded(NumberRange)
                                   : attempt - CreateAttempts;
        const QString path = tempFolder + QLatin1Char('/') + QString::number(number) + localName;
        auto file = std::make_unique<QFile>(path);
        if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
            return file;
        *error = file->errorString();
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return nullptr; // not a clash: the folder refuses new files
    }
    return nullptr;
}

bool usableTempFile(const QString &path, const QString &tempFolder)
{
    return fileInFolder(path, tempFolder);
}

bool fileInFolder(const QString &path, const QString &inFolder)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.isFile())
        return false;
    const QString folder = canonicalFolder(inFolder);
    return !folder.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == folder &&
           info.canonicalFilePath() == folder + QLatin1Char('/') + info.fileName();
}

std::unique_ptr<QFile> openTempFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

QString numberedName(const QString &localName, int i)
{
    if (i == 0)
        return localName;
    const qsizetype dot = localName.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return localName;
    return localName.left(dot) + QStringLiteral("[%1].").arg(i) + localName.mid(dot + 1);
}

QString moveIntoFolder(const QString &tempPath, const QString &folder, const QString &localName)
{
    if (localName.isEmpty() || !QDir().mkpath(folder))
        return QString();
    const QString target = canonicalFolder(folder);
    if (target.isEmpty())
        return QString();
    for (int i = 0; i <= MoveRetries; ++i) {
        const QString path = target + QLatin1Char('/') + numberedName(localName, i);
        if (QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() != target)
            return QString();
        // A name held by anything, a dangling link too, is taken.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        if (QFile::rename(tempPath, path))
            return path;
        if (!QFileInfo::exists(path))
            return QString(); // not a taken name: the move itself failed
    }
    return QString();
}

} // namespace DownloadFiles
