// Swatwing's list files on any popups.ini, expopups.ini and banned.ini (the input's three
// parts, cut at its first two double NULs): the engine loads them, no entry can break a line
// of its file, the Black List's Load gives the same lists from the bytes, and the lists saved
// and loaded again are the lists first loaded.

#include "fuzzinput.h"
#include "listfiles.h"
#include "nowindows.h"
#include "popupengine.h"

#include <QFile>

#include <algorithm>

namespace {

struct Lists
{
    QList<TitleEntry> black;
    QList<TitleEntry> exclusion;
    QList<TitleEntry> banned;
};

bool same(const QList<TitleEntry> &a, const QList<TitleEntry> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const TitleEntry &x, const TitleEntry &y) {
                          return x.text == y.text && x.checked == y.checked;
                      });
}

bool same(const Lists &a, const Lists &b)
{
    return same(a.black, b.black) && same(a.exclusion, b.exclusion) && same(a.banned, b.banned);
}

// As the program starts.
Lists load(PopupEngine &engine)
{
    engine.LoadBlackList();
    engine.LoadExclusions();
    return {engine.blackList().entries(), engine.exclusionList().entries(),
            engine.bannedList().entries()};
}

// As the program ends, with the black list changed.
void save(PopupEngine &engine)
{
    engine.BlackListChanged = true;
    engine.SaveListFile(engine.BlackListFile);
    FuzzInput::require(!engine.BlackListChanged, "a written black list is no longer changed");
    engine.SaveListFile(engine.exclusionFile());
    engine.SaveBannedList();
}

bool breaksNoLine(const QList<TitleEntry> &entries)
{
    return std::none_of(entries.cbegin(), entries.cend(), [](const TitleEntry &entry) {
        return entry.text.contains(u'\r') || entry.text.contains(u'\n');
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::ensureApplication();
    const QByteArray bytes = FuzzInput::whole(data, size);
    const char *const names[] = {"popups.ini", "expopups.ini", "banned.ini"};
    QByteArray parts[3];
    qsizetype from = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype cut = i < 2 ? bytes.indexOf(QByteArray(2, '\0'), from) : -1;
        parts[i] = cut < 0 ? bytes.mid(from) : bytes.mid(from, cut - from);
        FuzzInput::writeFile(FuzzInput::scratchFile(names[i]), parts[i]);
        from = cut < 0 ? bytes.size() : cut + 2;
    }

    NoWindows windows;
    PopupEngine engine(windows, FuzzInput::scratch().path(),
                       FuzzInput::scratchFile("swatwing.ini"));
    const Lists first = load(engine);
    FuzzInput::require(breaksNoLine(first.black) && breaksNoLine(first.exclusion) &&
                           breaksNoLine(first.banned),
                       "no title holds a line break");
    FuzzInput::require(std::none_of(first.exclusion.cbegin(), first.exclusion.cend(),
                                    [](const TitleEntry &entry) { return entry.checked; }),
                       "exclusion entries carry no check");

    // The Black List's Load puts in use what the bytes it read give: the lists a start loads.
    PopupEngine loaded(windows, FuzzInput::scratch().path(),
                       FuzzInput::scratchFile("swatwing.ini"));
    loaded.replaceLists(ListFiles::checkedEntries(parts[0]), ListFiles::checkedEntries(parts[1]));
    FuzzInput::require(same(loaded.blackList().entries(), first.black) &&
                           same(loaded.exclusionList().entries(), first.exclusion),
                       "lists loaded from bytes are the lists loaded from their files");

    save(engine);
    const QByteArray saved[] = {FuzzInput::readFile(FuzzInput::scratchFile(names[0])),
                                FuzzInput::readFile(FuzzInput::scratchFile(names[1])),
                                FuzzInput::readFile(FuzzInput::scratchFile(names[2]))};
    FuzzInput::require(same(load(engine), first), "lists saved and loaded again are the same");
    save(engine);
    for (int i = 0; i < 3; ++i)
        FuzzInput::require(FuzzInput::readFile(FuzzInput::scratchFile(names[i])) == saved[i],
                           "saved lists save the same bytes again");
    return 0;
}
