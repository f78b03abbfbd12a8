#include "cskin.h"
#include "globals.h"
#include "lightswidget.h"
#include "mainwindowstub.h"
#include "screenshotpath.h"
#include "skinbutton.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A sheet of the given size in its background colour, each element's rectangles in colours of
// their own, and its own two colour pixels.
QImage generatedSheet(const QSize &size = SkinSheet::BuiltInSize)
{
    // The format has no alpha channel, so a sheet saved as BMP and read back can be compared with
    // this one directly.
    QImage sheet(size, QImage::Format_RGB32);
    sheet.fill(QColor(10, 20, 30));
    QPainter p(&sheet);
    for (int e = 0; e < SkinSheet::ElementCount; ++e) {
        const auto element = SkinSheet::Element(e);
        // Hues step by 13 degrees and wrap: element 27 gets 351, element 28 gets 364 % 360 = 4.
        // Neighbours differ, so a button cut from the wrong place shows up in the comparison.
        p.fillRect(SkinSheet::normalRect(element), QColor::fromHsv(e * 13 % 360, 200, 200));
        // An empty pressed rectangle means the element has one picture only. Where there are two,
        // the pressed one keeps the hue and is darker, 90 against 200.
        if (!SkinSheet::pressedRect(element).isEmpty())
            p.fillRect(SkinSheet::pressedRect(element), QColor::fromHsv(e * 13 % 360, 200, 90));
    }
    // The painter works on the image until it is ended, so the direct pixel writes have to come
    // after this.
    p.end();
    // The colour pixels go in last so that no element's rectangle can paint over them. On a sheet
    // too small to hold them they are left out, as the refused sizes in refusals_data() need.
    if (sheet.valid(SkinSheet::TextColourPixel))
        sheet.setPixel(SkinSheet::TextColourPixel, qRgb(250, 240, 0));
    if (sheet.valid(SkinSheet::BackgroundPixel))
        sheet.setPixel(SkinSheet::BackgroundPixel, qRgb(0, 60, 120));
    return sheet;
}

} // namespace

// The looks of the stand-in window: sheets taken and refused, the skinned and the normal
// look with their colours.
class tst_Skins : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void generatedSheetCutsEveryButton();
    void builtInSheetRoundTrip();
    void refusals_data();
    void refusals();
    void skinsOffChangeNothingVisible();
    void looks();
    void skinFilesListsBmpInAnyCase();

private:
    QString skinPath(const QString &name) const { return m_skins.filePath(name); }

    // Lives as long as the test object, so sheets saved by one test are still there in the next.
    // No test may save a "missing.bmp" here, as one row of refusals() relies on its absence.
    QTemporaryDir m_skins;
    std::unique_ptr<MainWindowStub> m_window;
};

void tst_Skins::init()
{
    // Globals come before the window, so whatever it reads while being built belongs to this test.
    resetGlobals();
    globals().SkinDirectory = m_skins.path();
    m_window = std::make_unique<MainWindowStub>();
    m_window->resize(700, 300);
    m_window->show();
    // Child widgets report isVisible() only once their window is shown, and several tests ask for
    // that.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_Skins::cleanup()
{
    // The window goes first, while the globals it was built with are still in place.
    m_window.reset();
    resetGlobals();
}

void tst_Skins::generatedSheetCutsEveryButton()
{
    const QImage sheet = generatedSheet();
    QVERIFY(sheet.save(skinPath("Generated.bmp")));
    cSkin &skin = m_window->skin();
    m_window->tabs().setCurrentIndex(-1);
    skin.setStatus(true);
    QVERIFY(skin.SetNewSkin(skinPath("Generated.bmp")));
    // The global keeps the full path, while the caption shows the file name alone.
    QCOMPARE(globals().SkinName, skinPath("Generated.bmp"));
    QCOMPARE(skin.currentSkinCaption(), QStringLiteral("Current skin: Generated.bmp"));
    for (int e = 0; e < SkinSheet::ElementCount; ++e) {
        const auto element = SkinSheet::Element(e);
        const SkinButton &button = m_window->skinButton(element);
        // Screen 0's button shows its pressed image.
        const bool pressed = element == SkinSheet::ScreenButton0;
        QCOMPARE(button.isPressed(), pressed);
        const QRect source =
            pressed ? SkinSheet::pressedRect(element) : SkinSheet::normalRect(element);
        QCOMPARE(button.shownImage(), sheet.copy(source));
    }
    QVERIFY(m_window->skinButton(SkinSheet::TitleBar).isVisible());
    // Both window colours come from single pixels of the sheet, the same values generatedSheet()
    // put there.
    QCOMPARE(m_window->palette().color(QPalette::Window), QColor(0, 60, 120));
    QCOMPARE(m_window->palette().color(QPalette::WindowText), QColor(250, 240, 0));
    QCOMPARE(m_window->lightsWidget().background(), QColor(0, 60, 120));
    QVERIFY(m_window->grab().save(screenshotPath("skin-user-sheet.png")));
}

void tst_Skins::builtInSheetRoundTrip()
{
    const QImage builtIn = SkinSheet::builtIn();
    // Size and colours are fixed here because other tests depend on them: looks() expects this
    // text colour (396, 145) and this background (409, 145) in the palette.
    QCOMPARE(builtIn.size(), QSize(448, 216));
    QCOMPARE(builtIn.pixel(396, 145), qRgb(49, 75, 89));
    QCOMPARE(builtIn.pixel(409, 145), qRgb(212, 208, 200));
    // Normal and pressed twins differ.
    QVERIFY(SkinSheet::cut(builtIn, SkinSheet::normalRect(SkinSheet::Connect)) !=
            SkinSheet::cut(builtIn, SkinSheet::pressedRect(SkinSheet::Connect)));
    QVERIFY(builtIn.save(skinPath("Builtin.bmp")));
    cSkin &skin = m_window->skin();
    skin.setStatus(true);
    // Taken before the file is loaded. SetNewSkin() replaces the images, and the same sheet read
    // from disk must give equal ones.
    QList<QImage> fromBuiltIn;
    for (int e = 0; e < SkinSheet::ElementCount; ++e)
        fromBuiltIn.append(m_window->skinButton(SkinSheet::Element(e)).shownImage());
    QVERIFY(m_window->grab().save(screenshotPath("skin-built-in.png")));
    QVERIFY(skin.SetNewSkin(skinPath("Builtin.bmp")));
    for (int e = 0; e < SkinSheet::ElementCount; ++e)
        QCOMPARE(m_window->skinButton(SkinSheet::Element(e)).shownImage(), fromBuiltIn.at(e));
}

void tst_Skins::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("accepted");
    // An empty reason on a refused row means that only the start of the error text is checked.
    QTest::addColumn<QString>("reason");
    auto bmp = [](const QSize &size) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        generatedSheet(size).save(&buffer, "BMP");
        return bytes;
    };
    const QByteArray whole = bmp(QSize(448, 216));
    QTest::newRow("missing") << "missing.bmp" << QByteArray() << false << "";
    QTest::newRow("empty") << "empty.bmp" << QByteArray("") << false << "";
    QTest::newRow("text") << "text.bmp" << QByteArray("not a picture\n") << false << "";
    QTest::newRow("cut in half") << "half.bmp" << whole.left(whole.size() / 2) << false << "";
    // The background pixel sits at (409, 145), so 410 x 146 is the smallest sheet that contains
    // it. A width of 409 ends at column 408 and a height of 145 at row 144.
    QTest::newRow("409 x 216") << "narrow.bmp" << bmp(QSize(409, 216)) << false
                               << "409 x 216 pixels, at least 410 x 146 needed";
    QTest::newRow("448 x 145") << "low.bmp" << bmp(QSize(448, 145)) << false
                               << "448 x 145 pixels, at least 410 x 146 needed";
    QTest::newRow("410 x 146") << "small.bmp" << bmp(QSize(410, 146)) << true << "";
    // The content decides, not the extension: PNG data in a .bmp file is accepted.
    QTest::newRow("png under another name") << "picture.bmp" << [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        generatedSheet().save(&buffer, "PNG");
        return bytes;
    }() << true << "";
}

void tst_Skins::refusals()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);
    const QString path = skinPath(name);
    if (name != "missing.bmp") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file closes at the end of this block, which puts the bytes on disk before the skin
        // code opens the path.
        file.write(content);
    }
    cSkin &skin = m_window->skin();
    skin.setStatus(true);
    // A marker value: a refused sheet must leave it as it is, an accepted one must replace it.
    globals().SkinName = QStringLiteral("before");
    QSignalSpy refused(&skin, &cSkin::skinRefused);
    // Registered for refused rows only, since QtTest fails a test whose announced message does not
    // arrive.
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skin refused: .*"));
    QCOMPARE(skin.SetNewSkin(path), accepted);
    if (accepted) {
        QCOMPARE(globals().SkinName, path);
        QCOMPARE(skin.currentSkinCaption(), "Current skin: " + name);
        QVERIFY(refused.isEmpty());
        // Past the edge of a small sheet the images are its background colour.
        const QImage stop = m_window->skinButton(SkinSheet::Stop).shownImage();
        QCOMPARE(stop.size(), QSize(64, 24));
        // On the 410 x 146 sheet this corner of the button falls outside the picture, so it shows
        // the background (0, 60, 120). The image still has its full 64 x 24 size.
        if (name == "small.bmp")
            QCOMPARE(stop.pixel(63, 23), qRgb(0, 60, 120));
        return;
    }
    // After a refusal the stored name stays, yet the caption and the sheet in use are the built-in
    // ones, so the caption cannot be derived from SkinName.
    QCOMPARE(globals().SkinName, QStringLiteral("before"));
    QCOMPARE(skin.currentSkinCaption(), QStringLiteral("Current skin: Default"));
    QCOMPARE(skin.skinhDC, SkinSheet::builtIn());
    QCOMPARE(refused.size(), 1);
    QVERIFY(skin.lastSkinError().startsWith(path + ": "));
    if (!reason.isEmpty())
        QCOMPARE(skin.lastSkinError(), path + ": " + reason);
    QCOMPARE(m_window->palette().color(QPalette::Window), QColor(212, 208, 200));
}

void tst_Skins::skinsOffChangeNothingVisible()
{
    QVERIFY(generatedSheet().save(skinPath("Generated.bmp")));
    cSkin &skin = m_window->skin();
    skin.setStatus(false);
    // Reference picture for the comparison at the end, taken before the sheet is loaded.
    const QImage before = m_window->grab().toImage();
    QVERIFY(skin.SetNewSkin(skinPath("Generated.bmp")));
    QCOMPARE(globals().SkinName, skinPath("Generated.bmp"));
    QCOMPARE(skin.currentSkinCaption(), QStringLiteral("Current skin: Generated.bmp"));
    // The new sheet is in memory although nothing of it shows: this is its background pixel, not
    // the built-in (212, 208, 200).
    QCOMPARE(skin.skinhDC.pixel(409, 145), qRgb(0, 60, 120));
    QCOMPARE(m_window->grab().toImage(), before);
}

void tst_Skins::looks()
{
    // These widgets join the window before the skin is switched on, so the switch has to recolour
    // them as existing children.
    auto *edit = new QLineEdit(m_window.get());
    auto *label = new QLabel(QStringLiteral("label"), m_window.get());
    auto *kept = new QLabel(QStringLiteral("legend"), m_window.get());
    QPalette own = kept->palette();
    own.setColor(QPalette::WindowText, Qt::magenta);
    kept->setPalette(own);
    // Registered widgets keep their own palette through both switches; the magenta text is checked
    // after each.
    m_window->skin().keepColours(kept);
    // Input fields keep their base colour under a skin, so the value before the switch is the
    // reference for both looks.
    const QColor base = edit->palette().color(QPalette::Base);
    cSkin &skin = m_window->skin();

    skin.setStatus(true);
    QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(m_window->skinButton(SkinSheet::TitleBar).isVisible());
    QVERIFY(m_window->skinButton(SkinSheet::Element(SkinSheet::Title0 + 2)).isVisible());
    QVERIFY(!m_window->tabs().isVisible());
    QVERIFY(!m_window->plainButton(0).isVisible());
    QCOMPARE(m_window->lights().GetLeftPosition(), 204);
    QCOMPARE(m_window->lightsWidget().pos(), QPoint(204, 4));
    QCOMPARE(edit->palette().color(QPalette::Base), base);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(49, 75, 89));
    QCOMPARE(label->palette().color(QPalette::Window), QColor(212, 208, 200));
    QCOMPARE(kept->palette().color(QPalette::WindowText), QColor(Qt::magenta));
    QVERIFY(globals().Skinning);

    // Changing the frame flag makes Qt hide the window and set it up anew, so position and size
    // are compared across the switch.
    const QRect geometry = m_window->geometry();
    skin.setStatus(false);
    QVERIFY(!(m_window->windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(m_window->geometry(), geometry);
    QVERIFY(!m_window->skinButton(SkinSheet::TitleBar).isVisible());
    QVERIFY(m_window->tabs().isVisible());
    const QStringList tabs = {"Hosts", "Uploads", "Downloads", "Search", "Monitor", "Statistics"};
    for (int tab = 0; tab < 6; ++tab)
        QCOMPARE(m_window->tabs().tabText(tab), tabs.at(tab));
    QCOMPARE(m_window->plainButton(0).text(), QStringLiteral("Setup"));
    QCOMPARE(m_window->plainButton(1).text(), QStringLiteral("Help"));
    QVERIFY(m_window->plainButton(1).isVisible());
    QCOMPARE(m_window->lights().GetLeftPosition(), 4);
    // Without a skin the label is back on the application's palette, not on colours left from the
    // sheet.
    QCOMPARE(label->palette().color(QPalette::WindowText),
             QApplication::palette().color(QPalette::WindowText));
    QCOMPARE(edit->palette().color(QPalette::Base), base);
    QCOMPARE(kept->palette().color(QPalette::WindowText), QColor(Qt::magenta));
    QVERIFY(m_window->grab().save(screenshotPath("skin-normal-look.png")));
}

void tst_Skins::skinFilesListsBmpInAnyCase()
{
    // A folder of its own, as m_skins may hold sheets from other tests. The global is changed
    // after the window was built, so skinFiles() has to read it when called.
    QTemporaryDir folder;
    globals().SkinDirectory = folder.path();
    // Created out of order and in mixed case: the result is sorted, keeps the spelling of the
    // names and leaves out the PNG.
    for (const char *name : {"b.BMP", "a.bmp", "c.png", "d.Bmp"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(m_window->skin().skinFiles(), QStringList({"a.bmp", "b.BMP", "d.Bmp"}));
}

QTEST_MAIN(tst_Skins)
#include "tst_skins.moc"
