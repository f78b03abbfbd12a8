// testwindows: a raw xcb program that opens the windows a test asks for on standard input
// and reports what those windows receive on standard output.
//
// Commands, one per line, fields separated by tabs:
//   open    ID  CLASS  WIDTHxHEIGHT  normal|dialog  TITLE
//   child   PARENT-ID  ID  CLASS  WIDTHxHEIGHT  TEXT
//   title   ID  TITLE
//   paint   ID  RRGGBB            (the window's colour; windows start white)
//   late    ID  RRGGBB            (the window paints itself in that colour, now and some 300 ms
//                                  after each time it is exposed, and has no background, as a
//                                  browser's window: until then it shows what was there before)
//   page    ID  RRGGBB            (as late, but an Expose event another client sent is ignored,
//                                  and a strip across the middle is painted again every 200 ms,
//                                  as a browser that paints only what changes on its page)
//   unseen  ID  RRGGBB  FILE      (the window's colour is written straight into the screen's
//                                  memory, the framebuffer FILE of an Xvfb run with -fbdir, at
//                                  the place the window has now: the screen shows it, but the
//                                  server sees no paint and reports no damage, as for a program
//                                  whose pixels reach the screen past the server)
//   delay   ID  MILLISECONDS      (the close request is carried out that much later)
//   destroy ID
//   quit
// Reports:
//   opened ID HANDLE      (a top-level window is mapped)
//   child ID HANDLE
//   painted ID            (the window shows its new colour)
//   key ID NAME           (Escape, a letter, or the key symbol in hex)
//   close ID              (WM_DELETE_WINDOW arrived)
//   closed ID             (the window is gone)
//   error TEXT
#include "xkeyboardmap.h"

#include <xcb/xcb.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds LatePaint{300};
constexpr std::chrono::milliseconds PageChange{200};
constexpr uint32_t EventMask =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;

struct Window
{
    std::string id;
    bool topLevel = false;
    int closeDelayMs = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool paintsLate = false;
    bool paintsOnlyForTheServer = false; // an Expose event that a client sent is ignored
    uint32_t lateColour = 0;
};

xcb_connection_t *c;
xcb_window_t root;
std::map<std::string, xcb_atom_t> atoms;
std::map<xcb_window_t, Window> windows;
std::map<std::string, xcb_window_t> byId;
std::multimap<Clock::time_point, xcb_window_t> pendingCloses;
std::multimap<Clock::time_point, xcb_window_t> pendingPaints;
std::multimap<Clock::time_point, xcb_window_t> pageChanges;
xcb_gcontext_t gc;

xcb_atom_t atom(const char *name)
{
    auto it = atoms.find(name);
    if (it != atoms.end())
        return it->second;
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    free(reply);
    atoms[name] = a;
    return a;
}

void say(const std::string &line)
{
    std::cout << line << std::endl;
}

std::string hex(uint32_t value)
{
    char buffer[16];
    snprintf(buffer, sizeof buffer, "0x%x", value);
    return buffer;
}

void setText(xcb_window_t w, xcb_atom_t property, const std::string &text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, atom("UTF8_STRING"), 8,
                        uint32_t(text.size()), text.data());
}

void setClassAndName(xcb_window_t w, const std::string &id, const std::string &cls,
                     const std::string &name)
{
    const std::string wmClass = id + '\0' + cls + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.data());
    setText(w, XCB_ATOM_WM_NAME, name);
}

bool parseSize(const std::string &text, uint16_t &width, uint16_t &height)
{
    return sscanf(text.c_str(), "%hux%hu", &width, &height) == 2 && width > 0 && height > 0;
}

xcb_window_t create(xcb_window_t parent, const std::string &id, const std::string &cls,
                    const std::string &size, const std::string &name, bool topLevel)
{
    uint16_t width, height;
    if (byId.count(id) || !parseSize(size, width, height)) {
        say("error bad window " + id);
        return XCB_NONE;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, EventMask};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, 10, 10, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    setClassAndName(w, id, cls, name);
    windows[w] = Window{id, topLevel, 0, width, height};
    byId[id] = w;
    return w;
}

void openTop(const std::vector<std::string> &f)
{
    if (f.size() < 6)
        return say("error open needs 5 fields");
    const xcb_window_t w = create(root, f[1], f[2], f[3], f[5], true);
    if (w == XCB_NONE)
        return;
    setText(w, atom("_NET_WM_NAME"), f[5]);
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1,
                        &deleteWindow);
    const xcb_atom_t type =
        atom(f[4] == "dialog" ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        1, &type);
    xcb_map_window(c, w);
}

void openChild(const std::vector<std::string> &f)
{
    if (f.size() < 6 || !byId.count(f[1]))
        return say("error child needs a parent and 5 fields");
    const xcb_window_t w = create(byId[f[1]], f[2], f[3], f[4], f[5], false);
    if (w == XCB_NONE)
        return;
    xcb_map_window(c, w);
    // A round trip, so the child exists on the server before the test hears of it.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    say("child " + f[2] + " " + hex(w));
}

void paint(xcb_window_t w, const std::string &id, const std::string &colour)
{
    // The screen's visual is 24-bit true colour: the pixel value is the colour.
    const uint32_t pixel = uint32_t(strtoul(colour.c_str(), nullptr, 16));
    xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(c, 0, w, 0, 0, 0, 0);
    // A round trip, so the window shows the colour before the test hears of it.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    say("painted " + id);
}

void fill(xcb_window_t w, const Window &window, const xcb_rectangle_t &area)
{
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &window.lateColour);
    xcb_poly_fill_rectangle(c, w, gc, 1, &area);
}

// Fills the window with its colour, as its program paints it.
void paintLate(xcb_window_t w)
{
    auto it = windows.find(w);
    if (it == windows.end())
        return;
    fill(w, it->second, {0, 0, it->second.width, it->second.height});
    // A round trip, so the window shows the colour before the test hears of it.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    say("painted " + it->second.id);
}

// Paints the strip that changes on the page, and plans the next change while the window lasts.
void changePage(xcb_window_t w)
{
    auto it = windows.find(w);
    if (it == windows.end())
        return;
    const uint16_t height = std::min<uint16_t>(20, it->second.height);
    fill(w, it->second, {0, int16_t((it->second.height - height) / 2), it->second.width, height});
    pageChanges.emplace(Clock::now() + PageChange, w);
}

void makeLate(xcb_window_t w, const std::string &colour, bool onlyForTheServer)
{
    Window &window = windows[w];
    window.paintsLate = true;
    window.paintsOnlyForTheServer = onlyForTheServer;
    window.lateColour = uint32_t(strtoul(colour.c_str(), nullptr, 16));
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXMAP, &none);
    paintLate(w);
    if (onlyForTheServer)
        pageChanges.emplace(Clock::now() + PageChange, w);
}

// Writes the window's colour into Xvfb's framebuffer file: an XWD file, whose header is in
// big-endian order, its colour map after it and the screen's pixels after that.
void paintUnseen(xcb_window_t w, const std::string &id, const std::string &colour,
                 const std::string &file)
{
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    xcb_translate_coordinates_reply_t *origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    const bool placed = geometry && origin;
    const int left = placed ? origin->dst_x : 0;
    const int top = placed ? origin->dst_y : 0;
    const int width = placed ? geometry->width : 0;
    const int height = placed ? geometry->height : 0;
    free(geometry);
    free(origin);
    const int fd = open(file.c_str(), O_RDWR);
    struct stat st = {};
    if (!placed || fd < 0 || fstat(fd, &st) != 0 || st.st_size < 100) {
        if (fd >= 0)
            close(fd);
        return say("error no framebuffer for " + id);
    }
    const size_t size = size_t(st.st_size);
    void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
        return say("error no framebuffer for " + id);
    auto *bytes = static_cast<uint8_t *>(mapped);
    const auto field = [bytes](int index) {
        uint32_t value;
        memcpy(&value, bytes + 4 * index, 4);
        return ntohl(value);
    };
    const uint32_t headerSize = field(0), screenWidth = field(4), screenHeight = field(5),
                   byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                   colours = field(19);
    const size_t pixels = size_t(headerSize) + size_t(colours) * 12; // an XWDColor each
    const uint32_t pixel = uint32_t(strtoul(colour.c_str(), nullptr, 16));
    // The screen's pixels are 32 bits wide, least significant byte first, as on this machine.
    if (bitsPerPixel != 32 || byteOrder != 0 ||
        pixels + size_t(bytesPerLine) * screenHeight > size) {
        munmap(mapped, size);
        return say("error unknown framebuffer for " + id);
    }
    const int right = std::min(left + width, int(screenWidth));
    const int bottom = std::min(top + height, int(screenHeight));
    for (int y = std::max(top, 0); y < bottom; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(bytes + pixels + size_t(y) * bytesPerLine);
        for (int x = std::max(left, 0); x < right; ++x)
            row[x] = pixel;
    }
    munmap(mapped, size);
    say("painted " + id);
}

void destroy(xcb_window_t w)
{
    auto it = windows.find(w);
    if (it == windows.end())
        return;
    // Children go with their parent.
    std::vector<xcb_window_t> gone;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (tree) {
        const xcb_window_t *ids = xcb_query_tree_children(tree);
        gone.assign(ids, ids + xcb_query_tree_children_length(tree));
        free(tree);
    }
    for (xcb_window_t child : gone)
        destroy(child);
    xcb_destroy_window(c, w);
    say("closed " + it->second.id);
    byId.erase(it->second.id);
    windows.erase(it);
}

std::string keyName(xcb_keycode_t code, const XKeyboardMap &keys)
{
    const uint32_t sym = keys.keysymFor(code);
    if (sym == XKeyboardMap::Escape)
        return "Escape";
    if (sym >= 0x20 && sym < 0x7f)
        return std::string(1, char(sym));
    return hex(sym);
}

void handleEvent(xcb_generic_event_t *event, const XKeyboardMap &keys)
{
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
        auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
        auto it = windows.find(e->window);
        if (it != windows.end() && it->second.topLevel)
            say("opened " + it->second.id + " " + hex(e->window));
        break;
    }
    case XCB_EXPOSE: {
        // Painted again, as a program does when told that its window has come into view (the
        // server has painted the background already unless the event came from a client).
        auto *e = reinterpret_cast<xcb_expose_event_t *>(event);
        auto it = windows.find(e->window);
        const bool sent = (event->response_type & 0x80) != 0;
        if (it == windows.end() || (sent && it->second.paintsOnlyForTheServer))
            break;
        if (!it->second.paintsLate)
            xcb_clear_area(c, 0, e->window, e->x, e->y, e->width, e->height);
        else if (e->count == 0)
            pendingPaints.emplace(Clock::now() + LatePaint, e->window);
        break;
    }
    case XCB_KEY_PRESS: {
        auto *e = reinterpret_cast<xcb_key_press_event_t *>(event);
        auto it = windows.find(e->event);
        if (it != windows.end())
            say("key " + it->second.id + " " + keyName(e->detail, keys));
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        auto *e = reinterpret_cast<xcb_client_message_event_t *>(event);
        auto it = windows.find(e->window);
        if (it != windows.end() && e->type == atom("WM_PROTOCOLS") &&
            e->data.data32[0] == atom("WM_DELETE_WINDOW")) {
            say("close " + it->second.id);
            pendingCloses.emplace(Clock::now() + std::chrono::milliseconds(it->second.closeDelayMs),
                                  e->window);
        }
        break;
    }
    default:
        break;
    }
}

bool handleCommand(const std::string &line)
{
    // Empty fields count, the last one too.
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    if (f[0].empty())
        return true;
    if (f[0] == "quit")
        return false;
    if (f[0] == "open")
        openTop(f);
    else if (f[0] == "child")
        openChild(f);
    else if (f[0] == "title" && f.size() >= 3 && byId.count(f[1])) {
        setText(byId[f[1]], XCB_ATOM_WM_NAME, f[2]);
        if (windows[byId[f[1]]].topLevel)
            setText(byId[f[1]], atom("_NET_WM_NAME"), f[2]);
    } else if (f[0] == "paint" && f.size() >= 3 && byId.count(f[1]))
        paint(byId[f[1]], f[1], f[2]);
    else if (f[0] == "late" && f.size() >= 3 && byId.count(f[1]))
        makeLate(byId[f[1]], f[2], false);
    else if (f[0] == "page" && f.size() >= 3 && byId.count(f[1]))
        makeLate(byId[f[1]], f[2], true);
    else if (f[0] == "unseen" && f.size() >= 4 && byId.count(f[1]))
        paintUnseen(byId[f[1]], f[1], f[2], f[3]);
    else if (f[0] == "delay" && f.size() >= 3 && byId.count(f[1]))
        windows[byId[f[1]]].closeDelayMs = atoi(f[2].c_str());
    else if (f[0] == "destroy" && f.size() >= 2 && byId.count(f[1]))
        destroy(byId[f[1]]);
    else
        say("error unknown command " + line);
    return true;
}

} // namespace

int main()
{
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        say("error no display");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, root, 0, nullptr);
    const XKeyboardMap keys(c);
    say("ready");

    std::string input;
    bool running = true;
    const auto drainEvents = [&keys] {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            handleEvent(event, keys);
            free(event);
        }
    };
    while (running && !xcb_connection_has_error(c)) {
        // Replies read while handling a command may have queued events: serve them first.
        drainEvents();
        while (!pendingCloses.empty() && pendingCloses.begin()->first <= Clock::now()) {
            destroy(pendingCloses.begin()->second);
            pendingCloses.erase(pendingCloses.begin());
        }
        while (!pendingPaints.empty() && pendingPaints.begin()->first <= Clock::now()) {
            paintLate(pendingPaints.begin()->second);
            pendingPaints.erase(pendingPaints.begin());
        }
        while (!pageChanges.empty() && pageChanges.begin()->first <= Clock::now()) {
            const xcb_window_t w = pageChanges.begin()->second;
            pageChanges.erase(pageChanges.begin());
            changePage(w);
        }
        drainEvents();
        xcb_flush(c);
        int timeout = -1;
        for (const auto *pending : {&pendingCloses, &pendingPaints, &pageChanges}) {
            if (pending->empty())
                continue;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                pending->begin()->first - Clock::now());
            const int due = int(std::max<long long>(0, wait.count()));
            timeout = timeout < 0 ? due : std::min(timeout, due);
        }
        pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
        poll(fds, 2, timeout);
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0)
                break;
            input.append(buffer, size_t(n));
            size_t end;
            while (running && (end = input.find('\n')) != std::string::npos) {
                running = handleCommand(input.substr(0, end));
                input.erase(0, end + 1);
            }
        }
    }
    xcb_disconnect(c);
    return 0;
}
