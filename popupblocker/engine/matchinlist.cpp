#include "matchinlist.h"

#include "titlelist.h"

namespace {

// Finds the piece in the title at `position` or later; on a hit `position` moves past it.
// An empty piece is found as long as `position` is inside the title.
bool findPiece(const QString &piece, const QString &title, qsizetype &position)
{
    for (qsizetype at = position; at < title.size(); ++at) {
        if (QStringView(title).mid(at, piece.size()) == piece) {
            position = at + piece.size();
            return true;
        }
    }
    return false;
}

} // namespace

bool patternMatches(const QString &pattern, const QString &title)
{
    const QStringList pieces = pattern.split(QLatin1Char('*'));
    QList<bool> marked(pieces.size(), false);
    qsizetype position = 0;
    qsizetype i = 0;
    while (i < pieces.size()) {
        if (i > 0 && !marked[i - 1])
            return false;
        const QString &piece = pieces[i];
        if (piece.isEmpty()) {
            // An empty piece is marked at once, and the piece after it is searched at once.
            marked[i] = true;
            if (i + 1 < pieces.size())
                marked[i + 1] = findPiece(pieces[i + 1], title, position);
            i += 2;
        } else if (i == 0) {
            marked[i] = title.startsWith(piece);
            if (marked[i])
                position = piece.size();
            ++i;
        } else {
            marked[i] = findPiece(piece, title, position);
            ++i;
        }
    }
    return !marked.contains(false);
}

bool MatchInList(TitleList &list, const QString &title, bool useWildcards)
{
    const QString lowerTitle = title.toLower();
    for (qsizetype i = 0; i < list.count(); ++i) {
        const TitleEntry &entry = list.at(i);
        bool hit;
        if (useWildcards) {
            if (list.honoursChecks() && !entry.checked)
                continue;
            const QString lowerEntry = entry.text.toLower();
            hit = lowerEntry.contains(QLatin1Char('*')) ? patternMatches(lowerEntry, lowerTitle)
                                                        : lowerEntry == lowerTitle;
        } else {
            hit = entry.text.toLower() == lowerTitle;
        }
        if (hit) {
            list.setSelected(i);
            return true;
        }
    }
    return false;
}
