/*
 * Checks that a saved window place is read into a kind and a geometry, that malformed text gives
 * no placement, and that writing a geometry and reading it back changes nothing. The four numbers
 * are width, top, left and height, at 15 units to the pixel.
 */
#include "startposition.h"

#include <QtTest>

// The saved window place: its three forms, and the normal geometry back as it was written.
class tst_StartPosition : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void roundTrip();
};

using Placement = StartPosition::Placement;

void tst_StartPosition::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("default") << "8415;0;0;8130" << true << int(Placement::Normal)
                             << QRect(0, 0, 561, 542);
    // 11325 / 15 = 755 wide, 1455 / 15 = 97 down, 3840 / 15 = 256 across, 10290 / 15 = 686 high.
    QTest::newRow("placed") << "11325;1455;3840;10290" << true << int(Placement::Normal)
                            << QRect(256, 97, 755, 686);
    QTest::newRow("max") << "max" << true << int(Placement::Maximised) << QRect();
    QTest::newRow("min") << "min" << true << int(Placement::Minimised) << QRect();
    QTest::newRow("three numbers") << "8415;0;0" << false << 0 << QRect();
    QTest::newRow("a word") << "8415;0;left;8130" << false << 0 << QRect();
    QTest::newRow("empty") << "" << false << 0 << QRect();
    QTest::newRow("other case") << "MAX" << false << 0 << QRect();
}

void tst_StartPosition::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(int, kind);
    QFETCH(QRect, geometry);
    const std::optional<Placement> placement = StartPosition::parse(text);
    QCOMPARE(placement.has_value(), readable);
    // Unreadable rows end here, so their kind and geometry are not compared.
    if (!placement)
        return;
    QCOMPARE(int(placement->kind), kind);
    QCOMPARE(placement->geometry, geometry);
}

void tst_StartPosition::roundTrip()
{
    // The second one starts left of the screen's origin, so a negative number must survive too.
    for (const QRect &geometry : {QRect(0, 0, 561, 542), QRect(-20, 700, 800, 600)}) {
        const QString text = StartPosition::text(geometry);
        QCOMPARE(StartPosition::parse(text)->geometry, geometry);
    }
    QCOMPARE(StartPosition::text(QRect(256, 97, 755, 686)),
             QStringLiteral("11325;1455;3840;10290"));
}

QTEST_MAIN(tst_StartPosition)
#include "tst_startposition.moc"
