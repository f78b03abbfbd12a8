#pragma once

#include "prompt.h"

#include <QString>

#include <optional>

// The setup wizard's checks of the download and temporary folders, with its messages.
namespace SetupFolders {

enum class Folder
{
    Download,
    Temporary
};

// Why the two folders cannot be taken: both must be given, lie on one filesystem (a
// finished download is moved there by renaming) and differ. Nothing when they can.
std::optional<Prompt::Question> refusal(const QString &download, const QString &temporary);

// The folder as it is tested: without one trailing "/" (the root stays "/").
QString withoutTrailingSlash(const QString &folder);

// The question whether a missing folder is to be made.
Prompt::Question createQuestion(Folder folder);

// The message that a folder could not be made.
Prompt::Question cannotCreate(Folder folder, const QString &reason);

} // namespace SetupFolders
