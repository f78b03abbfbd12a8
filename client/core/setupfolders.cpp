/*
 * Judges the wizard's two folders and words the result as warning prompts; nothing here shows a
 * prompt or creates a folder. refusal() looks at the pair together, while createQuestion() and
 * cannotCreate() speak of one folder, named through folderWord(). No state is kept between calls.
 */
#include "setupfolders.h"

#include "folderchecks.h"

namespace {

Prompt::Question warning(const QString &title, const QString &text, Prompt::Buttons buttons)
{
    return {title, text, buttons, Prompt::Icon::Warning};
}

QString folderWord(SetupFolders::Folder folder)
{
    return folder == SetupFolders::Folder::Download ? QStringLiteral("download")
                                                    : QStringLiteral("temporary");
}

} // namespace

namespace SetupFolders {

// The first test that fails gives the message, so one problem is reported at a time. The empty
// test has to stay first: it keeps empty paths from reaching FolderChecks.
std::optional<Prompt::Question> refusal(const QString &download, const QString &temporary)
{
    if (download.isEmpty() || temporary.isEmpty())
        return warning(QStringLiteral("Download Path Required"),
                       QStringLiteral("You must choose a directory for downloads and temporary "
                                      "files."),
                       Prompt::Buttons::Ok);
    if (!FolderChecks::sameFilesystem(download, temporary))
        return warning(QStringLiteral("Must be on Same Filesystem"),
                       QStringLiteral("Your download and temporary directories must be on the "
                                      "same filesystem.\r\nExample: ~/Corvalen Downloads and "
                                      "~/Corvalen Temp"),
                       Prompt::Buttons::Ok);
    if (FolderChecks::sameFolder(download, temporary))
        return warning(QStringLiteral("Same Directories"),
                       QStringLiteral("Your download and temporary directories cannot be the "
                                      "same.\r\nPlease change one of them."),
                       Prompt::Buttons::Ok);
    return std::nullopt;
}

QString withoutTrailingSlash(const QString &folder)
{
    // The length test keeps "/" from becoming an empty path. Just one slash goes: "/a/" gives
    // "/a", but "/a//" gives "/a/".
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        return folder.chopped(1);
    return folder;
}

Prompt::Question createQuestion(Folder folder)
{
    return warning(QStringLiteral("Directory Does Not Exist"),
                   QStringLiteral("The %1 directory specified does not exist, would you like it "
                                  "to be created?")
                       .arg(folderWord(folder)),
                   Prompt::Buttons::YesNo);
}

Prompt::Question cannotCreate(Folder folder, const QString &reason)
{
    // Both values are filled in by one arg() call, so a percent sign in the reason's text is not
    // taken for a place marker.
    return warning(
        QStringLiteral("Cannot Create Directory"),
        QStringLiteral("The %1 directory could not be created: %2").arg(folderWord(folder), reason),
        Prompt::Buttons::Ok);
}

} // namespace SetupFolders
