#pragma once

#include "ctimer.h"

// The library server knows the timer object by this name.
using XTimer = cTimer;
