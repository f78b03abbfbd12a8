#pragma once

#include "displayorder.h"

#include <QList>

class cUpload;

// The uploads list's keys over the shared display order. Columns: 0 file, 1 status (10 and
// the percentage while sending, else the light code), 2 size (placed by the total, re-sorted
// by the position), 3 speed, 4 time, 5 host, 6 location, 7 version, 8 IP (as text).
namespace UploadOrder {

inline constexpr int ColumnCount = 9;

// A record's key for a column; none for a column the list does not have.
std::optional<SortKey> key(const cUpload &record, int column, bool placing);

// The display order over the collection, which must outlive it.
DisplayOrder make(const QList<cUpload *> &records);

} // namespace UploadOrder
