#pragma once

#include <QString>

// The texts that the supported browsers show as the title of a page that has not named itself
// yet. Such a text names no page, so an answer to the Safe Smart! question never puts it into
// a list: every new blank browser window would match it.
namespace PlaceholderTitles {

// The whole text, letter case ignored.
bool isPlaceholder(const QString &text);

} // namespace PlaceholderTitles
