/*
 * These tests cover the 32-bit tick count, its differences across the wrap to 0, and the scaling
 * of time lengths. The count's offset and the scale factor are global, so cleanup sets both back
 * after each test.
 */
#include "tickcount.h"
#include "timescale.h"

#include <QTest>

class TestTickCount : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        setTickCountOffset(0);
        TimeScale::setFactor(1.0);
    }

    void differencesWorkAcrossTheWrap_data()
    {
        QTest::addColumn<quint32>("newer");
        QTest::addColumn<quint32>("older");
        QTest::addColumn<qint32>("difference");
        QTest::newRow("plain") << 3000u << 1000u << 2000;
        // 4294966796 lies 500 ticks before the wrap and 500 lies 500 after it, so the difference
        // is 1000.
        QTest::newRow("across the wrap") << 500u << 4294966796u << 1000;
        QTest::newRow("older is later") << 1000u << 3000u << -2000;
        QTest::newRow("equal") << 7u << 7u << 0;
    }
    void differencesWorkAcrossTheWrap()
    {
        QFETCH(quint32, newer);
        QFETCH(quint32, older);
        QFETCH(qint32, difference);
        QCOMPARE(tickDiff(newer, older), difference);
    }

    void countRunsOnThroughTheWrap()
    {
        // This leaves 201 ticks before the count passes 0xFFFFFFFF and starts again at 0, so the
        // wrap comes soon after the start.
        setTickCountOffset(0xFFFFFFFFu - 200);
        const quint32 before = GetTickCount();
        QVERIFY(before >= 0xFFFFFFFFu - 200);
        QTRY_VERIFY_WITH_TIMEOUT(GetTickCount() < before, 2000); // wrapped to small numbers
        // The later count is now the smaller number, and the signed difference still has to come
        // out positive.
        const qint32 elapsed = tickDiff(GetTickCount(), before);
        QVERIFY(elapsed > 0);
        QVERIFY(elapsed < 2000);
    }

    void scaledLengths_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("nominal");
        QTest::addColumn<qint64>("scaled");
        QTest::newRow("as is") << 1.0 << qint64(2000) << qint64(2000);
        QTest::newRow("a hundredth") << 0.01 << qint64(60000) << qint64(600);
        // 1 ms times 0.001 would round to nothing. A length above zero is held at 1 ms, while zero
        // itself stays zero in the next row.
        QTest::newRow("never below 1 ms") << 0.001 << qint64(1) << qint64(1);
        QTest::newRow("zero stays zero") << 0.01 << qint64(0) << qint64(0);
        QTest::newRow("slower") << 2.0 << qint64(1000) << qint64(2000);
    }
    void scaledLengths()
    {
        QFETCH(double, factor);
        QFETCH(qint64, nominal);
        QFETCH(qint64, scaled);
        TimeScale::setFactor(factor);
        QCOMPARE(TimeScale::ms(nominal), scaled);
    }
};

QTEST_MAIN(TestTickCount)
#include "tst_tickcount.moc"
