// The shared list's HTTP body, merged as a synchronisation run merges it into a black list
// that holds a few entries and patterns: the pieces are the body between its separators, a
// merged title is one the black and banned lists did not cover and that cannot break a line
// of popups.ini, the merged list saves and loads again the same, and the same body merged
// again adds nothing.

#include "fuzzinput.h"
#include "matchinlist.h"
#include "nowindows.h"
#include "popupengine.h"
#include "sharedlist.h"

#include <QFile>

#include <algorithm>

namespace {

bool same(const QList<TitleEntry> &a, const QList<TitleEntry> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const TitleEntry &x, const TitleEntry &y) {
                          return x.text == y.text && x.checked == y.checked;
                      });
}

// Merges every piece; the number of titles added.
qsizetype mergeAll(const QList<QByteArray> &pieces, PopupEngine &engine)
{
    TitleList &black = engine.blackList();
    qsizetype added = 0;
    for (const QByteArray &piece : pieces) {
        const qsizetype before = black.count();
        const SharedList::Merged merged = SharedList::merge(piece, engine);
        FuzzInput::require((merged == SharedList::Merged::Nothing) == piece.isEmpty(),
                           "only an empty piece is passed over");
        if (merged != SharedList::Merged::Added) {
            FuzzInput::require(black.count() == before, "a skipped piece adds nothing");
            continue;
        }
        ++added;
        FuzzInput::require(black.count() == before + 1, "an added piece adds one entry");
        const TitleEntry &entry = black.at(before);
        FuzzInput::require(entry.checked, "a merged title is checked");
        FuzzInput::require(entry.text == SharedList::titleOf(piece) &&
                               SharedList::isMergeable(entry.text),
                           "the merged title is the piece's, and mergeable");
        FuzzInput::require(!entry.text.contains(u'\r') && !entry.text.contains(u'\n'),
                           "a merged title holds no line break");
        FuzzInput::require(!MatchInList(engine.bannedList(), entry.text, true),
                           "a banned title is never merged");
    }
    return added;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::ensureApplication();
    const QByteArray body = FuzzInput::whole(data, size);
    FuzzInput::writeFile(FuzzInput::scratchFile("popups.ini"), "Casino\xff"
                                                               "1\r\nfree*offer\xff"
                                                               "1\r\nUnticked*\xff"
                                                               "0\r\n");
    FuzzInput::writeFile(FuzzInput::scratchFile("banned.ini"), "Forbidden*\r\n\r\n");
    NoWindows windows;
    PopupEngine engine(windows, FuzzInput::scratch().path(),
                       FuzzInput::scratchFile("swatwing.ini"));
    engine.LoadBlackList();

    // A refused body is not merged at all.
    if (!SharedList::refusal(body, false).isEmpty())
        return 0;
    const QList<QByteArray> pieces = SharedList::pieces(body);
    FuzzInput::require(pieces.join(SharedList::Separator) ==
                           body.chopped(qMin(SharedList::TrailerLength, body.size())),
                       "the pieces are the body before its trailer, cut at the separators");

    engine.BlackListChanged = true;
    mergeAll(pieces, engine);
    const QList<TitleEntry> merged = engine.blackList().entries();
    engine.SaveListFile(engine.BlackListFile);
    engine.LoadBlackList();
    FuzzInput::require(same(engine.blackList().entries(), merged),
                       "the merged list saves and loads again the same");
    FuzzInput::require(mergeAll(pieces, engine) == 0, "a body merged again adds nothing");
    return 0;
}
