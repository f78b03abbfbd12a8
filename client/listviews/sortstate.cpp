/*
 * Works out the next sort state from a header click; it reorders nothing itself, so the caller
 * must sort afterwards.
 */
#include "sortstate.h"

void SortState::columnClicked(int clicked)
{
    if (clicked == column) {
        if (on && direction == 0) {
            direction = 1;
        } else if (on) {
            on = false;
        } else {
            direction = 0;
            on = true;
        }
        return;
    }
    column = clicked;
    if (!on) {
        on = true;
        direction = 0;
    }
}
