#pragma once

#include <QIcon>
#include <QPixmap>

// Tarnbell's pictures, drawn by our code at 32 x 32: 101 a white envelope flying left,
// 103 a red envelope, 104 to 123 the digits 1 to 20, 124 to 133 a letter stack in each
// mailbox's colour, 134 to 137 a magnifier over an envelope in four frames.
namespace TrayPictures {

QPixmap pixmap(int number);
QIcon icon(int number);
// The name banner of the About box: "Tarnbell" in orange letters, 292 x 54.
QPixmap banner();

} // namespace TrayPictures
