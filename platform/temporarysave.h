#pragma once

#include "heldfolder.h"
#include "keptpath.h"
#include "openfile.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The steps a save of a whole file takes before the new file takes the old one's place: what
// stands there is looked at, and the bytes go to a temporary file beside it (see saveWholeFile).
namespace TemporarySave {

// Why what stands at the target may not be replaced (a folder, anything but a regular file, a
// file the running user may not write); empty when it may.
QString refusal(const KeptPath::Target &target);

// A temporary file beside the target, written whole and synced to the disk.
struct Written
{
    HeldFolder::Place place;
    OpenFile file; // the file, open while this lives
    dev_t device = 0;
    ino_t inode = 0;
    QString failure; // why it could not be written; the file is gone then
};
Written write(const KeptPath::Target &target, const QByteArray &bytes, mode_t newFileMode);

} // namespace TemporarySave
