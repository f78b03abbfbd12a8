/*
 * Appends two state atoms to a window's _NET_WM_STATE without reading the property first, so
 * states already there stay. Without an X11 connection it returns before it touches the window.
 */
#include "taskbarhint.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace TaskbarHint {
namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return found;
}

} // namespace

void skipTaskbar(QWidget *window)
{
    // Needs a live QGuiApplication; the interface is null on platforms other than X11.
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    // Qt keeps state atoms it finds on a window it maps, so they are added here beforehand.
    const std::array<xcb_atom_t, 2> states = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                              atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // winId() creates the native window if there is none yet, which gives the property a window to
    // go on before the first showing.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, xcb_window_t(window->winId()),
                        atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, states.size(),
                        states.data());
    // xcb only queues the change; the flush sends it.
    xcb_flush(connection);
}

} // namespace TaskbarHint
