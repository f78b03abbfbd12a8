/*
 * Turns the raw head of a download's reply into a Verdict that either lets the body start at a
 * checked offset or says why the attempt ends. judge sorts by status code, reads Content-Range and
 * Content-Length, then holds the result against the offset asked for and the size already known.
 * The first check that fails ends it through stop, so the order of the checks decides which reason
 * is reported. No state is kept between calls.
 */
#include "downloadreply.h"

#include "modglobalthings.h"

#include <limits>
#include <optional>

namespace DownloadReply {

namespace {

// Plain decimal digits that fit; nothing else (no sign, blank, "*" or letter).
std::optional<qint64> digits(const QByteArray &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // Digits alone can still be too large: a value above the qint64 maximum leaves fits false and
    // counts as unreadable.
    bool fits = false;
    const qint64 value = text.toLongLong(&fits);
    return fits ? std::optional<qint64>(value) : std::nullopt;
}

struct Range
{
    qint64 start = 0;
    std::optional<qint64> last;
    std::optional<qint64> total;
};

// "bytes a-b/n", "bytes=a-b/n" or without "/n"; nullopt when a number cannot be read.
std::optional<Range> readRange(const QByteArray &value)
{
    QByteArray text = value.toLower();
    if (!text.startsWith("bytes"))
        return std::nullopt;
    text = text.mid(5).trimmed();
    if (text.startsWith('='))
        text = text.mid(1).trimmed();
    const qsizetype dash = text.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const std::optional<qint64> start = digits(text.left(dash));
    if (!start)
        return std::nullopt;
    Range range{*start, std::nullopt, std::nullopt};
    QByteArray rest = text.mid(dash + 1);
    const qsizetype slash = rest.indexOf('/');
    const QByteArray end = slash < 0 ? rest : rest.left(slash);
    if (!end.isEmpty()) {
        range.last = digits(end);
        if (!range.last || *range.last < range.start)
            return std::nullopt;
    }
    if (slash >= 0) {
        // Once a "/" is there a number must follow, so a size written as "*" makes the whole value
        // unreadable.
        range.total = digits(rest.mid(slash + 1));
        if (!range.total)
            return std::nullopt;
    }
    return range;
}

// Works on a copy: code and version stay as read, while start, total, end and keepsConnection keep
// their defaults, since judge fills those in only after its last check.
Verdict stop(Verdict verdict, int reason, const QString &text)
{
    verdict.accepted = false;
    verdict.stopReason = reason;
    verdict.reason = text;
    return verdict;
}

QString unreadable()
{
    return QStringLiteral("Reply size could not be read, unable to download");
}

} // namespace

int GetResponseCode(const QByteArray &head)
{
    // Without a blank indexOf gives -1, so the head's first three characters are read. "HTTP/1.1
    // 206 OK" gives 206 and "HTTP/1.1 2x6" gives 2.
    const qsizetype blank = head.indexOf(' ');
    const QByteArray three = head.mid(blank + 1, 3);
    int code = 0;
    for (char c : three) {
        if (c < '0' || c > '9')
            break;
        code = code * 10 + (c - '0');
    }
    return code;
}

QString GetServerVersion(const QByteArray &head)
{
    QByteArray value = modGlobalThings::GetHeaderValue(head.toLower(), "server:");
    qsizetype cut = value.indexOf('[');
    if (cut < 0)
        cut = value.indexOf('(');
    if (cut >= 0)
        value.truncate(cut);
    QString text = QString::fromLatin1(value);
    bool wordStart = true;
    for (QChar &c : text) {
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = c == u' ';
    }
    return text;
}

Verdict judge(const QByteArray &head, qint64 askedStart, qint64 knownTotal)
{
    Verdict verdict;
    verdict.code = GetResponseCode(head);
    verdict.version = GetServerVersion(head);
    switch (verdict.code) {
    case 200:
    case 206:
        break;
    case 400:
        return stop(verdict, 11,
                    QStringLiteral("They can not resume downloads, unable to download"));
    case 404:
        return stop(verdict, 11,
                    QStringLiteral("They could not find this file, unable to download"));
    case 410:
        return stop(verdict, 11,
                    QStringLiteral("They are no longer sharing this file, unable to download"));
    case 503:
        return stop(verdict, 10,
                    QStringLiteral("They have reached their maximum uploads, will try again"));
    // Also takes a head without a readable code, which arrives here as 0.
    default:
        return stop(
            verdict, 12,
            QStringLiteral("Unknown Response Code:%1, unable to download").arg(verdict.code));
    }

    const QByteArray contentRange = modGlobalThings::GetHeaderValue(head, "content-range:");
    const QByteArray contentLength = modGlobalThings::GetHeaderValue(head, "content-length:");
    std::optional<qint64> length;
    if (!contentLength.isEmpty()) {
        length = digits(contentLength);
        if (!length)
            return stop(verdict, 12, unreadable());
    }
    qint64 start = 0;
    std::optional<qint64> total;
    std::optional<qint64> end;
    if (!contentRange.isEmpty()) {
        const std::optional<Range> range = readRange(contentRange);
        if (!range)
            return stop(verdict, 12, unreadable());
        start = range->start;
        if (range->last)
            end = *range->last + 1;
        // A size named in the range wins; else the body's length is added to its start, so "bytes
        // 100-" with Content-Length 900 gives 1000. The comparison keeps that sum from
        // overflowing.
        if (range->total)
            total = range->total;
        else if (length && *length <= std::numeric_limits<qint64>::max() - start)
            total = start + *length;
        else
            return stop(verdict, 12, unreadable());
    } else {
        total = length;
    }
    // Equal is allowed: the body then starts at the end of the file and nothing is left to send.
    if (total && start > *total)
        return stop(verdict, 12, unreadable());
    // Content-Length overrides the end named by the range. With start 100, length 5000 and total
    // 1000 the end is 5100 here and 1000 after the next step.
    if (length)
        end = start + qMin(*length, std::numeric_limits<qint64>::max() - start);
    if (end && total)
        end = qMin(*end, *total);
    // Without Content-Range start is 0, so a 200 that sends the whole file in answer to a resume
    // at 500 stops here instead of landing at the wrong offset.
    if (start != askedStart)
        return stop(verdict, 13,
                    QStringLiteral("Response did not match resume request, %1, unable to "
                                   "download\r\nAsked for:%2 and received:%3")
                        .arg(verdict.code)
                        .arg(askedStart)
                        .arg(start));
    if (total && knownTotal >= 0 && *total != knownTotal)
        return stop(verdict, 12, QStringLiteral("Reply size did not match, unable to download"));
    verdict.accepted = true;
    verdict.start = start;
    verdict.total = total ? *total : knownTotal;
    verdict.end = end.value_or(-1);
    const QByteArray connection = modGlobalThings::GetHeaderValue(head, "connection:").toLower();
    const bool http11 = head.left(8).compare("HTTP/1.1", Qt::CaseInsensitive) == 0;
    verdict.keepsConnection =
        http11 ? !connection.contains("close") : connection.contains("keep-alive");
    return verdict;
}

} // namespace DownloadReply
