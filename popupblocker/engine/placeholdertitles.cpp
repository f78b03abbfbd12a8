/*
 * Compares a text with a small fixed table, so a longer title that merely contains an entry is no
 * placeholder.
 */
#include "placeholdertitles.h"

namespace PlaceholderTitles {
namespace {

const char *const Placeholders[] = {"about:blank", "Untitled", "New Tab"};

} // namespace

bool isPlaceholder(const QString &text)
{
    for (const char *placeholder : Placeholders) {
        if (text.compare(QLatin1String(placeholder), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace PlaceholderTitles
