/*
 * Decodes bytes as UTF-8 and, if a sequence is malformed, decodes them all again as Latin-1.
 */
#include "wiretext.h"

#include <QStringDecoder>

QString wireText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}
