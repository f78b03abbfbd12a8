#include "localname.h"

#include <QStringDecoder>

namespace LocalName {

namespace {

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// At most count bytes of text, never ending inside a UTF-8 character.
QByteArray leftWhole(const QByteArray &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    while (count > 0 && isContinuationByte(text.at(count)))
        --count;
    return text.left(count);
}

} // namespace

bool acceptable(const QByteArray &name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    return !name.contains('\r') && !name.contains('\n') && !name.contains('\0');
}

QString make(const QByteArray &name)
{
    if (!acceptable(name))
        return QString();
    // Names are bytes on the wire; a name that is not UTF-8 is read as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(name);
    if (utf8.hasError())
        text = QString::fromLatin1(name);
    for (QChar &c : text) {
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    }
    QByteArray local = text.toUtf8();
    if (local.size() > MaximumBytes) {
        const qsizetype dot = local.lastIndexOf('.');
        const QByteArray extension =
            dot > 0 && local.size() - dot < MaximumBytes / 2 ? local.mid(dot) : QByteArray();
        local = leftWhole(local.left(local.size() - extension.size()),
                          MaximumBytes - extension.size()) +
                extension;
    }
    return QString::fromUtf8(local);
}

} // namespace LocalName
