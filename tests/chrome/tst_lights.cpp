/*
 * Checks how the status lights turn connection and transfer figures into states 0 to 4 and paint
 * them, how the tray's icon number and tip follow updates, and how the window limits its size and
 * toggles on double-clicks. Figures feeds chosen numbers to cPrettyIcons, so no network is
 * involved. Qt Test runs a method once for each row of the _data method with its name, and the
 * method fetches the columns by name. The test class has no data members: each test builds its
 * objects as locals and sets the figures before a state is computed.
 */
#include "cprettyicons.h"
#include "iconstrip.h"
#include "lightswidget.h"
#include "mainwindowstub.h"
#include "modresize.h"
#include "screenshotpath.h"
#include "trayicon.h"
#include "traystate.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

namespace {

// cPrettyIcons reads these fields through the pointer given to setFigures, so an instance has to
// live as long as the lights may compute from it.
struct Figures : LightFigures
{
    // At the defaults nothing runs and no limit is zero, so a test sets only the fields its case
    // depends on.
    int incoming = 0, outgoing = 0, established = 0, maximum = 8;
    bool allowIncoming = false, autoConnect = false;
    int uploads = 0, uploadLimit = 4, perHostLimit = 2, downloads = 0, downloadLimit = 4;

    int IncomingConnections() const override { return incoming; }
    int OutgoingConnections() const override { return outgoing; }
    int ConnectionsEstablished() const override { return established; }
    int MaximumConnections() const override { return maximum; }
    bool AllowIncoming() const override { return allowIncoming; }
    bool AutoConnect() const override { return autoConnect; }
    int UploadsRunning() const override { return uploads; }
    int MaximumUploadsTotal() const override { return uploadLimit; }
    int MaximumUploadsPerHost() const override { return perHostLimit; }
    int DownloadCount() const override { return downloads; }
    int MaximumDownloadsTotal() const override { return downloadLimit; }
};

} // namespace

// The status lights' states and pixels, the tray's number and tip, and the window's size and
// double-click rules.
class tst_Lights : public QObject
{
    Q_OBJECT

private slots:
    void network_data();
    void network();
    void otherLights_data();
    void otherLights();
    void flashThenComputedState();
    void lightOutsideTheFiveIsIgnored();
    void pixels_data();
    void pixels();
    void tray();
    void minimumSize();
    void doubleClicks_data();
    void doubleClicks();
    void miniWindow();
};

// The light counts as good from half the maximum, rounded down: 8 needs 4, while 7 / 2 = 3 makes 3
// enough. Below that the auto-connect switch decides between states 3 and 4. At the maximum or
// above it the state is 2.
void tst_Lights::network_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("established");
    QTest::addColumn<bool>("switchedOn");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("searchGood");
    QTest::newRow("8, 3 established, connecting on") << 8 << 3 << true << 3 << false;
    QTest::newRow("8, 3 established, all off") << 8 << 3 << false << 4 << false;
    QTest::newRow("8, 4 established") << 8 << 4 << false << 1 << true;
    QTest::newRow("8, 7 established") << 8 << 7 << false << 1 << true;
    QTest::newRow("8, 8 established") << 8 << 8 << false << 2 << true;
    QTest::newRow("8, 9 established") << 8 << 9 << false << 2 << true;
    QTest::newRow("7, 3 established") << 7 << 3 << false << 1 << true;
}

void tst_Lights::network()
{
    Figures figures;
    QFETCH(int, maximum);
    QFETCH(int, established);
    QFETCH(bool, switchedOn);
    figures.maximum = maximum;
    figures.established = established;
    figures.autoConnect = switchedOn;
    cPrettyIcons lights;
    lights.setFigures(&figures);
    lights.InitFirstTime();
    // The spy is attached after InitFirstTime, so a signal sent during set-up is not counted.
    QSignalSpy written(&lights, &cPrettyIcons::searchGoodWritten);
    // SearchGood is written each time, from either side.
    for (bool before : {false, true}) {
        Figures start;
        // 8 of the default maximum 8 forces SearchGood to true and 0 forces it to false, so the
        // row under test starts once from each value.
        start.established = before ? 8 : 0;
        lights.setFigures(&start);
        lights.ComputeIconState(cPrettyIcons::LightNetwork);
        QCOMPARE(written.takeLast().at(0).toBool(), before);
        // start ends with this pass of the loop, so the lights must point at figures again before
        // then.
        lights.setFigures(&figures);
        lights.ComputeIconState(cPrettyIcons::LightNetwork);
        QTEST(lights.state(cPrettyIcons::LightNetwork), "state");
        // takeLast removed the first signal, so a size of 1 means the second computation wrote
        // exactly once, even where the value did not change.
        QCOMPARE(written.size(), 1);
        QTEST(written.takeLast().at(0).toBool(), "searchGood");
    }
}

// Lights 0 and 1 compare the running count with the limit: a limit of 0 gives 4 before anything
// else, idle gives 0, and reaching the limit gives 2. Lights 2 and 4 ignore the limit: a
// connection gives 1 even with the switch off, and without one the switch chooses 3 or 4.
void tst_Lights::otherLights_data()
{
    QTest::addColumn<int>("light");
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("switchedOn");
    QTest::addColumn<int>("state");
    QTest::newRow("uploads, limit 0, idle") << 0 << 0 << 0 << true << 4;
    QTest::newRow("uploads idle") << 0 << 0 << 4 << true << 0;
    QTest::newRow("uploads, one at limit 1") << 0 << 1 << 1 << true << 2;
    QTest::newRow("uploads below the limit") << 0 << 1 << 4 << true << 1;
    QTest::newRow("downloads, limit 0") << 1 << 0 << 0 << true << 4;
    QTest::newRow("downloads idle") << 1 << 0 << 4 << true << 0;
    QTest::newRow("downloads at the limit") << 1 << 4 << 4 << true << 2;
    QTest::newRow("downloads running") << 1 << 2 << 4 << true << 1;
    QTest::newRow("incoming connected") << 2 << 1 << 0 << false << 1;
    QTest::newRow("incoming allowed") << 2 << 0 << 0 << true << 3;
    QTest::newRow("incoming off") << 2 << 0 << 0 << false << 4;
    QTest::newRow("outgoing connected") << 4 << 2 << 0 << false << 1;
    QTest::newRow("outgoing auto-connect") << 4 << 0 << 0 << true << 3;
    QTest::newRow("outgoing off") << 4 << 0 << 0 << false << 4;
}

void tst_Lights::otherLights()
{
    QFETCH(int, light);
    QFETCH(int, running);
    QFETCH(int, limit);
    QFETCH(bool, switchedOn);
    Figures figures;
    // All four counts take the same number, so one set of columns serves each light; the light
    // column picks which one is computed.
    figures.uploads = figures.downloads = figures.incoming = figures.outgoing = running;
    figures.uploadLimit = figures.downloadLimit = limit;
    figures.allowIncoming = figures.autoConnect = switchedOn;
    cPrettyIcons lights;
    lights.setFigures(&figures);
    lights.ComputeIconState(light);
    QTEST(lights.state(light), "state");
}

void tst_Lights::flashThenComputedState()
{
    Figures figures;
    figures.allowIncoming = true;
    cPrettyIcons lights;
    lights.setFigures(&figures);
    lights.InitFirstTime();
    // The last argument decides whether the state is a flash: 2 makes one that a single
    // UpdateIcons ends, 0 sets a steady state.
    lights.SetIconStatus(cPrettyIcons::LightIncoming, cPrettyIcons::StateActive, 2);
    lights.SetIconStatus(cPrettyIcons::LightOutgoing, cPrettyIcons::StateFull, 0);
    QCOMPARE(lights.state(cPrettyIcons::LightIncoming), 1);
    QVERIFY(lights.flashing(cPrettyIcons::LightIncoming));
    lights.UpdateIcons();
    // The flash is over: the incoming light works its state out; a steady one stays.
    QCOMPARE(lights.state(cPrettyIcons::LightIncoming), 3);
    QVERIFY(!lights.flashing(cPrettyIcons::LightIncoming));
    // With no outgoing connection and auto-connect off, computing would give 4, so 2 shows that
    // the steady light was not recomputed.
    QCOMPARE(lights.state(cPrettyIcons::LightOutgoing), 2);
    lights.UpdateIcons();
    QCOMPARE(lights.state(cPrettyIcons::LightOutgoing), 2);
}

void tst_Lights::lightOutsideTheFiveIsIgnored()
{
    // InitFirstTime is not called, so every light still has its starting state 0 and a stray write
    // would show.
    cPrettyIcons lights;
    QSignalSpy changed(&lights, &cPrettyIcons::lightsChanged);
    lights.SetIconStatus(5, 1, 0);
    lights.SetIconStatus(-1, 1, 0);
    QVERIFY(changed.isEmpty());
    for (int light = 0; light < cPrettyIcons::Lights; ++light)
        QCOMPARE(lights.state(light), 0);
}

// The second colour proves that the background comes from setBackground and is not fixed to the
// sheet's.
void tst_Lights::pixels_data()
{
    QTest::addColumn<QColor>("background");
    QTest::newRow("sheet background") << QColor(212, 208, 200);
    QTest::newRow("window background") << QColor(40, 90, 160);
}

void tst_Lights::pixels()
{
    QFETCH(QColor, background);
    QWidget window;
    cPrettyIcons lights;
    LightsWidget widget(lights, &window);
    widget.setBackground(background);
    lights.InitFirstTime();
    // Five lights of 16 pixels side by side make the width of 80.
    QCOMPARE(widget.size(), QSize(80, 16));
    QCOMPARE(widget.pos(), QPoint(204, 4));
    const QImage strip = IconStrip::image();
    for (int state = 0; state < 5; ++state) {
        for (int light = 0; light < cPrettyIcons::Lights; ++light)
            lights.SetIconStatus(light, state, 0);
        // RGB32 makes every pixel opaque, so whole QRgb values can be compared, alpha included.
        const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int light = 0; light < cPrettyIcons::Lights; ++light) {
            const QRect source = IconStrip::lightRect(light, state);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const QRgb image = strip.pixel(source.x() + x, source.y() + y);
                    // White in the strip acts as the transparent colour. Column 3 of light 2, for
                    // example, is looked up at 16 * 2 + 3 = 35 in the widget and must show the
                    // background where the strip is white.
                    const QRgb expected = image == qRgb(255, 255, 255) ? background.rgb() : image;
                    QCOMPARE(shown.pixel(16 * light + x, y), expected);
                }
            }
        }
    }
    // Every light's five states share one shape: white in the same places.
    for (int light = 0; light < cPrettyIcons::Lights; ++light) {
        for (int state = 1; state < 5; ++state) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const QRect a = IconStrip::lightRect(light, 0);
                    const QRect b = IconStrip::lightRect(light, state);
                    QCOMPARE(strip.pixel(a.x() + x, a.y() + y) == qRgb(255, 255, 255),
                             strip.pixel(b.x() + x, b.y() + y) == qRgb(255, 255, 255));
                }
            }
        }
    }
    // Only the horizontal position changes; the top stays at 4.
    lights.LeftPosition(4);
    QCOMPARE(widget.pos(), QPoint(4, 4));
}

void tst_Lights::tray()
{
    TrayState tray;
    bool good = true;
    bool phase = false;
    // The answer flips between 1 and 0 on every call, so an icon that alternates proves the number
    // is asked for again at each update.
    tray.setIconNumber([&] {
        phase = !phase;
        return good && phase ? 1 : 0;
    });
    QVERIFY(!tray.added());
    // The first update only adds the icon, with the fixed tip; its own text is dropped.
    tray.UpdateTrayTooltip(QStringLiteral("ignored on the first call"));
    QVERIFY(tray.added());
    QCOMPARE(tray.icon(), 101);
    QCOMPARE(tray.tip(), QStringLiteral("Corvalen"));
    // 70 characters are more than the tip holds: it is cut to the first 63.
    const QString seventy(70, QLatin1Char('s'));
    tray.UpdateTrayTooltip(seventy);
    QCOMPARE(tray.tip(), seventy.left(63));
    QCOMPARE(tray.icon(), 102);
    // An empty text keeps the old tip but still moves the icon on.
    tray.UpdateTrayTooltip(QString());
    QCOMPARE(tray.tip(), seventy.left(63));
    QCOMPARE(tray.icon(), 101);
    tray.UpdateTrayTooltip(QStringLiteral("3 Hosts Visible, Disconnected"));
    QCOMPARE(tray.icon(), 102);
    QCOMPARE(tray.tip(), QStringLiteral("3 Hosts Visible, Disconnected"));
    tray.RemoveIconFromSysTray();
    QVERIFY(!tray.shown());

    // Without a tray nothing shows, and the state is kept all the same.
    QWidget window;
    TrayIcon icon(&window);
    // This call is used up by adding the icon, so the next one is the first whose text is kept.
    icon.UpdateTrayTooltip(QString());
    icon.UpdateTrayTooltip(QStringLiteral("tip"));
    QVERIFY(!icon.inTray());
    QCOMPARE(icon.state().tip(), QStringLiteral("tip"));
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(TrayIcon::picture(101).pixmap(32).toImage() !=
            TrayIcon::picture(116).pixmap(32).toImage());
}

void tst_Lights::minimumSize()
{
    MainWindowStub window;
    window.show();
    // Both sides are below the minimum, so both are raised, 400 to 561 and 40 to 67.
    window.resize(400, 40);
    QCOMPARE(window.size(), QSize(561, 67));
}

// Points are relative to the left edge of the lights. The zone includes its borders: 0 to 80
// across and down to 20, so 81 and 21 are just outside.
void tst_Lights::doubleClicks_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("left + 80, 20") << QPoint(80, 20) << false << true;
    QTest::newRow("left, 0") << QPoint(0, 0) << false << true;
    QTest::newRow("left + 81, 10") << QPoint(81, 10) << false << false;
    QTest::newRow("left + 10, 21") << QPoint(10, 21) << false << false;
    QTest::newRow("left - 1, 10") << QPoint(-1, 10) << false << false;
    // The point lies inside the zone, so only the maximised state can hold the toggle back.
    QTest::newRow("maximised") << QPoint(10, 10) << true << false;
}

void tst_Lights::doubleClicks()
{
    QFETCH(QPoint, at);
    QFETCH(bool, maximised);
    int calls = 0;
    QWidget window;
    cPrettyIcons lights;
    modResize resize(window, lights, [&calls] { ++calls; });
    resize.HookMainWindow();
    window.resize(700, 200);
    if (maximised)
        window.showMaximized();
    else
        window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The offset turns the row's relative x into a window coordinate; y is already one.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, at + QPoint(lights.GetLeftPosition(), 0));
    QTEST(calls == 1, "toggles");
    resize.UnhookMainWindow();
}

void tst_Lights::miniWindow()
{
    MainWindowStub window;
    window.resize(700, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Whether the stub starts frameless is read here, not assumed, because leaving mini mode must
    // restore the same frame and lights position.
    const bool skinned = window.windowFlags() & Qt::FramelessWindowHint;
    // A double-click on the lights themselves goes on to the window.
    QTest::mouseDClick(&window.lightsWidget(), Qt::LeftButton, {}, QPoint(10, 5));
    QVERIFY(window.isMini());
    // At (10, 5) in a widget whose top is 4, the click lands 10 right of the lights' left edge and
    // at y = 9, inside the double-click zone.
    QCOMPARE(window.size(), MainWindowStub::MiniSize);
    QCOMPARE(window.lightsWidget().pos(), QPoint(4, 4));
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(window.grab().save(screenshotPath("mini-window.png")));
    QTest::mouseDClick(&window.lightsWidget(), Qt::LeftButton, {}, QPoint(10, 5));
    QVERIFY(!window.isMini());
    // The size from before the first toggle comes back, not one derived from the mini size.
    QCOMPARE(window.size(), QSize(700, 300));
    QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(bool(window.windowFlags() & Qt::FramelessWindowHint), skinned);
    QCOMPARE(window.lightsWidget().pos(), QPoint(skinned ? 204 : 4, 4));
}

// Supplies main() with the application object that must exist before any widget. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_Lights)
#include "tst_lights.moc"
