#pragma once

#include "cfile.h"

#include <QString>

#include <optional>

// What the upload server asks of the library of shared files: rows by index and by name.
// Row 0 is the page of shared files.
class SharedFiles
{
public:
    virtual ~SharedFiles() = default;

    // True when the row is at most the highest row (there is no lower bound).
    virtual bool CheckItemNumber(qint32 row) = 0;
    // None for a row that holds no file or cannot be read.
    virtual std::optional<cFile> Item(qint32 row) = 0;
    // The first row whose name equals the name without regard to case; -1 when none.
    virtual qint32 GetFileIDByName(const QString &name) = 0;
};
