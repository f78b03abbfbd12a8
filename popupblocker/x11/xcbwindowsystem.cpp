/*
 * Talks to the X server over its own connection: lists windows, reads their titles and classes,
 * closes and activates them, sends keys and follows painting. Where many windows are asked about,
 * all requests go out before the first reply is read, which costs one round trip instead of one
 * each. topWindows() notes which windows a window manager handles, and closeWindow() and
 * activateWindow() choose their way by that set. A window can vanish at any moment, so a null
 * reply is a normal outcome. Paint watches last from watchPainting() to endPaintWatch().
 */
#include "xcbwindowsystem.h"

#include <xcb/damage.h>

#include <QByteArray>

#include <cstdlib>

namespace {

// A reply that frees itself.
template <typename T> struct Reply
{
    // xcb allocates replies with malloc(), hence free(). Copying is off because two owners would
    // free the same memory; a move leaves the source empty.
    T *value = nullptr;
    explicit Reply(T *v) : value(v) {}
    ~Reply() { free(value); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    Reply(Reply &&other) noexcept : value(other.value) { other.value = nullptr; }
    T *operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};

// The server counts property lengths in four-byte words, so this takes up to 4096 bytes; a longer
// text is cut there.
constexpr uint32_t MaxTextWords = 1024;

QByteArray propertyBytes(const Reply<xcb_get_property_reply_t> &reply)
{
    // A window without the property still answers, with type None; a window that is gone gives no
    // reply. Both count as empty. The bytes returned are a copy and outlive the reply.
    if (!reply || reply->type == XCB_NONE)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.value)),
                      xcb_get_property_value_length(reply.value));
}

// The second string of WM_CLASS: the class, not the instance.
QString classOf(const Reply<xcb_get_property_reply_t> &reply)
{
    const QByteArray bytes = propertyBytes(reply);
    // "xterm\0XTerm\0" gives end = 5, and what follows is cut at its own NUL to "XTerm". Without a
    // first NUL there is no class.
    const qsizetype end = bytes.indexOf('\0');
    if (end < 0)
        return {};
    QByteArray cls = bytes.mid(end + 1);
    const qsizetype clsEnd = cls.indexOf('\0');
    if (clsEnd >= 0)
        cls.truncate(clsEnd);
    return QString::fromLatin1(cls);
}

xcb_get_property_cookie_t getProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t atom,
                                      uint32_t words = MaxTextWords)
{
    // This only sends the request; propertyReply() waits for the answer. The first 0 leaves the
    // property in place, the second reads from its start.
    return xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, words);
}

Reply<xcb_get_property_reply_t> propertyReply(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    // A window that is gone yields an error and a null reply. The error is freed here, and the
    // null is all that callers test.
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    free(error);
    return reply;
}

} // namespace

XcbWindowSystem::XcbWindowSystem(const QByteArray &display)
{
    // With a null name xcb uses the DISPLAY environment variable. It returns an object even on
    // failure, so the error is asked for separately.
    m_connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    // The root of the display's first screen; other X screens are not looked at.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // The order must match the constants that index m_atoms, such as NetClientList, or messages
    // would carry the wrong atom.
    static const char *const names[AtomCount] = {
        "_NET_CLIENT_LIST",  "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "UTF8_STRING",
        "_NET_CLOSE_WINDOW", "_NET_ACTIVE_WINDOW",       "WM_PROTOCOLS", "WM_DELETE_WINDOW"};
    xcb_intern_atom_cookie_t cookies[AtomCount];
    // The 0 lets the server create a name it does not know yet, so a missing window manager does
    // not leave atoms empty.
    for (int i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(m_connection, 0, uint16_t(strlen(names[i])), names[i]);
    for (int i = 0; i < AtomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
        m_atoms[i] = reply ? reply->atom : XCB_NONE;
    }
    // Made only on a live connection, which is why keyState() and sendDialogKey() ask
    // isConnected() before they use it.
    m_keys = std::make_unique<XKeyboardMap>(m_connection);

    const xcb_query_extension_reply_t *damage =
        xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (damage && damage->present) {
        // The version is agreed before the extension is used.
        Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
            m_connection,
            xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION,
                                     XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        // The server assigns an extension's event numbers when it starts, so the number is added
        // up here. While it is 0, watchPainting() does nothing.
        if (version)
            m_damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;
    }
}

XcbWindowSystem::~XcbWindowSystem()
{
    // Due after a failed connection too, since xcb_connect() still gave an object. The server then
    // drops the damage watches left over.
    xcb_disconnect(m_connection);
}

bool XcbWindowSystem::isConnected() const
{
    // The error is asked for each time, because a connection that worked can break later.
    return m_root != XCB_NONE && !xcb_connection_has_error(m_connection);
}

// Nothing means that no window manager runs; an empty list means that one runs but names no
// windows. topWindows() treats the two differently.
std::optional<QList<xcb_window_t>> XcbWindowSystem::clientList()
{
    // One word holds the single window id expected here; the list may hold up to 65536 of them.
    const auto checkCookie = getProperty(m_connection, m_root, m_atoms[NetSupportingWmCheck], 1);
    const auto listCookie = getProperty(m_connection, m_root, m_atoms[NetClientList], 65536);
    const auto check = propertyReply(m_connection, checkCookie);
    const auto list = propertyReply(m_connection, listCookie);
    // The format and length are checked before the value is read as a window id, since any client
    // can set any property.
    if (!check || check->format != 32 || xcb_get_property_value_length(check.value) < 4)
        return std::nullopt;
    // A window manager that went away leaves its properties behind: its check window tells.
    const xcb_window_t wm = *static_cast<const xcb_window_t *>(xcb_get_property_value(check.value));
    // A window that no longer exists answers with an error and so with no reply.
    if (!propertyReply(m_connection,
                       getProperty(m_connection, wm, m_atoms[NetSupportingWmCheck], 1)))
        return std::nullopt;
    QList<xcb_window_t> windows;
    if (list && list->format == 32) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.value));
        // The length is in bytes: 12 bytes are three windows.
        const int count = xcb_get_property_value_length(list.value) / 4;
        windows = QList<xcb_window_t>(ids, ids + count);
    }
    return windows;
}

// Gives one list for each window asked about, in the same order, and an empty one for a window
// that is gone. Callers match the lists to their windows by position.
QList<QList<xcb_window_t>> XcbWindowSystem::queryChildren(const QList<xcb_window_t> &windows)
{
    QList<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows)
        cookies.append(xcb_query_tree(m_connection, w));
    QList<QList<xcb_window_t>> children;
    children.reserve(windows.size());
    for (const auto &cookie : cookies) {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(m_connection, cookie, &error));
        free(error);
        QList<xcb_window_t> list;
        if (reply) {
            const xcb_window_t *ids = xcb_query_tree_children(reply.value);
            // The server lists children from the bottom of the stack to the top, which
            // hiddenPart() relies on.
            list = QList<xcb_window_t>(ids, ids + xcb_query_tree_children_length(reply.value));
        }
        children.append(list);
    }
    return children;
}

// Stands in for the client list when no window manager keeps one: it starts from the root's
// visible children and searches below them for a window with a class.
QList<xcb_window_t> XcbWindowSystem::unmanagedTopWindows()
{
    const QList<xcb_window_t> rootChildren = queryChildren({m_root}).value(0);
    QList<xcb_get_window_attributes_cookie_t> attributeCookies;
    for (xcb_window_t w : rootChildren)
        attributeCookies.append(xcb_get_window_attributes(m_connection, w));
    QList<xcb_window_t> mapped;
    for (qsizetype i = 0; i < rootChildren.size(); ++i) {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(m_connection, attributeCookies[i], &error));
        free(error);
        if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE)
            mapped.append(rootChildren[i]);
    }

    // Each mapped child, or the first window with a class up to two levels below it.
    QList<xcb_window_t> found(mapped.size(), XCB_NONE);
    // candidates[i] holds the windows at the current level below mapped[i]; found[i] stays None
    // until one of them has a class.
    QList<QList<xcb_window_t>> candidates;
    for (xcb_window_t w : mapped)
        candidates.append(QList<xcb_window_t>{w});
    // Level 0 is the child itself. Each level costs one round trip for the classes and one for the
    // next children, however many windows there are.
    for (int level = 0; level <= 2; ++level) {
        QList<xcb_window_t> flat;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (found[i] == XCB_NONE)
                flat += candidates[i];
        }
        if (flat.isEmpty())
            break;
        QList<xcb_get_property_cookie_t> classCookies;
        for (xcb_window_t w : flat)
            classCookies.append(getProperty(m_connection, w, XCB_ATOM_WM_CLASS, 64));
        // at walks through the replies in the order in which flat was filled, so this loop must
        // skip exactly the entries that were skipped there.
        qsizetype at = 0;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (found[i] != XCB_NONE)
                continue;
            for (xcb_window_t w : candidates[i]) {
                // Read even when this entry has its window already, or at would fall behind and
                // later replies would go to the wrong windows.
                const auto reply = propertyReply(m_connection, classCookies[at++]);
                if (found[i] == XCB_NONE && !propertyBytes(reply).isEmpty())
                    found[i] = w;
            }
        }
        if (level == 2)
            break;
        QList<xcb_window_t> parents;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (found[i] == XCB_NONE)
                parents += candidates[i];
        }
        const QList<QList<xcb_window_t>> below = queryChildren(parents);
        at = 0;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (found[i] != XCB_NONE)
                continue;
            QList<xcb_window_t> next;
            for (qsizetype k = 0; k < candidates[i].size(); ++k)
                next += below[at++];
            // With candidates {A} and {B, C}, below holds three lists: the first replaces {A}, the
            // other two joined replace {B, C}.
            candidates[i] = next;
        }
    }
    QList<xcb_window_t> windows;
    // Children without a class down to the last level are left out.
    for (xcb_window_t w : found) {
        if (w != XCB_NONE)
            windows.append(w);
    }
    return windows;
}

QList<WindowInfo> XcbWindowSystem::describe(const QList<xcb_window_t> &windows, bool withNetName)
{
    struct Cookies
    {
        // netName is set and read only when withNetName is true.
        xcb_get_property_cookie_t cls, netName, name;
    };
    QList<Cookies> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) {
        Cookies c;
        c.cls = getProperty(m_connection, w, XCB_ATOM_WM_CLASS, 64);
        if (withNetName)
            c.netName = getProperty(m_connection, w, m_atoms[NetWmName]);
        // Asked for in advance, although it serves only when the first title is empty, to save a
        // second round trip.
        c.name = getProperty(m_connection, w, XCB_ATOM_WM_NAME);
        cookies.append(c);
    }
    QList<WindowInfo> infos;
    infos.reserve(windows.size());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        WindowInfo info;
        info.handle = windows[i];
        info.className = classOf(propertyReply(m_connection, cookies[i].cls));
        if (withNetName) {
            const auto netName = propertyReply(m_connection, cookies[i].netName);
            info.title = QString::fromUtf8(propertyBytes(netName));
        }
        // Fetched even when a title is there already, since an unread reply would stay in the
        // connection's memory.
        const auto name = propertyReply(m_connection, cookies[i].name);
        if (info.title.isEmpty()) {
            const QByteArray bytes = propertyBytes(name);
            // The type says how the bytes are encoded: UTF-8 when the property is marked so, else
            // Latin-1.
            info.title = name && name->type == m_atoms[Utf8String] ? QString::fromUtf8(bytes)
                                                                   : QString::fromLatin1(bytes);
        }
        infos.append(info);
    }
    return infos;
}

QList<WindowInfo> XcbWindowSystem::topWindows()
{
    if (!isConnected())
        return {};
    QList<xcb_window_t> windows;
    if (const auto managed = clientList()) {
        windows = *managed;
        // Replaced at each call, so closing and activating go by the latest listing.
        m_managed = QSet<xcb_window_t>(windows.cbegin(), windows.cend());
    } else {
        windows = unmanagedTopWindows();
        // Without a window manager nobody acts on messages to the root, so each window must then
        // be addressed directly.
        m_managed.clear();
    }
    QList<WindowInfo> infos = describe(windows, true);
    // Windows without a title drop out of the result but stay in m_managed.
    infos.removeIf([](const WindowInfo &info) { return info.title.isEmpty(); });
    return infos;
}

QList<WindowInfo> XcbWindowSystem::childWindows(quint32 handle)
{
    if (!isConnected() || handle == 0)
        return {};
    // Level by level, then put in depth-first order: a parent before its children.
    struct Node
    {
        xcb_window_t window;
        QList<qsizetype> children;
    };
    // Node 0 is the window asked about; it is the starting point and not part of the result.
    QList<Node> nodes{{handle, {}}};
    QList<qsizetype> level{0};
    while (!level.isEmpty()) {
        QList<xcb_window_t> windows;
        for (qsizetype n : level)
            windows.append(nodes[n].window);
        const QList<QList<xcb_window_t>> below = queryChildren(windows);
        QList<qsizetype> next;
        for (qsizetype i = 0; i < level.size(); ++i) {
            for (xcb_window_t child : below[i]) {
                // Children are kept as indexes because the list moves in memory as it grows. The
                // size before the append is the new child's index.
                nodes[level[i]].children.append(nodes.size());
                next.append(nodes.size());
                nodes.append(Node{child, {}});
            }
        }
        level = next;
    }
    QList<xcb_window_t> ordered;
    // Children go on the stack in reverse, so that the first comes off first. If 0 has children 1
    // and 2, and 1 has child 3, the result is 1, 3, 2.
    QList<qsizetype> stack(nodes[0].children.crbegin(), nodes[0].children.crend());
    while (!stack.isEmpty()) {
        const qsizetype n = stack.takeLast();
        ordered.append(nodes[n].window);
        for (auto it = nodes[n].children.crbegin(); it != nodes[n].children.crend(); ++it)
            stack.append(*it);
    }
    // Child windows get their title from WM_NAME alone.
    return describe(ordered, false);
}

QString XcbWindowSystem::windowClass(quint32 handle)
{
    if (!isConnected() || handle == 0)
        return {};
    return classOf(
        propertyReply(m_connection, getProperty(m_connection, handle, XCB_ATOM_WM_CLASS, 64)));
}

bool XcbWindowSystem::windowExists(quint32 handle)
{
    if (!isConnected() || handle == 0)
        return false;
    xcb_generic_error_t *error = nullptr;
    // Any request about the window would do as a probe; an unmapped window counts as existing.
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, handle), &error));
    free(error);
    return bool(reply);
}

std::optional<QRect> XcbWindowSystem::windowRect(quint32 handle)
{
    if (!isConnected() || handle == 0)
        return std::nullopt;
    const auto geometryCookie = xcb_get_geometry(m_connection, handle);
    // xcb_get_geometry() gives a place relative to the parent, which may be a frame, so the
    // window's own corner (0, 0) is translated to the root instead.
    const auto translateCookie = xcb_translate_coordinates(m_connection, handle, m_root, 0, 0);
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, geometryCookie, &error));
    free(error);
    error = nullptr;
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(m_connection, translateCookie, &error));
    free(error);
    if (!geometry || !origin)
        return std::nullopt;
    // The corner lies inside the border and the size leaves the border out, so the two fit
    // together.
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

KeyState XcbWindowSystem::keyState()
{
    if (!isConnected())
        return {};
    Reply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    if (!keymap)
        return {};
    // The keymap has one bit for each key code: code 37 is bit 5 of byte 4. Code 0 means that the
    // keyboard has no such key, which counts as not pressed.
    const auto down = [&](uint32_t keysym) {
        const xcb_keycode_t code = m_keys->keycodeFor(keysym);
        return code != 0 && (keymap->keys[code / 8] & (1 << (code % 8)));
    };
    KeyState state;
    state.control = down(XKeyboardMap::ControlL) || down(XKeyboardMap::ControlR);
    state.shift = down(XKeyboardMap::ShiftL) || down(XKeyboardMap::ShiftR);
    return state;
}

void XcbWindowSystem::sendToRoot(xcb_atom_t type, const uint32_t (&data)[5], xcb_window_t window)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (int i = 0; i < 5; ++i)
        event.data.data32[i] = data[i];
    // The window manager listens on the root with these masks. The event's window field, not its
    // destination, tells which window is meant.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

// Asks for the window to be closed and does not wait: the program may show a question first or
// refuse, so the window can still exist on return.
void XcbWindowSystem::closeWindow(quint32 handle)
{
    if (!isConnected() || handle == 0)
        return;
    if (m_managed.contains(handle)) {
        // Source 2: a pager or similar tool acting for the user.
        sendToRoot(m_atoms[NetCloseWindow], {XCB_CURRENT_TIME, 2, 0, 0, 0}, handle);
    } else {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = handle;
        event.type = m_atoms[WmProtocols];
        event.data.data32[0] = m_atoms[WmDeleteWindow];
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty mask the event goes to the client that created the window.
        xcb_send_event(m_connection, 0, handle, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&event));
    }
    // xcb buffers requests; without the flush this one could wait until something else is sent.
    xcb_flush(m_connection);
}

quint32 XcbWindowSystem::activeWindow()
{
    if (!isConnected())
        return 0;
    const auto reply =
        propertyReply(m_connection, getProperty(m_connection, m_root, m_atoms[NetActiveWindow], 1));
    // 0 stands for no active window and for a property that is missing or malformed.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.value) < 4)
        return 0;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.value));
}

void XcbWindowSystem::activateWindow(quint32 handle)
{
    if (!isConnected() || handle == 0)
        return;
    if (m_managed.contains(handle)) {
        // Here the source comes before the time, the other way round than in the close message.
        sendToRoot(m_atoms[NetActiveWindow], {2, XCB_CURRENT_TIME, 0, 0, 0}, handle);
    } else {
        // With no window manager to ask, the window is raised and given the keyboard directly. The
        // focus falls back to the window under the pointer when this one goes away.
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, handle, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, handle, XCB_CURRENT_TIME);
    }
    xcb_flush(m_connection);
}

bool XcbWindowSystem::shownOnTop(quint32 handle)
{
    const std::optional<QRegion> hidden = hiddenPart(handle);
    // A window that is gone counts as not shown.
    return hidden && hidden->isEmpty();
}

bool XcbWindowSystem::partShownOnTop(quint32 handle, const QRect &part)
{
    // Unmapped, the window is hidden whole.
    const std::optional<QRegion> hidden = hiddenPart(handle);
    // part is in the window's own coordinates, like the hidden region. An empty part counts as not
    // shown.
    return hidden && !part.isEmpty() && !hidden->intersects(part);
}

// Adds up what the windows stacked above cover, in coordinates from the window's own top-left
// corner. Nothing is returned when the window is gone.
std::optional<QRegion> XcbWindowSystem::hiddenPart(quint32 handle)
{
    const std::optional<QRect> rect = windowRect(handle);
    if (!rect)
        return std::nullopt;
    // The child of the root that holds the window: its frame under a reparenting window manager.
    xcb_window_t top = handle;
    // Climbs one parent per round trip. The root has no parent, so starting from it makes the next
    // query fail and ends the loop.
    for (;;) {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, top), &error));
        free(error);
        if (!tree)
            return std::nullopt;
        if (tree->parent == m_root)
            break;
        top = tree->parent;
    }
    // The root's children from the bottom up: those after the window's are stacked above it.
    const QList<xcb_window_t> stack = queryChildren({m_root}).value(0);
    // The window may have gone or been given a new parent since the climb, and is then not among
    // the root's children.
    const qsizetype at = stack.indexOf(top);
    if (at < 0)
        return std::nullopt;
    const QList<xcb_window_t> above = stack.mid(at + 1);

    const auto attributesReply = [this](xcb_get_window_attributes_cookie_t cookie) {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(m_connection, cookie, &error));
        free(error);
        return reply;
    };
    // Sent together with the requests for the windows above, so that all the answers cost one
    // round trip.
    const auto ownCookie = xcb_get_window_attributes(m_connection, handle);
    QList<xcb_get_window_attributes_cookie_t> attributeCookies;
    QList<xcb_get_geometry_cookie_t> geometryCookies;
    for (xcb_window_t w : above) {
        attributeCookies.append(xcb_get_window_attributes(m_connection, w));
        geometryCookies.append(xcb_get_geometry(m_connection, w));
    }
    const auto own = attributesReply(ownCookie);
    // Viewable: the window and all its parents are mapped.
    QRegion hidden;
    if (!own || own->map_state != XCB_MAP_STATE_VIEWABLE)
        hidden = *rect;
    for (qsizetype i = 0; i < above.size(); ++i) {
        const auto attributes = attributesReply(attributeCookies[i]);
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, geometryCookies[i], &error));
        free(error);
        // An unmapped or input-only window draws nothing.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY || !geometry)
            continue;
        // The place is the border's outer corner, but the size leaves the border out: 100 wide
        // with a border of 2 covers 104.
        const int border = geometry->border_width;
        hidden += QRect(geometry->x, geometry->y, geometry->width + 2 * border,
                        geometry->height + 2 * border)
                      .intersected(*rect);
    }
    // From the root's coordinates to the window's: with the window at x = 100, a cover starting at
    // 150 starts at 50.
    return hidden.translated(-rect->topLeft());
}

// May be called again for a watched window: the watch goes on, and what is hidden now is added to
// what must be painted afresh.
void XcbWindowSystem::watchPainting(quint32 handle)
{
    if (!isConnected() || handle == 0 || m_damageNotify == 0)
        return;
    auto watch = m_paintWatches.find(handle);
    const bool started = watch == m_paintWatches.end();
    if (started) {
        // The id is chosen on this side, so creating the watch needs no reply.
        const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
        // A report for every rectangle painted, however often the same pixels are painted.
        xcb_damage_create(m_connection, damage, handle, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        watch = m_paintWatches.insert(handle, PaintWatch{damage, {}, {}, {}});
    }
    // Paints come in as the server makes them, and only where the screen shows the window: by
    // the answers read here, every report of a paint before them has come in too.
    const QRegion hidden = hiddenPart(handle).value_or(QRegion());
    // readPaints() changes watches but adds and removes none, so the iterator found above stays
    // good.
    readPaints();
    // A new watch reports all of the window as painted at once: that report is forgotten.
    if (started) {
        watch->painted = QRegion();
        watch->unasked = QRegion();
    }
    // Once the window is on top again, the server asks its program to paint the hidden part
    // itself: the screen shows what was there before until it has.
    watch->stale += hidden;
    // Earlier paints of a part that is hidden now no longer count: it must be painted again after
    // this.
    watch->painted -= hidden;
}

bool XcbWindowSystem::paintedSinceWatch(quint32 handle, const QRect &part)
{
    readPaints();
    const auto watch = m_paintWatches.constFind(handle);
    // Only what was hidden is waited for. If columns 0 to 99 were hidden and 0 to 59 have been
    // painted, the answer is false until 60 to 99 follow; a part that was never hidden gives true
    // at once. Without a watch the answer is false.
    return watch != m_paintWatches.cend() && ((watch->stale & part) - watch->painted).isEmpty();
}

bool XcbWindowSystem::paintedSinceAsked(quint32 handle, const QRect &part)
{
    readPaints();
    const auto watch = m_paintWatches.find(handle);
    if (watch == m_paintWatches.end())
        return false;
    const bool painted = watch->unasked.intersects(part);
    // Each question starts the count afresh, so paints outside the part asked about are forgotten
    // too.
    watch->unasked = QRegion();
    return painted;
}

void XcbWindowSystem::endPaintWatch(quint32 handle)
{
    const auto watch = m_paintWatches.constFind(handle);
    if (watch == m_paintWatches.cend())
        return;
    xcb_damage_destroy(m_connection, watch->damage);
    // Reports still on their way find no watch in readPaints() and are dropped.
    m_paintWatches.erase(watch);
    xcb_flush(m_connection);
}

void XcbWindowSystem::readPaints()
{
    // Nothing else is asked to report events here; errors of requests sent without waiting for
    // an answer come in too, and count for nothing.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events sent by another client and is masked off before comparing.
        // xcb_poll_for_event() does not wait, so the loop ends once the queue is empty.
        if (m_damageNotify != 0 && (event->response_type & 0x7f) == m_damageNotify) {
            const auto *report = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
            const auto watch = m_paintWatches.find(report->drawable);
            // A report of a watch that has started over belongs to the old one.
            if (watch != m_paintWatches.end() && watch->damage == report->damage) {
                // The area is in the window's own coordinates, the same as those of hiddenPart().
                const QRect area(report->area.x, report->area.y, report->area.width,
                                 report->area.height);
                // Both regions grow together but are emptied apart: painted by watchPainting(),
                // unasked by each paintedSinceAsked().
                watch->painted += area;
                watch->unasked += area;
            }
        }
        free(event);
    }
}

// Activates the dialog, then sends it a press and a release of one key.
void XcbWindowSystem::sendDialogKey(quint32 handle, DialogKey key)
{
    if (!isConnected() || handle == 0)
        return;
    activateWindow(handle);
    const uint32_t keysym = key == DialogKey::Escape    ? uint32_t(XKeyboardMap::Escape)
                            : key == DialogKey::LetterN ? uint32_t('n')
                                                        : uint32_t('c');
    const xcb_keycode_t code = m_keys->keycodeFor(keysym);
    // The keyboard has no such key: nothing is sent, though the dialog has been activated.
    if (code == 0)
        return;
    // Sent to the dialog itself, never to whatever window has the keyboard.
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        // Zeroed, so no modifier is reported: a Control or Shift key the user holds does not
        // change the meaning of the key.
        xcb_key_press_event_t event = {};
        event.response_type = type;
        event.detail = code;
        event.time = XCB_CURRENT_TIME;
        event.root = m_root;
        event.event = handle;
        event.child = XCB_NONE;
        event.same_screen = 1;
        // The mask follows the type, since a program can select presses and releases separately.
        xcb_send_event(m_connection, 0, handle,
                       type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS
                                             : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_flush(m_connection);
}
