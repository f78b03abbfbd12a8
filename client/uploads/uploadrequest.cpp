/*
 * Takes apart the received text of an HTTP request with plain byte searches and splits, keeping no
 * request state between calls. For the path, originForm first shortens an absolute target, and
 * pathText, parseFileRequest and GetRequestFileName then work on "/" pieces counted from there.
 * File names come out still encoded; DecodeURL, decodeAllEscapes and textOf are separate steps.
 * The header readers go through headerValue, which lowers the whole request, so the words they
 * look for are written in lower case.
 */
#include "uploadrequest.h"

#include "modglobalthings.h"

#include <QStringDecoder>

#include <QHash>

#include <array>
#include <limits>
#include <utility>

namespace UploadRequest {

namespace {

const QByteArray Http = QByteArrayLiteral("HTTP");
const QByteArray AbsoluteForm = QByteArrayLiteral("http://");

// Decoded in this order, each once over the whole text; "%25" stays as it is.
const std::array<std::pair<const char *, char>, 14> Escapes = {{{"%20", ' '},
                                                                {"%21", '!'},
                                                                {"%22", '"'},
                                                                {"%23", '#'},
                                                                {"%24", '$'},
                                                                {"%26", '&'},
                                                                {"%27", '\''},
                                                                {"%28", '('},
                                                                {"%29", ')'},
                                                                {"%2a", '*'},
                                                                {"%2b", '+'},
                                                                {"%2c", ','},
                                                                {"%2d", '-'},
                                                                {"%2f", '/'}}};

const std::array<const char *, 10> BrowserWords = {
    "mozilla",      "links",    "msie",          "flashget", "getright",
    "realdownload", "go!zilla", "smartdownload", "msproxy",  "da 4.0"};

// Only white space starts a new word, so "go!zilla 3.5" becomes "Go!zilla 3.5" with the letter
// after "!" left small.
QString properCase(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

// The first range of a Range value: what follows "bytes" and one separator, up to a ",".
QByteArray firstRangeSpec(const QByteArray &range)
{
    // In " bytes=0-99,200-299" the word is at 1, so the text is taken from 7, behind the "=", and
    // cut at the comma to "0-99".
    const qsizetype bytes = range.indexOf("bytes");
    const qsizetype from = (bytes >= 0 ? bytes + 1 : 0) + 5;
    const QByteArray specs = range.mid(from);
    const qsizetype comma = specs.indexOf(',');
    return (comma < 0 ? specs : specs.left(comma)).trimmed();
}

// Plain decimal digits as a number, held at the largest one; none for anything else.
std::optional<qint64> digitsValue(const QByteArray &text)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tested before multiplying, so nothing overflows. A number of twenty digits reaches the
        // largest qint64 and stays there, as the test holds again for each further digit.
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }
    return value;
}

// The request with an absolute form's scheme and host dropped, as HTTP/1.1 servers read it:
// "GET http://host:6346/get/1/a.mp3 HTTP/1.1" reads as "GET /get/1/a.mp3 HTTP/1.1".
QByteArray originForm(const QByteArray &request)
{
    constexpr qsizetype target = 4; // behind "GET "
    if (request.mid(target, AbsoluteForm.size()).toLower() != AbsoluteForm)
        return request;
    qsizetype hostEnd = target + AbsoluteForm.size();
    while (hostEnd < request.size() && request[hostEnd] != '/' && request[hostEnd] != ' ')
        ++hostEnd;
    // A host without a path asks for "/".
    const qsizetype rest =
        hostEnd < request.size() && request[hostEnd] == '/' ? hostEnd + 1 : hostEnd;
    return request.left(target) + '/' + request.mid(rest);
}

} // namespace

QByteArray pathText(const QByteArray &request)
{
    return originForm(request).mid(5);
}

bool isFileRequest(const QByteArray &request)
{
    return pathText(request).left(3).toLower() == "get";
}

std::optional<QByteArray> cutBeforeHttp(const QByteArray &piece)
{
    const qsizetype at = piece.lastIndexOf(Http);
    // In "song.mp3 HTTP" the word is at 9, so 8 characters are kept. At 0 there is no character in
    // front of it to drop.
    if (at <= 0)
        return std::nullopt;
    return piece.left(at - 1);
}

std::optional<FileRequest> parseFileRequest(const QByteArray &request)
{
    // "get/12/song.mp3 HTTP/1.0" splits into "get", "12", "song.mp3 HTTP" and "1.0": the fourth
    // piece comes from the version's "/". A bare "/" in the name, as in "a/b.mp3", leaves "a"
    // without "HTTP" and gives none.
    const QList<QByteArray> pieces = pathText(request).split('/');
    if (pieces.size() < 4)
        return std::nullopt;
    const std::optional<QByteArray> name = cutBeforeHttp(pieces[2]);
    if (!name)
        return std::nullopt;
    bool isNumber = false;
    const qint32 index = pieces[1].toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return FileRequest{index, *name};
}

QByteArray GetRequestFileName(const QByteArray &request)
{
    // This split starts at "GET ", so the name is piece 3, not 2 as in parseFileRequest. The index
    // is not looked at: a request with a bad one still gives its name.
    const QList<QByteArray> pieces = originForm(request).split('/');
    const QByteArray bad =
        QByteArrayLiteral("Bad Request:") + modGlobalThings::GetFirstLine(request);
    if (pieces.size() < 4)
        return bad;
    return cutBeforeHttp(pieces[3]).value_or(bad + pieces[3]);
}

QByteArray DecodeURL(const QByteArray &url)
{
    // Lowered first, so that "%2F" is found as "%2f". No decoded character is "%" or a hex digit,
    // so one replacement cannot form an escape for a later one.
    QByteArray text = url.toLower();
    for (const auto &[escape, character] : Escapes)
        text.replace(escape, QByteArray(1, character));
    return text;
}

QByteArray decodeAllEscapes(const QByteArray &url)
{
    // Lowered after decoding, because an escape can stand for a capital: "%41" gives "A", then
    // "a".
    return QByteArray::fromPercentEncoding(url).toLower();
}

QString textOf(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a further
    // call. Decoding runs when text is built, so hasError() must be asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

QByteArray headerValue(const QByteArray &request, const QByteArray &name)
{
    // The name has to be in lower case, as it is sought in a lowered copy.
    return modGlobalThings::GetHeaderValue(request.toLower(), name);
}

QString GetClientVersion(const QByteArray &request)
{
    QByteArray value = headerValue(request, "user-agent:").trimmed();
    if (value.isEmpty())
        value = headerValue(request, "server:");
    // A "[" decides the cut wherever it stands; "(" counts only without one. "mozilla/4.0
    // (compatible)" becomes "mozilla/4.0".
    for (const char mark : {'[', '('}) {
        const qsizetype at = value.indexOf(mark);
        if (at >= 0) {
            value = value.left(at).trimmed();
            break;
        }
    }
    return properCase(textOf(value));
}

// Header positions count from 0, the result's from 1. For 1000 bytes, "bytes=0-99" gives 1 to 100,
// "bytes=900-" gives 901 to the end and "bytes=-500" gives 501 to 1000.
UploadRange GetUploadRange(const QByteArray &request, qint64 size)
{
    using Kind = UploadRange::Kind;
    const UploadRange whole{Kind::ToTheEnd, 1, size};
    const QByteArray range = headerValue(request, "range:");
    if (range.isEmpty())
        return whole;
    const QByteArray spec = firstRangeSpec(range);
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return whole;
    const QByteArray startText = spec.left(dash).trimmed();
    const QByteArray endText = spec.mid(dash + 1).trimmed();
    const std::optional<qint64> end = digitsValue(endText);
    if (!endText.isEmpty() && !end)
        return whole;
    if (startText.isEmpty()) {
        // The last k bytes: all of them when the file is no longer.
        if (!end)
            return whole;
        if (*end == 0)
            return {Kind::Unsatisfiable};
        return {Kind::Span, *end >= size ? 1 : size - *end + 1, size};
    }
    const std::optional<qint64> start = digitsValue(startText);
    if (!start || (end && *end < *start))
        return whole;
    if (*start >= size)
        return {Kind::Unsatisfiable};
    if (!end)
        return {Kind::ToTheEnd, *start + 1, size};
    // The end is held to size - 1 before 1 is added, so even the largest qint64 cannot overflow.
    // For 1000 bytes, "bytes=990-2000" gives 991 to 1000.
    return {Kind::Span, *start + 1, qMin(*end, size - 1) + 1};
}

QByteArray GetContentType(const QString &extension)
{
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("gif"), "image/gif"},       {QStringLiteral("html"), "text/html"},
        {QStringLiteral("htm"), "text/html"},       {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("jpeg"), "image/jpeg"},     {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("png"), "image/png"},       {QStringLiteral("mp3"), "audio/x-mpeg"},
        {QStringLiteral("m3u"), "audio/x-mpegurl"}, {QStringLiteral("qt"), "video/quicktime"},
        {QStringLiteral("mov"), "video/quicktime"}, {QStringLiteral("avi"), "video/x-msvideo"},
        {QStringLiteral("mpg"), "video/mpeg"},      {QStringLiteral("mpeg"), "video/mpeg"},
        {QStringLiteral("mpe"), "video/mpeg"},
    };
    return QByteArrayLiteral("Content-type: ") +
           types.value(extension, QByteArrayLiteral("application/binary"));
}

// The caller must lower the name: GetClientVersion returns capitals, and "Mozilla/4.0" would match
// nothing here.
bool isBrowser(const QString &clientLower)
{
    for (const char *word : BrowserWords) {
        if (clientLower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace UploadRequest
