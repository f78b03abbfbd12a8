#pragma once

#include <QString>

#include <optional>

// Makes the folder and each missing folder above it, as the running user's. The system's reason
// when one cannot be made, a file in the way giving "Not a directory"; nullopt when the folder
// is there. A folder in the held data folder is made through it (see HeldFolder).
std::optional<QString> makeFolder(const QString &path);
