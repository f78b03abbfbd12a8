#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class PopupEngine;

// The list server's shared list: a body of URL-escaped titles separated by the escaped
// CR LF 0xFF, and seven trailing characters that belong to no title.
namespace SharedList {

constexpr qint64 MaxBodyBytes = 4 * 1024 * 1024;
constexpr qsizetype MaxTitleLength = 1000;
constexpr qsizetype TrailerLength = 7;
inline const QByteArray Separator = QByteArrayLiteral("%0D%0A%FF");

// The whole body cut into its escaped pieces, the trailer dropped.
QList<QByteArray> pieces(const QByteArray &body);

// "+" is a blank and "%XY" the byte XY; "%%" stays as it is, and an escaped CR or LF is
// dropped. nullopt when an escape is not hexadecimal.
std::optional<QByteArray> UrlDecode(const QByteArray &text);
// One or two hexadecimal digits; nullopt for anything else, the empty text included.
std::optional<int> Hex2Dec(const QByteArray &text);

// The title a piece stands for: decoded (undecoded when that fails), a trailing NUL dropped,
// UTF-8 else Latin-1, control characters as blanks.
QString titleOf(const QByteArray &piece);
// Titles that are too long, and titles of stars and blanks only (they would cover every
// window), are never merged.
bool isMergeable(const QString &title);

enum class Merged
{
    Nothing, // an empty piece
    Added,
    Skipped
};
// One piece into the engine's black list: its title is skipped when it may not be merged or
// the black or banned list covers it already, else added checked.
Merged merge(const QByteArray &piece, PopupEngine &engine);

// Why the body is refused; empty when it is fine.
QString refusal(const QByteArray &body, bool tooLarge);

} // namespace SharedList
