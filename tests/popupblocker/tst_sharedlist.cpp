/*
 * Feeds raw bytes and names to static functions and compares the results, mostly from tables in
 * which a row is named after the rule it shows. The shared list's functions are tested one by one,
 * but their forms fit together: pieces returns parts that are still escaped, titleOf turns such a
 * part into text, and isMergeable judges a text. BannedList::check refuses and tidies in one call
 * and returns both results in a Verdict. The tests share no state, so rows can be added or run
 * alone.
 */
#include "bannedlist.h"
#include "listserversync.h"
#include "sharedlist.h"
#include "uploadusername.h"

#include <QTest>

// The list server's texts taken apart: the shared list's escapes and pieces, the banned
// list's limits, the upload's user name.
class TestSharedList : public QObject
{
    Q_OBJECT

private slots:
    // Rows marked "fails" expect the piece back unchanged, so a bad escape never gives a half
    // decoded title.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<QString>("title");
        QTest::newRow("plus and escape") << QByteArray("Free+Offer%21") << "Free Offer!";
        QTest::newRow("CR LF dropped") << QByteArray("a%0D%0Ab") << "ab";
        // The percent sign won from %25 is not read again together with the "OF" behind it.
        QTest::newRow("decoded percent starts nothing") << QByteArray("50%25OFF") << "50%OFF";
        // The first percent sign stays as it is, and reading goes on with the second: "%41" gives
        // "A".
        QTest::newRow("double percent kept") << QByteArray("a%%41") << "a%A";
        QTest::newRow("percent at the end fails") << QByteArray("abc%") << "abc%";
        QTest::newRow("one digit left") << QByteArray("x%41") << "xA";
        // One digit at the very end is taken as the whole number. Here it gives character 4, a
        // control character, which becomes a blank.
        QTest::newRow("last digit alone") << QByteArray("x%4") << "x ";
        // The plus sign stays as well, since the whole piece is given back and not just the part
        // from the bad escape on.
        QTest::newRow("not hexadecimal fails") << QByteArray("a%G1+b") << "a%G1+b";
        // A NUL at the end disappears, while a control character inside the text, as in the next
        // row, becomes a blank.
        QTest::newRow("trailing NUL dropped") << QByteArray("abc%00") << "abc";
        QTest::newRow("inner control is a blank") << QByteArray("a%09b%01c") << "a b c";
        QTest::newRow("UTF-8") << QByteArray("caf%C3%A9") << QString::fromUtf8("café");
        // A lone E9 byte is not valid UTF-8, so the bytes are read as Latin-1 and give the same
        // title as the row above.
        QTest::newRow("else Latin-1") << QByteArray("caf%E9") << QString::fromUtf8("café");
        QTest::newRow("a path stays a title") << QByteArray("..%2F..%2Fx") << "../../x";
    }
    void decode()
    {
        QFETCH(QByteArray, piece);
        QFETCH(QString, title);
        QCOMPARE(SharedList::titleOf(piece), title);
    }

    void hex2Dec_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("two digits") << QByteArray("ff") << 255;
        QTest::newRow("one digit") << QByteArray("A") << 10;
        QTest::newRow("empty") << QByteArray() << -1;
        // strtol would accept a sign or a leading blank. Here every character has to be a
        // hexadecimal digit.
        QTest::newRow("sign") << QByteArray("+1") << -1;
        QTest::newRow("blank") << QByteArray(" 1") << -1;
        QTest::newRow("letter") << QByteArray("g0") << -1;
    }
    void hex2Dec()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        // -1 can stand for "no value" because two hexadecimal digits only reach from 0 to 255.
        QCOMPARE(SharedList::Hex2Dec(text).value_or(-1), value);
    }

    void pieces_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QByteArray>>("pieces");
        // The last seven bytes are cut off, here "<br>" and three line end characters. The rest is
        // split at "%0D%0A%FF", and the pieces keep their other escapes.
        QTest::newRow("three and trailer")
            << QByteArray("Free+Offer%21%0D%0A%FFNews%0D%0A%FF50%25OFF<br>\r\n\n")
            << QList<QByteArray>{"Free+Offer%21", "News", "50%25OFF"};
        QTest::newRow("empty piece kept")
            << QByteArray("a%0D%0A%FF%0D%0A%FFb1234567") << QList<QByteArray>{"a", "", "b"};
        // Three bytes are fewer than the seven to cut, so nothing remains, and splitting nothing
        // gives one empty piece and not an empty list.
        QTest::newRow("shorter than the trailer") << QByteArray("abc") << QList<QByteArray>{""};
    }
    void pieces()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<QByteArray>, pieces);
        QCOMPARE(SharedList::pieces(body), pieces);
    }

    void mergeable_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("mergeable");
        QTest::newRow("title") << "Free Offer!" << true;
        QTest::newRow("star") << "*" << false;
        // Stars and blanks alone are refused in any mixture; a star beside other text, as in
        // "Win*", is fine.
        QTest::newRow("stars and blanks") << " * * " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("pattern") << "Win*" << true;
        QTest::newRow("1000 characters") << QString(1000, 'a') << true;
        QTest::newRow("1001 characters") << QString(1001, 'a') << false;
    }
    void mergeable()
    {
        QFETCH(QString, title);
        QFETCH(bool, mergeable);
        QCOMPARE(SharedList::isMergeable(title), mergeable);
    }

    void bodyRefusal_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("refusal");
        // An empty refusal means the body is accepted. CR, LF and tab are the control characters
        // that may occur.
        QTest::newRow("text") << QByteArray("a%0D%0A%FFb\r\n\t1234567") << "";
        // The length is given because the constructor would otherwise stop at the NUL and the row
        // would test just "a".
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << "it holds binary data";
        QTest::newRow("escape byte") << QByteArray("a\x1b") << "it holds binary data";
        QTest::newRow("over 4 MiB")
            << QByteArray(SharedList::MaxBodyBytes + 1, 'a') << "it is larger than 4 MiB";
    }
    void bodyRefusal()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, refusal);
        QCOMPARE(SharedList::refusal(body, false), refusal);
    }

    void bannedList_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("lines, CR LF and LF")
            << QByteArray("Spam*\r\nWin\tner\n") << "" << QByteArray("Spam*\r\nWin\tner\r\n");
        // Lines of stars and blanks go, but the empty line stays, and the last line gets the CR LF
        // it lacked.
        QTest::newRow("star lines dropped")
            << QByteArray("a\r\n*\r\n * *\r\n\r\nb") << "" << QByteArray("a\r\n\r\nb\r\n");
        QTest::newRow("empty file") << QByteArray() << "" << QByteArray();
        // A refused file keeps nothing, so kept is empty in every row that has a refusal.
        QTest::newRow("NUL") << QByteArray("a\0b\r\n", 5) << "it holds binary data" << QByteArray();
        QTest::newRow("DEL") << QByteArray("a\x7f\r\n") << "it holds binary data" << QByteArray();
        // This text is also a single line far over 1000 characters. The size is named as the
        // reason, so it is judged before the line length.
        QTest::newRow("over 1 MiB") << QByteArray(BannedList::MaxBytes + 1, 'a')
                                    << "it is larger than 1 MiB" << QByteArray();
        QTest::newRow("10000 lines")
            << QByteArray("a\n").repeated(10000) << "" << QByteArray("a\r\n").repeated(10000);
        QTest::newRow("10001 lines")
            << QByteArray("a\n").repeated(10001) << "it has more than 10000 lines" << QByteArray();
        // The limit counts characters and not bytes: 1000 of these take 2000 bytes in UTF-8 and
        // still pass.
        QTest::newRow("1000 characters") << QByteArray("\xc3\xa9").repeated(1000) << ""
                                         << QByteArray("\xc3\xa9").repeated(1000) + "\r\n";
        QTest::newRow("1001 characters")
            << QByteArray(1001, 'a') << "a line is longer than 1000 characters" << QByteArray();
    }
    void bannedList()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, kept);
        const BannedList::Verdict verdict = BannedList::check(file, false);
        QCOMPARE(verdict.refusal, refusal);
        QCOMPARE(verdict.text, kept);
    }

    void userName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("blanks") << "John Smith"
                                << "john_smith";
        // Each character outside the accepted set becomes one underscore and runs are not merged,
        // so " & " turns into three.
        QTest::newRow("accents and signs")
            << QString::fromUtf8("Zoë O'Neil & Co") << "zo__o_neil___co";
        // Only the dots at the start are dropped. The first slash becomes an underscore, and the
        // dots after it stay.
        QTest::newRow("path") << "../../etc/passwd"
                              << "_.._etc_passwd";
        QTest::newRow("leading dots") << "..hidden"
                                      << "hidden";
        QTest::newRow("query characters") << "a&user=b?c#d"
                                          << "a_user_b_c_d";
        QTest::newRow("empty") << ""
                               << "user";
        // Nothing is left once the leading dots are gone, so the same fallback applies as for an
        // empty name.
        QTest::newRow("only dots") << "..."
                                   << "user";
        QTest::newRow("64 kept") << QString(70, 'x') << QString(64, 'x');
    }
    void userName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(UploadUserName::fromName(name), safe);
    }

    void administratorName()
    {
        // With true the name is fixed. With false the test does not settle which name comes back,
        // just that there is one.
        QCOMPARE(UploadUserName::forUpload(true), QStringLiteral("zykbf"));
        QVERIFY(!UploadUserName::forUpload(false).isEmpty());
    }

    void versionCode()
    {
        // The second number fills two digits and the third one three: 1, 0, 5 gives "1" "00"
        // "005", and 2, 13, 120 gives "2" "13" "120".
        QCOMPARE(ListServerSync::versionCode(1, 0, 5), QStringLiteral("100005"));
        QCOMPARE(ListServerSync::versionCode(2, 13, 120), QStringLiteral("213120"));
    }
};

QTEST_GUILESS_MAIN(TestSharedList)
#include "tst_sharedlist.moc"
