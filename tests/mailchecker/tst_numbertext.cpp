/*
 * Covers two ways to read a number from text that treat stray characters differently.
 * leadingNumber takes the number at the start, ignores what follows and gives 0 when there is
 * none; wholeNumber accepts only text that is a number throughout, apart from blanks around it,
 * and otherwise gives no value. Both clamp the result to the limits passed in.
 */
#include "numbertext.h"

#include <QTest>

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("plain") << "995" << qint64(995);
        QTest::newRow("letters after") << "995abc" << qint64(995);
        QTest::newRow("blanks before") << "  42" << qint64(42);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("no number") << "abc" << qint64(0);
        QTest::newRow("negative") << "-1" << qint64(-1);
        // A half goes to the even neighbour, so 2.5 gives 2 while 3.5 gives 4; rounding halves up
        // would give 3 here.
        QTest::newRow("half down to even") << "2.5" << qint64(2);
        QTest::newRow("half up to even") << "3.5" << qint64(4);
        QTest::newRow("exponent") << "1e3x" << qint64(1000);
        QTest::newRow("above the field") << "99999" << qint64(32767);
        QTest::newRow("below the field") << "-99999" << qint64(-32768);
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QCOMPARE(NumberText::leadingNumber(text, -32768, 32767), expected);
    }

    void wholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("plain") << "3" << std::optional<qint64>(3);
        QTest::newRow("negative clamped") << "-3" << std::optional<qint64>(0);
        QTest::newRow("large clamped") << "99999" << std::optional<qint64>(32767);
        // These 24 digits do not fit in a qint64, which holds at most 19. The overflow must still
        // clamp to 32767 and not be taken for text that is no number.
        QTest::newRow("huge clamped") << "123456789012345678901234" << std::optional<qint64>(32767);
        QTest::newRow("letters") << "x" << std::optional<qint64>();
        QTest::newRow("number and letters") << "5x" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
        QTest::newRow("blanks around") << " 7 " << std::optional<qint64>(7);
    }
    void wholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(NumberText::wholeNumber(text, 0, 32767), expected);
    }
};

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
