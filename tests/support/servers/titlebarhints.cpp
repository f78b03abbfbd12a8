#include "titlebarhints.h"

#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// The fields and bits of the Motif hints that name the title bar and its buttons.
namespace Motif {

enum Field
{
    Flags,
    Functions,
    Decorations,
    FieldCount = 5
};
constexpr uint32_t FlagFunctions = 1;
constexpr uint32_t FlagDecorations = 2;
// In either field this bit turns the meaning round: the other bits name what is left out.
constexpr uint32_t All = 1;
constexpr uint32_t FunctionMinimise = 8;
constexpr uint32_t FunctionMaximise = 16;
constexpr uint32_t FunctionClose = 32;
constexpr uint32_t DecorationTitle = 8;
constexpr uint32_t DecorationMinimise = 32;
constexpr uint32_t DecorationMaximise = 64;

} // namespace Motif

QString titleBarHints(quint32 window)
{
    using namespace Motif;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return QStringLiteral("<no display>");
    const char name[] = "_MOTIF_WM_HINTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c.get(), xcb_intern_atom(c.get(), 1, uint16_t(strlen(name)), name),
                              nullptr),
        &std::free);
    uint32_t hints[FieldCount] = {}; // no property: nothing is left out
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c.get(),
                                   xcb_get_property(c.get(), 0, window, atom->atom,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, FieldCount),
                                   nullptr),
            &std::free);
        if (reply && reply->format == 32 &&
            xcb_get_property_value_length(reply.get()) >= int(sizeof hints))
            std::memcpy(hints, xcb_get_property_value(reply.get()), sizeof hints);
    }
    const auto has = [&hints](Field field, uint32_t flag, uint32_t bit) {
        if (!(hints[Flags] & flag))
            return true;
        return bool(hints[field] & All) != bool(hints[field] & bit);
    };
    QStringList words;
    if (has(Decorations, FlagDecorations, DecorationTitle))
        words.append(QStringLiteral("title"));
    if (has(Functions, FlagFunctions, FunctionMinimise) &&
        has(Decorations, FlagDecorations, DecorationMinimise))
        words.append(QStringLiteral("minimise"));
    if (has(Functions, FlagFunctions, FunctionMaximise) &&
        has(Decorations, FlagDecorations, DecorationMaximise))
        words.append(QStringLiteral("maximise"));
    // Closing has no decoration bit of its own: the function alone offers the close box.
    if (has(Functions, FlagFunctions, FunctionClose))
        words.append(QStringLiteral("close"));
    return words.join(u' ');
}
