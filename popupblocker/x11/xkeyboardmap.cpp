/*
 * Copies the server's whole key table in one blocking round trip at construction; both lookups
 * read only that copy, so later layout changes go unseen.
 */
#include "xkeyboardmap.h"

#include <cstdlib>

XKeyboardMap::XKeyboardMap(xcb_connection_t *connection)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    m_minKeycode = setup->min_keycode;
    // X key codes lie in 8 to 255, so the count is at most 248 and fits the byte.
    const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, m_minKeycode, count), nullptr);
    if (!reply)
        return;
    m_perKeycode = reply->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    free(reply);
}

xcb_keycode_t XKeyboardMap::keycodeFor(uint32_t keysym) const
{
    if (m_perKeycode == 0)
        return 0;
    for (size_t i = 0; i < m_keysyms.size(); i += m_perKeycode) {
        // With 7 symbols per key and lowest code 8, a match at index 14 gives key code 10.
        if (m_keysyms[i] == keysym)
            return xcb_keycode_t(m_minKeycode + i / m_perKeycode);
    }
    return 0;
}

uint32_t XKeyboardMap::keysymFor(xcb_keycode_t keycode) const
{
    const size_t at = size_t(keycode - m_minKeycode) * m_perKeycode;
    // Without a reply the table is empty, so every code gives 0.
    return keycode >= m_minKeycode && at < m_keysyms.size() ? m_keysyms[at] : 0;
}
