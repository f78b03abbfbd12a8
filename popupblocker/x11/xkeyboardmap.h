#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

// The server's key map, read once: which key code makes a key symbol and back. Only the
// first symbol of each key is looked at, so letters are their lower-case symbols.
class XKeyboardMap
{
public:
    enum Keysym : uint32_t
    {
        Escape = 0xff1b,
        ShiftL = 0xffe1,
        ShiftR = 0xffe2,
        ControlL = 0xffe3,
        ControlR = 0xffe4
    };

    explicit XKeyboardMap(xcb_connection_t *connection);

    // 0 when no key makes the symbol.
    xcb_keycode_t keycodeFor(uint32_t keysym) const;
    uint32_t keysymFor(xcb_keycode_t keycode) const;

private:
    xcb_keycode_t m_minKeycode = 0;
    uint8_t m_perKeycode = 0;
    std::vector<xcb_keysym_t> m_keysyms;
};
