/*
 * Checks how stored texts and numbers become a window place, eight graph flags and a first screen,
 * and how a place in pixels becomes text again. Apart from the round trip, each check reads rows
 * that its _data partner fills, so a new case is a new row and the column names must match in
 * both. No window is opened: places are plain rectangles and the screen is a fixed one of 1280 by
 * 800.
 */
#include "startupsettings.h"

#include <QTest>

using namespace StartupSettings;

// Test columns carry their values by meta type, so the enum needs one before addColumn and QFETCH
// can use it. The macro has to stand outside the class.
Q_DECLARE_METATYPE(StartPlace::State)

// The window settings start-up reads: place, graph lines and first screen.
class tst_StartupSettings : public QObject
{
    Q_OBJECT

private slots:
    void startPosition_data();
    void startPosition();
    void startPositionRoundTrip();
    void ontoScreen_data();
    void ontoScreen();
    void graphEnables_data();
    void graphEnables();
    void lastScreen_data();
    void lastScreen();
};

void tst_StartupSettings::startPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<StartPlace::State>("state");
    QTest::addColumn<QRect>("twips"); // null: the designed place

    QTest::newRow("default") << "8415;0;0;8130" << StartPlace::State::Normal
                             << QRect(0, 0, 8415, 8130);
    // Four different numbers show the order: the text gives width, top, left, height, while QRect
    // takes left, top, width, height.
    QTest::newRow("width top left height")
        << "9000;300;1500;6000" << StartPlace::State::Normal << QRect(1500, 300, 9000, 6000);
    QTest::newRow("more parts") << "9000;300;1500;6000;7" << StartPlace::State::Normal
                                << QRect(1500, 300, 9000, 6000);
    QTest::newRow("max") << "max" << StartPlace::State::Maximised << QRect();
    QTest::newRow("min") << "min" << StartPlace::State::Minimised << QRect();
    // One bad or missing part drops the whole place, not just that part, and the state stays
    // Normal.
    QTest::newRow("three numbers") << "8415;0;0" << StartPlace::State::Normal << QRect();
    QTest::newRow("a word") << "8415;0;left;8130" << StartPlace::State::Normal << QRect();
    QTest::newRow("empty") << "" << StartPlace::State::Normal << QRect();
}

void tst_StartupSettings::startPosition()
{
    QFETCH(QString, text);
    QFETCH(StartPlace::State, state);
    QFETCH(QRect, twips);
    const StartPlace place = parseStartPosition(text);
    QCOMPARE(place.state, state);
    // An absent place becomes a null rectangle here, so one column serves both outcomes.
    QCOMPARE(place.twips.value_or(QRect()), twips);
}

void tst_StartupSettings::startPositionRoundTrip()
{
    // A pixel is 15 twips: width 755 gives 11325, top 97 gives 1455, left 256 gives 3840, height
    // 686 gives 10290.
    QCOMPARE(startPositionText(QRect(256, 97, 755, 686)), QStringLiteral("11325;1455;3840;10290"));
    // The second place has a negative left edge, -20 or -300 twips, which must survive: parsing
    // does not pull a place onto the screen.
    for (const QRect &pixels : {QRect(0, 0, 561, 542), QRect(-20, 700, 800, 600)}) {
        const StartPlace place = parseStartPosition(startPositionText(pixels));
        QCOMPARE(place.state, StartPlace::State::Normal);
        QCOMPARE(place.twips.value_or(QRect()), QRect(pixels.left() * 15, pixels.top() * 15,
                                                      pixels.width() * 15, pixels.height() * 15));
    }
}

void tst_StartupSettings::ontoScreen_data()
{
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QRect>("moved");
    QTest::newRow("on the screen") << QRect(100, 50, 561, 542) << QRect(100, 50, 561, 542);
    // The nearest left edge that shows the whole width is 1280 - 561 = 719; likewise 800 - 542 =
    // 258 for the top edge two rows below.
    QTest::newRow("right of it") << QRect(3000, 50, 561, 542) << QRect(719, 50, 561, 542);
    QTest::newRow("above and left") << QRect(-900, -400, 561, 542) << QRect(0, 0, 561, 542);
    QTest::newRow("partly below") << QRect(100, 700, 561, 542) << QRect(100, 258, 561, 542);
    QTest::newRow("larger than it") << QRect(-10, -10, 2000, 1000) << QRect(0, 0, 1280, 800);
}

void tst_StartupSettings::ontoScreen()
{
    QFETCH(QRect, place);
    QFETCH(QRect, moved);
    // The namespace is needed: inside the class the bare name finds the test slot.
    QCOMPARE(StartupSettings::ontoScreen(place, QRect(0, 0, 1280, 800)), moved);
}

void tst_StartupSettings::graphEnables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("on"); // one digit per part

    // The eighth part is missing from the text and counts as on.
    QTest::newRow("default seven parts") << "1;1;1;1;1;1;1"
                                         << "11111111";
    QTest::newRow("eight zeros") << "0;0;0;0;0;0;0;0"
                                 << "00000000";
    QTest::newRow("one, zero, a word") << "1;0;word"
                                       << "10111111";
    // Zero in any spelling and "false" in any case switch a part off; -1 and 2 switch it on.
    QTest::newRow("truth words") << "True;False;false;TRUE;-1;0.0;2;0"
                                 << "10011010";
    QTest::newRow("empty") << ""
                           << "11111111";
}

void tst_StartupSettings::graphEnables()
{
    QFETCH(QString, text);
    QFETCH(QString, on);
    const std::array<bool, GraphParts> parts = parseGraphEnables(text);
    QString got;
    for (bool part : parts)
        got += part ? u'1' : u'0';
    QCOMPARE(got, on);
}

void tst_StartupSettings::lastScreen_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("hosts") << 0 << 0;
    QTest::newRow("search") << 3 << 3;
    QTest::newRow("statistics") << 5 << 5;
    // 5 is kept but 6 is not; numbers outside the range fall back to screen 0.
    QTest::newRow("mini window") << 6 << 0;
    QTest::newRow("beyond") << 9 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void tst_StartupSettings::lastScreen()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    QCOMPARE(StartupSettings::lastScreen(stored), shown);
}

QTEST_GUILESS_MAIN(tst_StartupSettings)
#include "tst_startupsettings.moc"
