/*
 * Compares each key with the one expected at the current step, starting over on a mismatch.
 */
#include "keysequence.h"

#include <cstddef>

bool KeySequence::advance(int key)
{
    const bool expected = key == Keys.at(std::size_t(m_step));
    if (m_step == int(Keys.size()) - 1) {
        m_step = 0;
        return expected;
    }
    m_step = expected ? m_step + 1 : 0;
    return false;
}
