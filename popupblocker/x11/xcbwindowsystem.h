#pragma once

#include "windowsystem.h"
#include "xkeyboardmap.h"

#include <xcb/xcb.h>

#include <QHash>
#include <QRegion>
#include <QSet>

#include <memory>

// The desktop through an X connection of our own (DISPLAY). With an EWMH window manager the
// top-level windows are its client list and closing goes through it; without one, the root's
// mapped children (or the window with a class up to two levels below them) are the top-level
// windows and they are asked to close directly. Each read sends all of its requests before
// it waits for the first reply. Where a window paints, the server's Damage extension tells.
class XcbWindowSystem : public WindowSystem
{
public:
    explicit XcbWindowSystem(const QByteArray &display = {});
    ~XcbWindowSystem() override;
    XcbWindowSystem(const XcbWindowSystem &) = delete;
    XcbWindowSystem &operator=(const XcbWindowSystem &) = delete;

    bool isConnected() const;

    QList<WindowInfo> topWindows() override;
    QList<WindowInfo> childWindows(quint32 handle) override;
    QString windowClass(quint32 handle) override;
    bool windowExists(quint32 handle) override;
    std::optional<QRect> windowRect(quint32 handle) override;
    KeyState keyState() override;
    void closeWindow(quint32 handle) override;
    quint32 activeWindow() override;
    void activateWindow(quint32 handle) override;
    bool shownOnTop(quint32 handle) override;
    bool partShownOnTop(quint32 handle, const QRect &part) override;
    void watchPainting(quint32 handle) override;
    bool paintedSinceWatch(quint32 handle, const QRect &part) override;
    bool paintedSinceAsked(quint32 handle, const QRect &part) override;
    void endPaintWatch(quint32 handle) override;
    void sendDialogKey(quint32 handle, DialogKey key) override;

    // The window manager's client list, or nothing when no EWMH window manager runs.
    std::optional<QList<xcb_window_t>> clientList();

private:
    enum Atom
    {
        NetClientList,
        NetSupportingWmCheck,
        NetWmName,
        Utf8String,
        NetCloseWindow,
        NetActiveWindow,
        WmProtocols,
        WmDeleteWindow,
        AtomCount
    };

    QList<xcb_window_t> unmanagedTopWindows();
    // Class and title (or text) of each window, read in one batch.
    QList<WindowInfo> describe(const QList<xcb_window_t> &windows, bool withNetName);
    QList<QList<xcb_window_t>> queryChildren(const QList<xcb_window_t> &windows);
    void sendToRoot(xcb_atom_t type, const uint32_t (&data)[5], xcb_window_t window);
    // The part of the window, in its own coordinates, that the screen does not show now: all of
    // it while it is not mapped, else what the windows stacked above it cover. Nothing when the
    // window cannot be read.
    std::optional<QRegion> hiddenPart(quint32 handle);
    // Adds what the damage reports that have come in tell to the watches.
    void readPaints();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_atoms[AtomCount] = {};
    std::unique_ptr<XKeyboardMap> m_keys;
    // The managed windows of the last read of the client list: these close through the
    // window manager.
    QSet<xcb_window_t> m_managed;
    // The event code of a damage report; 0 without the Damage extension, where no paint is seen.
    uint8_t m_damageNotify = 0;
    struct PaintWatch
    {
        uint32_t damage; // the server's record of where the window paints
        QRegion stale;   // hidden while watched: to be painted again once shown
        QRegion painted; // since that part was last seen hidden
        QRegion unasked; // painted since paintedSinceAsked last looked
    };
    QHash<xcb_window_t, PaintWatch> m_paintWatches;
};
