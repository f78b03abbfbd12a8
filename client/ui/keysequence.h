#pragma once

#include <array>

// The hidden key sequence: five given keys in a row. Any other key breaks it; the fifth key
// completes it and the count starts again.
class KeySequence
{
public:
    static constexpr std::array<int, 5> Keys{'C', 'O', 'R', 'V', 'A'};

    // Takes one key (Qt key code); true when it completed the sequence.
    bool advance(int key);
    void reset() { m_step = 0; }
    int step() const { return m_step; }

private:
    int m_step = 0;
};
