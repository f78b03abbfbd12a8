#pragma once

#include <QtGlobal>

// One further host of a search result: the file's index on that host and the host's number in
// its search slot.
struct cSearchHitFile
{
    qint32 shfFileID = 0;
    qint32 shfServerNumber = 0;

    bool operator==(const cSearchHitFile &) const = default;
};
