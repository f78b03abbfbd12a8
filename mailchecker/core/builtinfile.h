#pragma once

#include <QString>

// Copies a file built into the program to target when target is missing, whole or not at all.
// A file already there may be one the user edited and is kept. A copy that fails is told on
// standard error and leaves nothing behind, so that the next start makes it again.
void copyBuiltInWhenMissing(const QString &builtIn, const QString &target);
