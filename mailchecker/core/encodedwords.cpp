/*
 * Decodes a header value in one pass from left to right over the matches of a regular expression.
 * decodeWord turns a match into a charset and raw bytes, decodeEncodedWords gathers neighbours
 * into a run, and toText converts the run's bytes to characters when the run ends. Failure travels
 * between them as nullopt, and the affected words then appear as written.
 */
#include "encodedwords.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

struct EncodedWord
{
    QByteArray charset;
    QByteArray bytes;
};

// Takes both cases of letter; -1 marks a character that is no hex digit, which decodeQ tests
// before it builds a byte.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The Q encoding: "_" is a blank, "=XX" a byte in hex, everything else stands for itself.
std::optional<QByteArray> decodeQ(const QByteArray &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            bytes += ' ';
        } else if (text[i] == '=') {
            // An escape needs two more characters. For "=4", i + 2 is 2 and so is the size, so the
            // whole word fails.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "=C3" gives 12 * 16 + 3 = 195.
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::optional<EncodedWord> decodeWord(const QRegularExpressionMatch &match)
{
    // A language after "*" (RFC 2231) does not change the bytes.
    QByteArray charset = match.captured(1).toLatin1();
    // "utf-8*en" is cut at index 5 and leaves "utf-8", the name toText looks up.
    charset.truncate(charset.indexOf('*') < 0 ? charset.size() : charset.indexOf('*'));
    const QByteArray text = match.captured(3).toLatin1();
    if (match.captured(2).compare(QLatin1String("b"), Qt::CaseInsensitive) == 0) {
        // Strict decoding: a stray character fails the word, where the default would skip it and
        // yield doubtful bytes.
        const auto decoded =
            QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return EncodedWord{charset, *decoded};
    }
    const std::optional<QByteArray> bytes = decodeQ(text);
    if (!bytes)
        return std::nullopt;
    return EncodedWord{charset, *bytes};
}

std::optional<QString> toText(const EncodedWord &word)
{
    // Stateless makes a character cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder decoder(word.charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    // The assignment to QString runs the conversion, so hasError can be asked only afterwards.
    QString text = decoder(word.bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString decodeEncodedWords(const QString &value)
{
    static const QRegularExpression encodedWord(
        QStringLiteral(R"(=\?([^?\s]+)\?([bBqQ])\?([^?\s]*)\?=)"));
    QString shown;
    // Adjacent words of one charset are decoded together: a character may be split
    // between them.
    std::optional<EncodedWord> run;
    QString runAsWritten;
    // Returns whether the run was decoded (not shown as written).
    const auto flushRun = [&] {
        std::optional<QString> text = run ? toText(*run) : std::nullopt;
        if (run)
            shown += text.value_or(runAsWritten);
        run.reset();
        runAsWritten.clear();
        return text.has_value();
    };
    qsizetype at = 0;
    for (auto it = encodedWord.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // For a first match this is the text before it, later the text since the previous match.
        const QString between = value.mid(at, match.capturedStart() - at);
        at = match.capturedEnd();
        const std::optional<EncodedWord> word = decodeWord(match);
        const bool joinsRun = run && word && between.trimmed().isEmpty() &&
                              word->charset.compare(run->charset, Qt::CaseInsensitive) == 0;
        if (joinsRun) {
            // "=?UTF-8?Q?=C3?= =?UTF-8?Q?=BC?=" becomes the bytes C3 BC, one "ü"; either half
            // alone would fail in toText.
            run->bytes += word->bytes;
            runAsWritten += between + match.captured();
            continue;
        }
        const bool afterDecodedWord = flushRun();
        // The blanks between two encoded words are not part of the text.
        if (!(afterDecodedWord && word && between.trimmed().isEmpty()))
            shown += between;
        if (word) {
            run = word;
            runAsWritten = match.captured();
        } else {
            shown += match.captured();
        }
    }
    // The last run has no later match to end it, and it must come before the tail.
    flushRun();
    shown += value.mid(at);
    return shown;
}
