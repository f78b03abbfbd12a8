/*
 * Replaces a cell's text with symbols just before it is painted, so the model's own data stays
 * readable to the rest of the program.
 */
#include "scrambledelegate.h"

namespace {

// Window-control symbols, picked by the character's code.
const QString Symbols =
    QStringLiteral("\u25A1\u25A0\u25B2\u25BC\u25C6\u25CB\u25CF\u2715\u2610\u25AD");

} // namespace

// White space is kept; 'A' (65) picks 65 % 10 = 5, the hollow circle, each time.
QString ScrambleDelegate::scrambled(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        result += c.isSpace() ? c : Symbols.at(c.unicode() % Symbols.size());
    return result;
}

void ScrambleDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = scrambled(option->text);
}
