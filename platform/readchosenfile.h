#pragma once

#include "readwholefile.h"

// Reads a file the user picked in a file dialog, every byte of it or none, as the user may read
// it: links are followed, whoever made them, as any program of the user's would. Only a regular
// file is read, and never waited on: a FIFO or device in its place gives its reason at once.
FileRead readChosenFile(const QString &path);
