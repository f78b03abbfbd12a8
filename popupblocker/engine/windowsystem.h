#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// A window as one scan reads it.
struct WindowInfo
{
    quint32 handle = 0;
    QString className;
    QString title; // a top-level window's title; a child window's text
};

struct KeyState
{
    bool control = false;
    bool shift = false;
};

// The keys that dismiss a dialog before its close request, in turn.
enum class DialogKey
{
    Escape,
    LetterN,
    LetterC
};

// The desktop as the engine sees it. The X11 implementation lives in popupblocker/x11.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // Top-level windows with a title, in the desktop's order.
    virtual QList<WindowInfo> topWindows() = 0;
    // All child windows at every depth, parents before their children.
    virtual QList<WindowInfo> childWindows(quint32 handle) = 0;
    virtual QString windowClass(quint32 handle) = 0;
    virtual bool windowExists(quint32 handle) = 0;
    // In the desktop's device pixels, across all its monitors; nothing when the window cannot be
    // read.
    virtual std::optional<QRect> windowRect(quint32 handle) = 0;
    virtual KeyState keyState() = 0;
    // Asks the window to close; never kills its program.
    virtual void closeWindow(quint32 handle) = 0;
    // The window that has the keyboard now; 0 when none.
    virtual quint32 activeWindow() = 0;
    virtual void activateWindow(quint32 handle) = 0;
    // Whether the window is mapped and no window stacked above it covers any of it: the screen
    // shows the window there, once the window has painted itself.
    virtual bool shownOnTop(quint32 handle) = 0;
    // As shownOnTop(), for the pixels of `part` (in the window's own coordinates) alone: what
    // windows stacked above cover elsewhere does not count. An empty part is never shown.
    virtual bool partShownOnTop(quint32 handle, const QRect &part) = 0;
    // Notes the part of the window that the screen does not show now, and from now on where the
    // window paints itself. Shown again, that part is stale until the window's program has
    // painted it, which the desktop asks it to do then. A watch of the window already running
    // adds what is hidden now.
    virtual void watchPainting(quint32 handle) = 0;
    // Whether the window has painted every pixel of `part` (in its own coordinates) that its
    // watch found hidden, since it was last found hidden.
    virtual bool paintedSinceWatch(quint32 handle, const QRect &part) = 0;
    // Whether the window has painted any pixel of `part` since its watch started or this was
    // last asked.
    virtual bool paintedSinceAsked(quint32 handle, const QRect &part) = 0;
    virtual void endPaintWatch(quint32 handle) = 0;
    // Makes the window active and sends the key to that window alone.
    virtual void sendDialogKey(quint32 handle, DialogKey key) = 0;
};
