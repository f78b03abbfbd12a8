/*
 * This stands in for the window system where a test needs an engine but no display. Each query
 * answers "nothing there" and each action does nothing, so no X server is needed.
 */
#pragma once

#include "windowsystem.h"

// A desktop with no windows, for what needs none; the keys are the test's to set.
class NoWindows : public WindowSystem
{
public:
    QList<WindowInfo> topWindows() override { return {}; }
    QList<WindowInfo> childWindows(quint32) override { return {}; }
    QString windowClass(quint32) override { return {}; }
    bool windowExists(quint32) override { return false; }
    // No rectangle is given, in line with windowExists, which denies every handle.
    std::optional<QRect> windowRect(quint32) override { return std::nullopt; }
    KeyState keyState() override { return keys; }
    void closeWindow(quint32) override {}
    quint32 activeWindow() override { return 0; }
    void activateWindow(quint32) override {}
    bool shownOnTop(quint32) override { return false; }
    bool partShownOnTop(quint32, const QRect &) override { return false; }
    void watchPainting(quint32) override {}
    bool paintedSinceWatch(quint32, const QRect &) override { return false; }
    bool paintedSinceAsked(quint32, const QRect &) override { return false; }
    void endPaintWatch(quint32) override {}
    void sendDialogKey(quint32, DialogKey) override {}

    // A test assigns this directly, and keyState hands out the value it has at the time of the
    // call.
    KeyState keys;
};
