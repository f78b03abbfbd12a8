#pragma once

#include <QByteArray>
#include <QString>

// The few system calls the file routines make, with the error told in the system's words.
namespace SystemCalls {

// The reason a call failed with the error number.
QString errorText(int error);

// Writes every byte to the descriptor, going on after a partial write or an interrupt. The
// reason when a byte cannot be written (a full disk shows as a write of nothing), empty when
// all went.
QString writeAll(int fd, const QByteArray &bytes);

// Reads from the descriptor to its end, going on after an interrupt. The reason when it cannot
// be read to its end, and then no bytes; empty when all came.
QString readAll(int fd, QByteArray &bytes);

} // namespace SystemCalls
