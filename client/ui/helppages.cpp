/*
 * Maps a screen number to a help address under the configured site and opens it, doing nothing
 * when no address results.
 */
#include "helppages.h"

#include "globals.h"
#include "urlopener.h"

#include <array>

namespace HelpPages {

QUrl forScreen(int screen, const QString &site)
{
    static const std::array<const char *, 7> pages = {
        "connectwindow.phtml", "uploadwindow.phtml", "downloadwindow.phtml", "searchwindow.phtml",
        "monitorwindow.phtml", "statswindow.phtml",  "miniwindow.phtml"};
    // Screens 0 to 6 have a page; -1 or 7 gives an empty URL, which open() tests for.
    if (site.isEmpty() || screen < 0 || screen >= int(pages.size()))
        return {};
    return QUrl(site + QStringLiteral("/helpfile/") + QLatin1String(pages.at(size_t(screen))));
}

bool available()
{
    return !globals().WebSite.isEmpty();
}

void open(int screen)
{
    const QUrl page = forScreen(screen, globals().WebSite);
    if (!page.isEmpty())
        UrlOpener::open(page);
}

} // namespace HelpPages
