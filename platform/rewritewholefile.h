#pragma once

#include "readwholefile.h"
#include "savewholefile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// What a rewrite makes of what a file holds: the new bytes, nothing to save (no bytes, no
// failure), or why it cannot be saved.
struct Rewrite
{
    std::optional<QByteArray> bytes;
    QString failure;
};
using Rewriter = std::function<Rewrite(const FileRead &current)>;

// A read-modify-write of a file that another process may rewrite at the same time: the file is
// read, `rewrite` makes the new bytes of what it holds, and they are saved as saveWholeFile saves
// them, but put in place only while the file there is still the one read. When another process
// put its own there meanwhile, the rewrite is made again of that one, and saved in its place: so
// however the two interleave and however long either is held up, the file ends with both
// changes. The new file takes the name in one step with the old one (an exchange), and what it
// replaced is looked at after: a save that is held up between its look and its rename cannot put
// an older file back unseen. A rewrite that tells a failure saves nothing, and the failure is
// given as it stands (the rewrite tells it).
FileSave rewriteWholeFile(const QString &path, const Rewriter &rewrite, mode_t newFileMode = 0666);
