/*
 * Table-driven test of decodeEncodedWords: each row pairs a raw header value with the text
 * expected, and one body compares them. Well-formed encoded words become text and everything
 * around them is kept. A word that cannot be decoded must come back exactly as it was written,
 * with no partly decoded result.
 */
#include "encodedwords.h"

#include <QTest>

class TestEncodedWords : public QObject
{
    Q_OBJECT

private slots:
    void headerValuesReadAsText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char *name, const char *value, const QString &shown) {
            QTest::newRow(name) << QString::fromUtf8(value) << shown;
        };
        row("plain text", "Alice <alice@example.org>", QStringLiteral("Alice <alice@example.org>"));
        row("8-bit text as it came", "Jürgen", QStringLiteral("Jürgen"));
        row("Q in UTF-8", "=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <j@example.org>",
            QStringLiteral("Jürgen Müller <j@example.org>"));
        row("Q in lower case", "=?utf-8?q?Gr=c3=bc=c3=9fe?=", QStringLiteral("Grüße"));
        row("B in UTF-8",
            "=?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4=?=", QStringLiteral("Grüße aus München"));
        row("B in ISO-8859-1", "=?ISO-8859-1?B?R3L832U=?=", QStringLiteral("Grüße"));
        row("Q in ISO-8859-1 with a language",
            "=?iso-8859-1*de?Q?M=FCnchen?=", QStringLiteral("München"));
        row("blanks between two words dropped",
            "=?UTF-8?Q?Gr=C3=BC?=  =?UTF-8?Q?=C3=9Fe?=", QStringLiteral("Grüße"));
        // The ü is the two bytes C3 BC, one in each word. Neither word is valid UTF-8 alone, so
        // the bytes of neighbouring words must be joined before the charset is applied.
        row("a character split between two words",
            "=?UTF-8?Q?M=C3?= =?UTF-8?Q?=BCnchen?=", QStringLiteral("München"));
        row("text around a word kept", "Re: =?UTF-8?Q?M=C3=BCnchen?= again",
            QStringLiteral("Re: München again"));
        row("unknown charset as written",
            "=?x-no-such-set?Q?abc?=", QStringLiteral("=?x-no-such-set?Q?abc?="));
        row("broken Q as written", "=?UTF-8?Q?abc=ZZ?=", QStringLiteral("=?UTF-8?Q?abc=ZZ?="));
        row("Q cut after its equals sign",
            "=?UTF-8?Q?abc=C?=", QStringLiteral("=?UTF-8?Q?abc=C?="));
        row("broken B as written", "=?UTF-8?B?!!!?=", QStringLiteral("=?UTF-8?B?!!!?="));
        row("bytes that are not UTF-8 as written",
            "=?UTF-8?Q?=FF?=", QStringLiteral("=?UTF-8?Q?=FF?="));
        // The second word would decode alone, but neighbouring words stand or fall together: the
        // joined bytes begin with FF, which never occurs in UTF-8, so both words and the blank
        // between them stay.
        row("a run that does not decode as written",
            "=?UTF-8?Q?=FF?= =?UTF-8?Q?ok?=", QStringLiteral("=?UTF-8?Q?=FF?= =?UTF-8?Q?ok?="));
        row("unknown encoding as written", "=?UTF-8?X?abc?=", QStringLiteral("=?UTF-8?X?abc?="));
    }
    void headerValuesReadAsText()
    {
        QFETCH(QString, value);
        QTEST(decodeEncodedWords(value), "shown");
    }
};

QTEST_GUILESS_MAIN(TestEncodedWords)
#include "tst_encodedwords.moc"
