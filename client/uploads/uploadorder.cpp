/*
 * Supplies the sort keys by which the uploads list is ordered, reading them from the live records
 * at the moment of comparison.
 */
#include "uploadorder.h"

#include "cupload.h"

namespace UploadOrder {

std::optional<SortKey> key(const cUpload &record, int column, bool placing)
{
    switch (column) {
    case 0:
        return record.upFilename;
    case 1:
        return double(record.GetSortStatusValue());
    case 2:
        // With a total of 5000 and a position of 1200, the record is placed by 5000 but re-sorted
        // by 1200.
        return qint64(placing ? record.upTotalSize : record.upCurrentPosition);
    case 3:
        return double(record.AveSpeed);
    case 4:
        return qint64(record.upTimeToShow);
    case 5:
        return record.upHostAddress;
    case 6:
        return record.upLocationName;
    case 7:
        return record.upVersion;
    case 8:
        return record.upIP;
    default:
        return std::nullopt;
    }
}

DisplayOrder make(const QList<cUpload *> &records)
{
    // The key functions hold this pointer, not a copy of the list, so they see records added or
    // removed later. Positions are 0-based here, and one outside the list has no key.
    const QList<cUpload *> *collection = &records;
    const auto keyOf = [collection](bool placing) {
        return [collection, placing](int column, qint32 position) -> std::optional<SortKey> {
            if (position < 0 || position >= collection->size())
                return std::nullopt;
            return key(*collection->at(position), column, placing);
        };
    };
    return DisplayOrder(ColumnCount, keyOf(false), keyOf(true));
}

} // namespace UploadOrder
