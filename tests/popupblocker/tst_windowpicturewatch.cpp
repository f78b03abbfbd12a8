// The Safe Smart! picture's watch and the question's place, on a desktop kept in memory: the
// screen there changes with or without a paint the server reports, and windows come over the
// window asked about and go again.
#include "nowindows.h"
#include "questionplace.h"
#include "windowpicturewatch.h"

#include <QElapsedTimer>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr quint32 Asked = 7;
const QRect Window(0, 0, 300, 200); // the window asked about, in its own pixels
const QSize Part(160, 100);         // what its picture shows, from its top-left corner

// One window, whose covered pixels and paints the test sets; the paint reports work as the X
// server's: a paint is reported only where the screen shows the window.
class OneWindow : public NoWindows
{
public:
    bool windowExists(quint32 handle) override { return exists && handle == Asked; }
    std::optional<QRect> windowRect(quint32) override { return Window; }
    bool shownOnTop(quint32 handle) override { return partShownOnTop(handle, Window); }
    bool partShownOnTop(quint32 handle, const QRect &part) override
    {
        return windowExists(handle) && !covered.intersects(part);
    }
    void watchPainting(quint32) override
    {
        watching = true;
        stale += covered;
        painted -= covered;
    }
    bool paintedSinceWatch(quint32, const QRect &part) override
    {
        return watching && ((stale & part) - painted).isEmpty();
    }
    bool paintedSinceAsked(quint32, const QRect &part) override
    {
        const bool any = unasked.intersects(part);
        unasked = QRegion();
        return any;
    }
    void endPaintWatch(quint32) override { watching = false; }

    // The window paints `area`, and the server reports it.
    void paint(const QRect &area)
    {
        const QRegion shown = QRegion(area) - covered;
        painted += shown;
        unasked += shown;
    }

    bool exists = true;
    bool watching = false;
    QRegion covered; // by windows stacked above
    QRegion stale;
    QRegion painted;
    QRegion unasked;
};

} // namespace

class TestWindowPictureWatch : public QObject
{
    Q_OBJECT

private slots:
    // A browser's page reaches the screen without a paint the server reports: the picture is
    // taken again every quarter of a second while the question is new, and later once a second.
    void looksAgainWithoutAPaintReport()
    {
        OneWindow desktop;
        WindowPictureWatch watch(desktop, Asked, Part);
        QSignalSpy first(&watch, &WindowPictureWatch::firstShown);
        QSignalSpy again(&watch, &WindowPictureWatch::mayHaveChanged);
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 5000);
        QCOMPARE(first.at(0).at(0).toBool(), true);
        // Four looks take at least three quarters of a second: none comes at once.
        QElapsedTimer took;
        took.start();
        QTRY_VERIFY_WITH_TIMEOUT(again.size() >= 4, 20000);
        QVERIFY2(took.elapsed() >= 3 * WindowPictureWatch::FirstLookMs,
                 qPrintable(QString::number(took.elapsed())));
    }

    // A window over the pictured part would be in the picture: no look while it is there, nor
    // after it has gone until the window has painted what it covered (the screen shows what
    // was there till then); a window over another part of it does not count.
    void noLookWhileThePartIsCovered()
    {
        OneWindow desktop;
        WindowPictureWatch watch(desktop, Asked, Part);
        QSignalSpy first(&watch, &WindowPictureWatch::firstShown);
        QSignalSpy again(&watch, &WindowPictureWatch::mayHaveChanged);
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 5000);

        desktop.covered = QRect(100, 50, 200, 150); // over the part's lower right corner
        QTest::qWait(100); // a look due before the cover came may still be told
        again.clear();
        QTest::qWait(4 * WindowPictureWatch::FirstLookMs);
        QCOMPARE(again.size(), 0);

        desktop.covered = QRegion();
        QTest::qWait(4 * WindowPictureWatch::FirstLookMs);
        QCOMPARE(again.size(), 0);
        desktop.paint(Window);
        QTRY_VERIFY_WITH_TIMEOUT(again.size() >= 2, 20000);

        // Beside the part: looked at all the same.
        desktop.covered = QRect(200, 120, 100, 80);
        again.clear();
        QTRY_VERIFY_WITH_TIMEOUT(again.size() >= 2, 20000);
    }

    // Not shown in time, the question has no picture at first; once shown, it has.
    void looksOnceShownLate()
    {
        OneWindow desktop;
        desktop.covered = Window;
        WindowPictureWatch watch(desktop, Asked, Part);
        QSignalSpy first(&watch, &WindowPictureWatch::firstShown);
        QSignalSpy again(&watch, &WindowPictureWatch::mayHaveChanged);
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 20000);
        QCOMPARE(first.at(0).at(0).toBool(), false);
        QTest::qWait(2 * WindowPictureWatch::FirstLookMs);
        QCOMPARE(again.size(), 0);
        desktop.covered = QRegion();
        desktop.paint(Window);
        QTRY_VERIFY_WITH_TIMEOUT(again.size() >= 1, 20000);
    }

    // The window gone, nothing more is told.
    void quietOnceTheWindowHasGone()
    {
        OneWindow desktop;
        WindowPictureWatch watch(desktop, Asked, Part);
        QSignalSpy first(&watch, &WindowPictureWatch::firstShown);
        QSignalSpy again(&watch, &WindowPictureWatch::mayHaveChanged);
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 5000);
        desktop.exists = false;
        QTest::qWait(100);
        again.clear();
        QTest::qWait(4 * WindowPictureWatch::FirstLookMs);
        QCOMPARE(again.size(), 0);
    }

    // The question is centred unless it would cover the pictured part; then it goes beside it,
    // on the screen with its frame.
    void questionPlace_data()
    {
        QTest::addColumn<QRect>("pictured");
        QTest::addColumn<QRect>("place");
        const QRect centred(440, 312, 400, 176);
        QTest::newRow("nothing pictured") << QRect() << centred;
        QTest::newRow("far away") << QRect(10, 10, 160, 100) << centred;
        QTest::newRow("under the centre") << QRect(540, 350, 160, 100) << QRect(440, 482, 400, 176);
        QTest::newRow("tall, under the centre")
            << QRect(540, 420, 160, 300) << QRect(440, 236, 400, 176);
        QTest::newRow("tall and wide, left")
            << QRect(300, 0, 200, 800) << QRect(508, 312, 400, 176);
        QTest::newRow("tall and wide, right")
            << QRect(800, 0, 200, 800) << QRect(392, 312, 400, 176);
        QTest::newRow("no room") << QRect(0, 0, 1280, 800) << centred;
    }
    void questionPlace()
    {
        QFETCH(QRect, pictured);
        QFETCH(QRect, place);
        const QRect screen(0, 0, 1280, 800);
        QCOMPARE(::questionPlace(QSize(400, 176), screen, pictured), place);
    }
};

QTEST_GUILESS_MAIN(TestWindowPictureWatch)
#include "tst_windowpicturewatch.moc"
