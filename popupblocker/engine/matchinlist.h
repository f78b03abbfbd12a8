#pragma once

#include <QString>

class TitleList;

// Whether an entry of the list covers the title, letter case ignored. In pattern mode an
// entry with "*" is a pattern whose start is anchored and whose end is not, and unchecked
// entries of a list that honours check boxes never match; in whole-title mode the entry's
// whole text must equal the title. The first entry that matches becomes the list's current
// entry; a miss leaves the list as it was.
bool MatchInList(TitleList &list, const QString &title, bool useWildcards);

// The pattern test of one lower-case entry with stars against a lower-case title.
bool patternMatches(const QString &pattern, const QString &title);
