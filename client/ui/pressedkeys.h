#pragma once

#include <QSet>

class QEvent;

// The keys whose press came to one place (the main list, the main window) and are still down.
// A key that acts on its release acts only when its press came to the same place: a box that
// closes on a key's press hands the release to the window behind it, and a key pressed in
// another program's window may be let go over ours.
class PressedKeys
{
public:
    PressedKeys();

    // Takes every event that reaches the place; true for the release of a key whose press came
    // here. Repeats of a held key are neither press nor release, however Qt marks them (a key
    // held on a box in front repeats onto the place once the box has gone), and a place that
    // loses the keyboard forgets its keys: their releases go elsewhere.
    bool releaseToActOn(const QEvent &event);

private:
    QSet<int> m_down;
};
