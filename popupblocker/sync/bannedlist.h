#pragma once

#include <QByteArray>
#include <QString>

// What of a banned list from the list server is taken: a text file of one title per line,
// within limits, without lines of stars and blanks (a banned "*" would stop all blocking).
namespace BannedList {

constexpr qint64 MaxBytes = 1024 * 1024;
constexpr qsizetype MaxLines = 10000;
constexpr qsizetype MaxLineLength = 1000;

struct Verdict
{
    // Empty when the list is accepted.
    QString refusal;
    // The accepted lines, each ending in CR LF.
    QByteArray text;
};

Verdict check(const QByteArray &bytes, bool tooLarge);

} // namespace BannedList
