#pragma once

#include <QString>

// Copies a file built into the program to target when target is missing, whole or not at all,
// readable by all and writable by its owner; the folder it goes in is made too. A file already
// there may be one the user edited and is kept. A copy that fails is told on standard error and
// leaves nothing behind, so that the next start makes it again: one cut short would be taken for
// the user's own file for good.
void copyBuiltInWhenMissing(const QString &builtIn, const QString &target);
