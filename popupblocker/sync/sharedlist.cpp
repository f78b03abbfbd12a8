/*
 * Turns the body of a downloaded shared list into titles for the black list. The caller first asks
 * refusal about the whole body, then cuts it with pieces and hands each piece to merge, which
 * decodes it, tests the title against the engine's black and banned lists and adds or skips it.
 * Nothing is kept here between calls; the engine's lists carry the result from one piece to the
 * next.
 */
#include "sharedlist.h"

#include "listbytes.h"
#include "listfiles.h"
#include "matchinlist.h"
#include "popupengine.h"
#include "titlelist.h"

#include <algorithm>
#include <cctype>

namespace SharedList {
QList<QByteArray> pieces(const QByteArray &body)
{
    // A body shorter than the trailer is cut to nothing and yields one empty piece, which merge
    // ignores.
    const QByteArray text = body.chopped(qMin(TrailerLength, body.size()));
    QList<QByteArray> result;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(Separator, from);
        if (at < 0) {
            result.append(text.mid(from));
            return result;
        }
        result.append(text.mid(from, at - from));
        from = at + Separator.size();
    }
}

std::optional<int> Hex2Dec(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    // toInt also accepts a sign, as in "+5", so each character is tested as well.
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<QByteArray> UrlDecode(const QByteArray &text)
{
    QByteArray out = text;
    out.replace('+', ' ');
    qsizetype at = 0;
    while ((at = out.indexOf('%', at)) >= 0) {
        if (at + 1 < out.size() && out.at(at + 1) == '%') {
            ++at;
            continue;
        }
        const QByteArray digits = out.mid(at + 1, 2);
        const std::optional<int> value = Hex2Dec(digits);
        if (!value)
            return std::nullopt;
        if (*value == '\r' || *value == '\n') {
            // The position stays, since the next escape has moved up to it: "%0D%0A" goes whole.
            out.remove(at, 1 + digits.size());
        } else {
            out.replace(at, 1 + digits.size(), QByteArray(1, char(*value)));
            // Steps past the decoded byte so that it is not decoded again: "%2541" ends as "%41".
            ++at;
        }
    }
    return out;
}

QString titleOf(const QByteArray &piece)
{
    // One bad escape leaves the whole piece undecoded, plus signs included: "50% off" stays as it
    // is.
    QByteArray bytes = UrlDecode(piece).value_or(piece);
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return TitleList::cleanTitle(ListFiles::decodeTitle(bytes));
}

// Turns away an empty title and one of stars and spaces alone, such as "* *".
bool isMergeable(const QString &title)
{
    if (title.size() > MaxTitleLength)
        return false;
    for (QChar c : title) {
        if (c != QLatin1Char('*') && c != QLatin1Char(' '))
            return true;
    }
    return false;
}

Merged merge(const QByteArray &piece, PopupEngine &engine)
{
    if (piece.isEmpty())
        return Merged::Nothing;
    const QString title = titleOf(piece);
    if (!isMergeable(title) || MatchInList(engine.blackList(), title, true) ||
        MatchInList(engine.bannedList(), title, true))
        return Merged::Skipped;
    engine.AddToBlackList(title, true, true);
    return Merged::Added;
}

QString refusal(const QByteArray &body, bool tooLarge)
{
    if (tooLarge || body.size() > MaxBodyBytes)
        return QStringLiteral("it is larger than 4 MiB");
    if (std::any_of(body.cbegin(), body.cend(), isControlByte))
        return QStringLiteral("it holds binary data");
    return QString();
}

} // namespace SharedList
