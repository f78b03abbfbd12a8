/*
 * Turns targets into URLs and passes them to one replaceable handler shared by the whole process.
 */
#include "urlopener.h"

#include "heldfolder.h"

#include <QRegularExpression>

namespace UrlOpener {
namespace {

Handler &handler()
{
    static Handler installed;
    return installed;
}

} // namespace

QUrl fromTarget(const QString &target)
{
    // The second class needs at least one character, so "C:/a.txt" is taken as a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch() ? QUrl(target, QUrl::TolerantMode) : fileUrl(target);
}

QUrl fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(HeldFolder::reachablePath(path));
}

bool open(const QUrl &url)
{
    // Calling an empty std::function would throw.
    return handler() ? handler()(url) : false;
}

void setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace UrlOpener
