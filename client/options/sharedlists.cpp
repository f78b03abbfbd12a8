/*
 * Edits the library's lists in place; the add functions return true only when an entry was
 * appended, so a caller can tell a refusal from a change.
 */
#include "sharedlists.h"

#include "clibrary.h"
#include "folderacceptance.h"
#include "globals.h"
#include "prompt.h"

#include <QPointer>

namespace SharedLists {

bool inListbox(const QStringList &list, const QString &text)
{
    return list.contains(text, Qt::CaseSensitive);
}

bool addFolder(cLibrary &library, const QString &path)
{
    if (path.isEmpty())
        return false;
    // Remembered before the checks, so even a refused or already listed folder is where the next
    // picker starts.
    globals().LastBrowsedFolder = path;
    if (!FolderAcceptance::accept(path, FolderAcceptance::Use::Shared) ||
        inListbox(library.lstShare, path))
        return false;
    library.lstShare.append(path);
    return true;
}

void pickFolder(cLibrary &library, const std::function<void()> &done)
{
    Globals &g = globals();
    if (g.LastBrowsedFolder.isEmpty())
        g.LastBrowsedFolder = g.ProgramFolder;
    Prompt::PathQuestion question;
    question.kind = Prompt::PathQuestion::Kind::Folder;
    question.title = QStringLiteral("Select a folder:");
    question.folder = g.LastBrowsedFolder;
    // The answer may come after the library is gone; the guard then skips the add, while done
    // still runs.
    QPointer<cLibrary> guard(&library);
    Prompt::choosePath(question, [guard, done](const std::optional<QString> &path) {
        if (guard && path)
            addFolder(*guard, *path);
        if (done)
            done();
    });
}

QString extensionToAdd(const QStringList &list, const QString &text)
{
    // Trimmed before the comparison: " mp3 " counts as listed when "mp3" is, but "MP3" does not.
    const QString extension = text.trimmed();
    return inListbox(list, extension) ? QString() : extension;
}

bool addExtension(cLibrary &library, const QString &text)
{
    const QString extension = extensionToAdd(library.lstExt, text);
    if (extension.isEmpty())
        return false;
    library.lstExt.append(extension);
    return true;
}

void removeRow(QStringList &list, int row)
{
    // A row of -1, as Qt views give for no selection, is ignored.
    if (row >= 0 && row < list.size())
        list.removeAt(row);
}

} // namespace SharedLists
