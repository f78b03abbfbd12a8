/*
 * Checks formatNumber against a table of values, patterns and expected texts, covering grouping,
 * rounding, scaling and separate parts for zero and negative numbers.
 */
#include "numberformat.h"

#include <QTest>

class TestNumberFormat : public QObject
{
    Q_OBJECT

private slots:
    void patterns_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Semicolons part the pattern by sign: zero takes the third part, and the empty second
        // leaves -1234 to the first, as -1,234. A value that merely rounds to zero, such as 0.4,
        // gives 0 and not the dash.
        const QString counts = "###,###,###,##0;;-";
        // Each comma right before the decimal point divides by 1000: one turns 1234567 into
        // 1,234.57, two turn 123456789 into 123.46.
        const QString kb = "###,###,##0,.0# KB";
        const QString mb = "###,##0,,.0# MB";
        // Halves round up, not to even: 2.5 by "0" gives 3.
        const QList<std::tuple<double, QString, QString>> rows = {
            {0, counts, "-"},
            {7, counts, "7"},
            {999, counts, "999"},
            {1000, counts, "1,000"},
            {1234567890, counts, "1,234,567,890"},
            {-1234, counts, "-1,234"},
            {976.5625, counts, "977"},
            {0.4, counts, "0"},
            {4.76837, "###,###,##0.0#", "4.77"},
            {1.0, "###,###,##0.0#", "1.0"},
            {0.95367, "###,###,##0.0#", "0.95"},
            {1234.5, "###,###,##0.0#", "1,234.5"},
            {5, "00", "05"},
            {59, "00", "59"},
            {9.99, "0.0", "10.0"},
            {0.05, "0.0", "0.1"},
            {12.34, "0", "12"},
            {2.5, "0", "3"},
            {1234567, kb, "1,234.57 KB"},
            {0, kb, "0.0 KB"},
            {1000, kb, "1.0 KB"},
            {1500000, mb, "1.5 MB"},
            {123456789, mb, "123.46 MB"},
        };
        for (const auto &[value, pattern, expected] : rows)
            QTest::addRow("%g by %s", value, qPrintable(pattern)) << value << pattern << expected;
    }
    void patterns()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(formatNumber(value, pattern), expected);
    }
};

QTEST_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
