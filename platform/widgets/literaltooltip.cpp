/*
 * Escapes a text only when Qt's own guess, mightBeRichText(), takes it for markup.
 */
#include "literaltooltip.h"

#include <QTextDocument>

QString literalToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}
