/*
 * Opens or deletes a shared file at the user's command, once it is known to lie where that is
 * allowed. Both actions read the shared folders anew from the global settings, so a changed
 * setting counts from the next call. Opening judges the real file behind a link, while deleting
 * resolves only the folder and leaves the last name as it stands.
 */
#include "sharedfileactions.h"

#include "globals.h"
#include "heldfolder.h"
#include "prompt.h"
#include "servedfile.h"
#include "urlopener.h"

#include <QFileInfo>
#include <QUrl>

namespace SharedFileActions {

namespace {

const QStringList RunnableTypes = {
    QStringLiteral("desktop"),  QStringLiteral("sh"),  QStringLiteral("py"), QStringLiteral("jar"),
    QStringLiteral("appimage"), QStringLiteral("exe"), QStringLiteral("bat")};

QStringList sharedFolders()
{
    return ServedFile::canonicalFolders(globals().SharedDirectories);
}

} // namespace

bool isRunnable(const QString &path)
{
    // The suffix is compared in lower case, so Setup.EXE counts as runnable even without an exec
    // bit.
    const QFileInfo info(HeldFolder::reachablePath(path));
    constexpr QFile::Permissions exec = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return (info.permissions() & exec) || RunnableTypes.contains(info.suffix().toLower());
}

bool open(const QString &path, const QString &pagePath)
{
    // Only success matters here: the file opened for the check is closed again when this condition
    // ends.
    if (!ServedFile::open(path, sharedFolders(), pagePath))
        return false;
    const QUrl url = UrlOpener::fileUrl(path);
    if (!isRunnable(path))
        return UrlOpener::open(url);
    Prompt::Question question;
    question.title = QStringLiteral("Open File");
    question.text = QStringLiteral("%1 can run as a program.\r\nDo you want to open it?")
                        .arg(QFileInfo(path).fileName());
    question.buttons = Prompt::Buttons::YesNo;
    question.icon = Prompt::Icon::Warning;
    question.defaultAnswer = Prompt::Answer::No;
    Prompt::ask(question, [url](Prompt::Answer answer) {
        if (answer == Prompt::Answer::Yes)
            UrlOpener::open(url);
    });
    // True means that the file passed the check, even if the answer is No.
    return true;
}

bool remove(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // isInside compares text only, so a shared folder followed by "/.." would pass it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const QString folder =
        QFileInfo(HeldFolder::reachablePath(info.absolutePath())).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    const QString entry = folder + QLatin1Char('/') + name;
    if (!ServedFile::isInside(entry, sharedFolders()))
        return false;
    return QFile::remove(entry);
}

} // namespace SharedFileActions
