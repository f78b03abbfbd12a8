/*
 * Builds a picture on a miss and returns a reference into the hash, which a later insertion may
 * invalidate.
 */
#include "keptpictures.h"

const QIcon &KeptPictures::icon(int number)
{
    auto kept = m_icons.find(number);
    if (kept == m_icons.end())
        kept = m_icons.insert(number, m_build(number));
    return *kept;
}
