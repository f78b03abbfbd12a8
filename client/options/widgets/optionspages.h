#pragma once

struct OptionsControls;
class QWidget;

// Builds the options dialog's tab strip, its seven pages with every control at its designed
// place, and the button row, as children of the dialog. Behaviour is wired elsewhere.
namespace OptionsPages {

void build(QWidget &dialog, OptionsControls &c);

// The tab captions, in the strip's order.
inline constexpr const char *TabCaptions[7] = {
    "About",      "Downloads",       "Shared Files",       "Internet Connection",
    "Appearance", "Search Settings", "Network Connections"};

} // namespace OptionsPages
