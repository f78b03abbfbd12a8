#pragma once

#include <QString>

// Whether a chosen folder can be kept in the settings as it is named. The settings are lines
// of UTF-8 text: a name that holds a control character or is not UTF-8 would come back as
// another folder, and the shared folders are joined with ";". A refusal is told in the
// "Invalid Folder" box, which says why.
namespace FolderAcceptance {

enum class Use
{
    Shared,
    Download,
    Temporary
};

// True when the settings can keep the folder for that use; else the box says why.
bool accept(const QString &path, Use use);

// The same check, telling nothing: for a save that has no one to ask.
bool keepable(const QString &path, Use use);

} // namespace FolderAcceptance
