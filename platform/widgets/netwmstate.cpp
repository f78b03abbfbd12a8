/*
 * Edits a window's _NET_WM_STATE over the application's own xcb connection. The current list is
 * read first, and each named state that differs from it takes one of two ways: for a visible
 * window a message goes to the window manager, for a hidden one the local copy changes and is
 * written back once at the end. Atom lookups and the property read wait for the server's reply,
 * while messages and the write are only queued until the flush.
 */
#include "netwmstate.h"

#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb replies come from malloc, so the owner must release them with free(), not delete.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    // The 0 lets the server create an atom it does not know yet, so XCB_ATOM_NONE here means that
    // the request failed.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window's own list of states.
QList<xcb_atom_t> readStates(xcb_connection_t *c, xcb_window_t window, xcb_atom_t state)
{
    QList<xcb_atom_t> atoms;
    // The length counts 32-bit units: at most 1024 atoms are read.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    // A property that was never set answers with type None and format 0, which leaves the list
    // empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        // The value's length is in bytes, four to an atom: 12 bytes make 3 atoms.
        atoms = QList<xcb_atom_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return atoms;
}

// A mapped window's states are the window manager's: a client message to the root asks it.
void askWindowManager(xcb_connection_t *c, xcb_window_t window, xcb_atom_t state, xcb_atom_t hint,
                      bool on)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = state;
    message.data.data32[0] = on ? 1 : 0; // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
    message.data.data32[1] = hint;
    message.data.data32[3] = 1; // from a normal application
    // Window managers listen on the root with these substructure masks; sent without them, the
    // event would not reach them.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

} // namespace

void NetWmState::setStates(QWidget &window, const QList<const char *> &states, bool on)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window.isWindow())
        return;
    xcb_connection_t *c = x11->connection();
    // QWidget::winId() keeps an old number when Qt has made the window again for new flags.
    window.winId();
    // windowHandle() is null for a widget without a native window, so this must follow the winId()
    // call above.
    const auto id = xcb_window_t(window.windowHandle()->winId());
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE)
        return;
    QList<xcb_atom_t> current = readStates(c, id, state);
    bool changed = false;
    for (const char *name : states) {
        const xcb_atom_t hint = internAtom(c, name);
        // Equal means nothing to do: the state is listed and wanted, or absent and unwanted.
        if (hint == XCB_ATOM_NONE || current.contains(hint) == on)
            continue;
        if (window.isVisible()) {
            askWindowManager(c, id, state, hint, on);
        } else if (on) {
            current.append(hint);
            changed = true;
        } else {
            current.removeAll(hint);
            changed = true;
        }
    }
    // The whole list is replaced, so the states read above and not named by the caller are written
    // back too.
    if (changed)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            uint32_t(current.size()), current.constData());
    xcb_flush(c);
}
