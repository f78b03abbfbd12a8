#pragma once

#include <QtGlobal>

// Millisecond tick counts: 32 bits from a monotonic clock, so they wrap after about 49 days.
// Compare them only through tickDiff, which works modulo 2^32.

quint32 GetTickCount();

// newer - older modulo 2^32, read as a signed number: positive when newer is later.
qint32 tickDiff(quint32 newer, quint32 older);

// Tests move the start of the count, for instance just below the wrap.
void setTickCountOffset(quint32 offset);
