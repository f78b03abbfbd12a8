/*
 * Judges a downloaded list as a whole, refusing it at the first limit broken, and otherwise
 * rebuilds it line by line with uniform line ends.
 */
#include "bannedlist.h"

#include "listbytes.h"
#include "listfiles.h"

#include <algorithm>

namespace BannedList {
namespace {

bool onlyStars(const QByteArray &line)
{
    // all_of() is true for an empty line, so the length test keeps empty lines in the list.
    return std::all_of(line.cbegin(), line.cend(), [](char c) { return c == '*' || c == ' '; }) &&
           !line.isEmpty();
}

} // namespace

Verdict check(const QByteArray &bytes, bool tooLarge)
{
    if (tooLarge || bytes.size() > MaxBytes)
        return {QStringLiteral("it is larger than 1 MiB"), {}};
    if (std::any_of(bytes.cbegin(), bytes.cend(), isControlByte))
        return {QStringLiteral("it holds binary data"), {}};
    QList<QByteArray> lines = bytes.split('\n');
    // A closing line feed leaves an empty last piece: "a\nb\n" splits into three, of which two are
    // lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() > MaxLines)
        return {QStringLiteral("it has more than %1 lines").arg(MaxLines), {}};
    Verdict verdict;
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (ListFiles::decodeTitle(line).size() > MaxLineLength)
            return {QStringLiteral("a line is longer than %1 characters").arg(MaxLineLength), {}};
        if (!onlyStars(line))
            verdict.text += line + "\r\n";
    }
    return verdict;
}

} // namespace BannedList
