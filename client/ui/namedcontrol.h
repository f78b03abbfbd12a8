#pragma once

#include "frm_main.h"

// The main window's control of that object name; the window builds every one it names.
template <typename Control> Control &named(const frm_Main &window, const char *name)
{
    auto *control = window.findChild<Control *>(QLatin1String(name));
    Q_ASSERT(control);
    return *control;
}
