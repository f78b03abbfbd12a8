/*
 * Walks the top-level windows and hands page titles and addresses to the caller's mark callback,
 * with the handle of the window they belong to. scan() passes each window to scanWindow(), which
 * picks a rule by window class: some titles are cut at a dash, some are taken whole, and some
 * windows are searched through their children. An address that is not found comes back empty and
 * is not marked, while a title may be marked even when empty.
 */
#include "browserscanner.h"

namespace {

const QString DialogPrefix = QStringLiteral("Dialog: ");

// The part before the first " - "; nothing when the title has none.
std::optional<QString> beforeDash(const QString &title)
{
    // "News - Today - Netscape" gives "News". A title that starts with the dash gives an empty
    // string, which still counts as found.
    const qsizetype at = title.indexOf(QLatin1String(" - "));
    if (at < 0)
        return std::nullopt;
    return title.left(at);
}

// Linux browsers also use an em dash between the page and the browser.
std::optional<QString> beforeAnyDash(const QString &title)
{
    qsizetype at = title.indexOf(QLatin1String(" - "));
    const qsizetype em = title.indexOf(QStringLiteral(" \u2014 "));
    if (em >= 0 && (at < 0 || em < at))
        at = em;
    if (at < 0)
        return std::nullopt;
    return title.left(at);
}

// Gives Netscape windows with either class prefix the one name that scanWindow() tests for. Both
// prefixes are 13 characters long, hence left(13), and they match in any case; the title test is
// case-sensitive. Other windows keep their own class.
QString effectiveClass(const WindowInfo &window)
{
    const QString start = window.className.left(13).toLower();
    if ((start == QLatin1String("afx:400000:b:") || start == QLatin1String("afx:400000:30")) &&
        window.title.contains(QLatin1String("Netscape")))
        return QStringLiteral("FNETCRAP4");
    return window.className;
}

} // namespace

// The first child of the class whose text holds "://" wins, so a field with a plain search word in
// it is passed over.
QString BrowserScanner::childUrl(const QList<WindowInfo> &children, const QString &className)
{
    for (const WindowInfo &child : children) {
        if (child.className == className && !child.title.isEmpty() &&
            child.title.contains(QLatin1String("://")))
            return child.title;
    }
    return {};
}

// Labels without text are passed over; the first one with text is taken, in the order the children
// are listed.
QString BrowserScanner::staticText(const QList<WindowInfo> &children)
{
    for (const WindowInfo &child : children) {
        if (child.className == QLatin1String("Static") && !child.title.isEmpty())
            return child.title;
    }
    return {};
}

bool BrowserScanner::hasIEServerChild(const QList<WindowInfo> &children)
{
    for (const WindowInfo &child : children) {
        if (child.className == QLatin1String("Internet Explorer_Server"))
            return true;
    }
    return false;
}

bool BrowserScanner::isLinuxBrowserClass(const QString &className)
{
    // The comparison is exact and case-sensitive, which is why "firefox" and "Firefox" are both
    // listed.
    static const QStringList classes = {QStringLiteral("firefox"),       QStringLiteral("Firefox"),
                                        QStringLiteral("firefox-esr"),   QStringLiteral("Chromium"),
                                        QStringLiteral("Google-chrome"), QStringLiteral("Epiphany"),
                                        QStringLiteral("konqueror"),     QStringLiteral("Falkon")};
    return classes.contains(className);
}

void BrowserScanner::scan(const Mark &mark)
{
    for (const WindowInfo &window : m_windows.topWindows())
        scanWindow(window, mark);
}

void BrowserScanner::scanWindow(const WindowInfo &window, const Mark &mark)
{
    const QString className = effectiveClass(window);
    const QString &title = window.title;
    const auto recordAddress = [&](const QString &addressClass) {
        // The address is read from a child but marked with the top window's handle, the same one
        // its title gets.
        const QString url = childUrl(m_windows.childWindows(window.handle), addressClass);
        if (!url.isEmpty())
            mark(url, window.handle);
    };

    if (className == QLatin1String("IEFrame") || className == QLatin1String("FNETCRAP4") ||
        className == QLatin1String("MozillaWindowClass") ||
        className == QLatin1String("CabinetWClass")) {
        // A title without a dash ends the work here, before the address is looked up. FNETCRAP4 is
        // the exception: its address is marked even when its title gives no page.
        const std::optional<QString> page = beforeDash(title);
        if (page)
            mark(*page, window.handle);
        else if (className != QLatin1String("FNETCRAP4"))
            return;
        recordAddress(QStringLiteral("Edit"));
    } else if (isLinuxBrowserClass(className)) {
        // Only the title is used for these browsers; no address is looked up.
        if (const std::optional<QString> page = beforeAnyDash(title))
            mark(*page, window.handle);
    } else if (className == QLatin1String("BLDOPERA")) {
        scanPageChildren(window, QStringLiteral("BLD_ObjWin"), QStringLiteral("Edit"), mark);
    } else if (className == QLatin1String("OUIWINDOW")) {
        // The title goes whole, with no dash looked for.
        mark(title, window.handle);
        recordAddress(QStringLiteral("ComboBox"));
    } else if (className == QLatin1String("Opera Main Window")) {
        scanPageChildren(window, QStringLiteral("BrowserWindowMDI"), QStringLiteral("ComboBox"),
                         mark);
    } else if (className == QLatin1String("MSN6 Window")) {
        mark(title, window.handle);
    } else if (className == QLatin1String("#32770")) {
        // This is the Windows class of ordinary dialogs, which many programs share, so
        // scanDialog() narrows them down by title and children.
        scanDialog(window, mark);
    } else if (className == QLatin1String("Internet Explorer_TridentDlgFrame")) {
        if (title != QLatin1String("Find"))
            mark(DialogPrefix + title, window.handle);
    }
}

void BrowserScanner::scanDialog(const WindowInfo &window, const Mark &mark)
{
    const QString &title = window.title;
    static const QStringList scriptDialogs = {
        QStringLiteral("[JavaScript Application]"), QStringLiteral("Home Page"),
        QStringLiteral("Microsoft Internet Explorer"), QStringLiteral("Explorer User Prompt")};
    if (scriptDialogs.contains(title)) {
        // For these titles the label's text is marked in place of the title: a label "Really
        // leave?" gives "Dialog: Really leave?". Without such a label only the prefix is marked.
        mark(DialogPrefix + staticText(m_windows.childWindows(window.handle)), window.handle);
    } else if (title.right(12) == QLatin1String(" - NeoPlanet")) {
        // The title ends in " - ", so it always has a part before the first one.
        mark(beforeDash(title).value_or(QString()), window.handle);
        // " - NeoPlanet" is 12 characters long, as compared above: "News - NeoPlanet" marks "News"
        // and then this address, both with the dialog's handle.
        const QString url =
            childUrl(m_windows.childWindows(window.handle), QStringLiteral("ComboBox"));
        if (!url.isEmpty())
            mark(url, window.handle);
    } else if (hasIEServerChild(m_windows.childWindows(window.handle))) {
        // Other dialogs count only when they host an Internet Explorer page; the rest are left
        // unmarked.
        mark(DialogPrefix + title, window.handle);
    }
}

// Browsers with one page window per tab: each page window records its own title and
// address, with its own handle.
void BrowserScanner::scanPageChildren(const WindowInfo &window, const QString &pageClass,
                                      const QString &addressClass, const Mark &mark)
{
    // Titles of this page class lose their first character before they are compared or marked.
    const bool dropFirst = pageClass == QLatin1String("BrowserWindowMDI");
    // The placeholder is "..." in both cases: with its first character dropped it reads "..", so
    // that is what must be compared.
    const QString skipped = dropFirst ? QStringLiteral("..") : QStringLiteral("...");
    for (const WindowInfo &child : m_windows.childWindows(window.handle)) {
        if (child.className != pageClass)
            continue;
        const QString title = dropFirst ? child.title.mid(1) : child.title;
        // Skips the page's address as well as its title.
        if (title == skipped)
            continue;
        mark(title, child.handle);
        // The address field is sought among the page window's own children, so one tab's address
        // is not marked for another.
        const QString url = childUrl(m_windows.childWindows(child.handle), addressClass);
        if (!url.isEmpty())
            mark(url, child.handle);
    }
}
