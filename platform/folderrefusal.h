#pragma once

#include "datafolder.h"

// A program that cannot use its data folder says why and ends, having kept nothing of it: a
// line on standard error names the file and the system's reason, or the user whose folder it
// is, and, where a display shows the program's windows, a message box says the same. The box is
// asked through Prompt: the program installs its asker first.
namespace FolderRefusal {

// The status to end with (not 0), once the box is answered or the program is asked to stop.
int tell(const QString &program, const DataFolder::Problem &problem);

} // namespace FolderRefusal
