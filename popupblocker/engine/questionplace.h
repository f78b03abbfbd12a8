#pragma once

#include <QRect>

// Where a question's client area of `client` goes on `screen`: centred, unless it would cover
// `pictured` there (the part of the window asked about that its picture shows, in the same
// pixels as `screen`), which the picture follows and so must stay in sight. It then goes below
// that part, above it, right or left of it, as near the centre as the screen allows, the first
// of these that fits on the screen with its window manager's frame; where none fits, centred.
QRect questionPlace(QSize client, const QRect &screen, const QRect &pictured);
