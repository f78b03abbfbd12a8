/*
 * Decides whether a query is spam and looks up banned keys, blocked addresses and the worm's
 * identifier. Spam is a query too short without "mp3", one on the ban list, or one whose first
 * character is not printable ASCII; only TestSearchForSpamness adds to the count.
 */
#include "cspamtester.h"

#include "globals.h"

namespace {

// Fewer characters than this, once "mp3" is taken out, make a query worthless.
constexpr qsizetype MinimumQueryLength = 4;

QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

} // namespace

cSpamTester &cSpamTester::instance()
{
    static cSpamTester tester;
    return tester;
}

void cSpamTester::reset()
{
    // In place, so that references taken before stay valid.
    instance() = cSpamTester();
}

bool cSpamTester::isSpam(const QString &text)
{
    QString rest = text;
    rest.remove(QStringLiteral("mp3"), Qt::CaseSensitive);
    // "mp3 abc" leaves "abc", 3 characters, and is spam; "mp3 abcd" leaves 4 and goes on to the
    // next tests.
    if (trimSpaces(rest).size() < MinimumQueryLength)
        return true;
    if (IsItBanned(text))
        return true;
    // An empty text has already returned as too short, so a first character exists here.
    const char16_t first = text.at(0).unicode();
    return first < 32 || first > 126;
}

bool cSpamTester::TestSearchForSpamness(const QByteArray &query)
{
    if (!isSpam(QString::fromLatin1(query)))
        return false;
    IncrementSearchesBlocked();
    return true;
}

bool cSpamTester::IsItBanned(const QString &text)
{
    return globals().PermBanList.contains(permBanKey(text));
}

bool cSpamTester::BlackListed(const QString &address)
{
    return globals().BlockedIPList.contains(address);
}

bool cSpamTester::IsWormServentID(const QByteArray &serventID)
{
    static const QByteArray worm = QByteArray::fromHex("EDDFEA1D").repeated(4);
    return serventID == worm;
}
