#pragma once

#include <QString>

// A tool tip that shows its text as it stands (a page's title, a mailbox name with "<b>" in
// it): Qt draws a tip that looks like markup as rich text, so such a text goes as rich text
// that spells it out, its blanks kept. Any other text goes as it is.
QString literalToolTip(const QString &text);
