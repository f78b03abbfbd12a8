#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens a URL or a file with the desktop's default application. The window layer installs
// the desktop's opener (platform/widgets); tests install one that records. Until one is
// installed, and in programs without a window, nothing opens.
namespace UrlOpener {

using Handler = std::function<bool(const QUrl &url)>;

// A target with a scheme of two letters or more ("http:", "mailto:") is a URL; anything else
// is a file path (see fileUrl).
QUrl fromTarget(const QString &target);
// A file's or folder's URL. One in the held data folder is named through that folder (see
// HeldFolder::reachablePath), so that the program that opens it gets what this one kept there,
// wherever the folder is now, and never another's folder put in its place.
QUrl fileUrl(const QString &path);

// False when no handler is installed or the handler could not open it.
bool open(const QUrl &url);
void setHandler(Handler handler);

} // namespace UrlOpener
