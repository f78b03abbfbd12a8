/*
 * Opens real X11 windows through a helper process, lets PopupEngine::ScanBrowserWindows look at
 * them through XcbWindowSystem, and checks which entries it detects. Most of the cases are rows of
 * one table that pairs window descriptions with the texts and windows expected in the engine's
 * list. The display, the helper and the window connection are shared by all rows, so a row must
 * leave no window open for the next one to find. A second test follows how the entries of vanished
 * windows leave the list, one scan after another.
 */
#include "popupengine.h"
#include "testdisplay.h"
#include "testwindowsprocess.h"
#include "xcbwindowsystem.h"

#include <QTemporaryDir>
#include <QTest>

class TestScanner : public QObject
{
    Q_OBJECT

    TestDisplay m_display;
    // A pointer lets the helper be created after the display has started and destroyed before the
    // display stops.
    std::unique_ptr<TestWindowsProcess> m_helper;
    std::unique_ptr<XcbWindowSystem> m_windows;
    QTemporaryDir m_dir;
    // Holds prefixed ids of top-level windows only. Children need no entry, because destroying an
    // X window destroys its subwindows too.
    QStringList m_openIds;

    // Waits until the window manager lists the window, so a scan can see it.
    bool listed(quint32 handle)
    {
        // Polls while events are processed and gives up after 20 seconds. A client list without a
        // value counts as not listed yet, so it costs another poll and not a crash.
        return QTest::qWaitFor(
            [&] {
                const auto clients = m_windows->clientList();
                return clients && clients->contains(handle);
            },
            20000);
    }

private slots:
    void initTestCase()
    {
        // The display comes first because the helper and the connection below are both its
        // clients. If a check fails here, QTest skips the test functions.
        QVERIFY2(m_display.start(), qPrintable(m_display.errorString()));
        m_helper = std::make_unique<TestWindowsProcess>();
        QVERIFY(m_helper->start());
        m_windows = std::make_unique<XcbWindowSystem>();
        QVERIFY(m_windows->isConnected());
    }
    // Windows a failed row left behind would show up in the next rows.
    void cleanup()
    {
        // Waiting for the "closed" line makes sure the window is really gone. Sending the command
        // alone would let the next row's scan race with it.
        for (const QString &id : std::as_const(m_openIds)) {
            m_helper->destroy(id);
            QVERIFY(m_helper->waitFor(QStringLiteral("closed ") + id));
        }
        m_openIds.clear();
    }
    void cleanupTestCase()
    {
        // Both clients let go of the display before it stops, the reverse of the start order.
        m_windows.reset();
        m_helper.reset();
        m_display.stop();
    }

    // A window is written "id|class|title" and a child "parent>id|class|text"; a parent has to
    // stand before its children. An expected entry is "text@id", where the id names the window the
    // entry belongs to, and the order is that of the engine's list.
    void classTable_data()
    {
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QStringList>("expected");
        const QString url = QStringLiteral("http://pop.example/ad");
        // For this class a title without " - " gives nothing at all, not even the address in the
        // Edit child.
        QTest::newRow("browser frame without dash")
            << QStringList{"a|IEFrame|Weather", "a>e|Edit|" + url} << QStringList{};
        // Here the missing dash loses only the title; the address is still detected.
        QTest::newRow("netscape frame without dash")
            << QStringList{"a|FNETCRAP4|Weather", "a>e|Edit|" + url} << QStringList{url + "@a"};
        QTest::newRow("first dash cuts")
            << QStringList{"a|IEFrame|News - Sport - Browser", "a>e|Edit|" + url}
            << QStringList{"News@a", url + "@a"};
        QTest::newRow("mozilla and about:blank")
            << QStringList{"a|MozillaWindowClass|Moz - X", "a>e|Edit|about:blank"}
            << QStringList{"Moz@a"};
        QTest::newRow("explorer folder")
            << QStringList{"a|CabinetWClass|Folder - X", "a>f|Static|x", "a>e|Edit|" + url}
            << QStringList{"Folder@a", url + "@a"};
        // The address sits in a ComboBox, but the Edit child is the one that counts for this
        // class. Its text is no address, so only the title is left.
        QTest::newRow("address of the named class only")
            << QStringList{"a|IEFrame|Ad - X", "a>c|ComboBox|" + url, "a>e|Edit|no address"}
            << QStringList{"Ad@a"};
        // This row and the next share one class name. The text after the dash decides whether the
        // window counts.
        QTest::newRow("afx window of netscape")
            << QStringList{"a|Afx:400000:b:1234|Page - Netscape", "a>e|Edit|" + url}
            << QStringList{"Page@a", url + "@a"};
        QTest::newRow("afx window of another program")
            << QStringList{"a|Afx:400000:b:1234|Page - Browser", "a>e|Edit|" + url}
            << QStringList{};
        // The entries belong to the page window p and not to the frame a. The first character of
        // the page's title is dropped, so "xNews" gives "News", while "x.." gives neither a title
        // nor its address.
        QTest::newRow("opera page windows")
            << QStringList{"a|Opera Main Window|Opera", "a>p|BrowserWindowMDI|xNews",
                           "p>c|ComboBox|" + url, "a>q|BrowserWindowMDI|x..",
                           "q>d|ComboBox|http://skipped.example/"}
            << QStringList{"News@p", url + "@p"};
        QTest::newRow("bld opera page windows")
            << QStringList{"a|BLDOPERA|Opera", "a>p|BLD_ObjWin|Page", "p>e|Edit|" + url,
                           "a>q|BLD_ObjWin|..."}
            << QStringList{"Page@p", url + "@p"};
        // The title is kept whole here, dash included.
        QTest::newRow("neoplanet-like window")
            << QStringList{"a|OUIWINDOW|Whole - Title", "a>c|ComboBox|" + url}
            << QStringList{"Whole - Title@a", url + "@a"};
        QTest::newRow("msn window") << QStringList{"a|MSN6 Window|Msn - Page", "a>e|Edit|" + url}
                                    << QStringList{"Msn - Page@a"};
        // The first Static child is empty and is passed over; the text of the second one follows
        // "Dialog: ".
        QTest::newRow("script alert")
            << QStringList{"a|#32770|Microsoft Internet Explorer", "a>s|Static|", "a>t|Static|Done"}
            << QStringList{"Dialog: Done@a"};
        QTest::newRow("script dialog without text")
            << QStringList{"a|#32770|Home Page"} << QStringList{"Dialog: @a"};
        QTest::newRow("neoplanet dialog")
            << QStringList{"a|#32770|Site - Portal - NeoPlanet", "a>c|ComboBox|" + url}
            << QStringList{"Site@a", url + "@a"};
        // The child's class makes this dialog count, and its own title is used as the text. "Save
        // As" in the next row has no such child and is left out.
        QTest::newRow("html dialog")
            << QStringList{"a|#32770|Some Dialog", "a>h|Internet Explorer_Server|"}
            << QStringList{"Dialog: Some Dialog@a"};
        QTest::newRow("other dialog") << QStringList{"a|#32770|Save As"} << QStringList{};
        QTest::newRow("trident dialogs")
            << QStringList{"a|Internet Explorer_TridentDlgFrame|Find",
                           "b|Internet Explorer_TridentDlgFrame|Options"}
            << QStringList{"Dialog: Options@b"};
        QTest::newRow("linux browsers")
            << QStringList{"a|firefox|Fox - Mozilla Firefox",
                           "a>u|Edit|" + url,
                           "b|Firefox|Fox2 - Mozilla Firefox",
                           "c|firefox-esr|Esr - Mozilla Firefox",
                           "d|Chromium|Chrom \u2014 Chromium",
                           "e|Google-chrome|Dash - first \u2014 Google Chrome",
                           "f|Epiphany|Epi - Web",
                           "g|konqueror|Konq \u2014 Konqueror",
                           "h|Falkon|Falk - Falkon",
                           "i|Chromium|No separator"}
            << QStringList{"Fox@a",  "Fox2@b", "Esr@c",  "Chrom@d",
                           "Dash@e", "Epi@f",  "Konq@g", "Falk@h"};
        QTest::newRow("class compared exactly")
            << QStringList{"a|ieframe|News - X", "b|chromium|News - X"} << QStringList{};
        QTest::newRow("letter case makes two entries")
            << QStringList{"a|IEFrame|News - A", "b|IEFrame|news - B"}
            << QStringList{"News@a", "news@b"};
        // Text alone does not identify an entry: the same title in two windows has to give two.
        QTest::newRow("same text in two windows makes two entries")
            << QStringList{"a|IEFrame|Same - A", "b|MSN6 Window|Same"}
            << QStringList{"Same@a", "Same@b"};
    }
    void classTable()
    {
        QFETCH(QStringList, windows);
        QFETCH(QStringList, expected);

        // Gives every row its own ids, so window "a" is "r1a" in the first row and "r2a" in the
        // second. A line the helper wrote about an earlier row can then not be taken for this one.
        static int round = 0;
        const QString prefix = QStringLiteral("r%1").arg(++round);
        QHash<QString, quint32> handles;
        for (const QString &description : windows) {
            const QStringList f = description.split(QLatin1Char('|'));
            const QString name = f[0];
            if (name.contains(QLatin1Char('>'))) {
                // "a>e" in the first round makes child "r1e" of window "r1a". The handles are
                // stored under the bare "e", the form the expected entries use.
                const QString parent = prefix + name.section(QLatin1Char('>'), 0, 0);
                const QString id = name.section(QLatin1Char('>'), 1);
                handles[id] = m_helper->child(parent, prefix + id, f[1], f[2]);
                QVERIFY(handles[id]);
            } else {
                handles[name] = m_helper->open(prefix + name, f[1], f[2]);
                QVERIFY2(handles[name], qPrintable(m_helper->lines().join(QLatin1Char('\n'))));
                m_openIds.append(prefix + name);
                QVERIFY(listed(handles[name]));
            }
        }

        // A new engine for each row starts with an empty list, and calling the scan directly gives
        // exactly one pass.
        PopupEngine engine(*m_windows, m_dir.path(), m_dir.filePath("swatwing.ini"));
        engine.ScanBrowserWindows();
        QStringList found;
        for (const DetectedEntry &entry : engine.detected().entries()) {
            QCOMPARE(entry.tag, entry.window);
            // A handle the row did not open turns into "?" and fails the comparison below.
            found.append(entry.text + QLatin1Char('@') + handles.key(entry.tag, "?"));
        }
        QCOMPARE(found, expected);
        // The tray's info is expected exactly when the scan found nothing.
        QCOMPARE(engine.tray().infoVisible(), expected.isEmpty());
    }

    // Removes three windows together and then counts the entries after each scan: 2, 1, 0.
    void staleEntriesLeaveOnePerPass()
    {
        QStringList ids{"s1", "s2", "s3"};
        for (const QString &id : ids) {
            const quint32 handle = m_helper->open(id, "IEFrame", id + " - Browser");
            QVERIFY(handle);
            QVERIFY(listed(handle));
        }
        PopupEngine engine(*m_windows, m_dir.path(), m_dir.filePath("swatwing.ini"));
        engine.ScanBrowserWindows();
        QCOMPARE(engine.detected().count(), 3);
        QVERIFY(!engine.tray().infoVisible());
        for (const QString &id : ids) {
            m_helper->destroy(id);
            QVERIFY(m_helper->waitFor("closed " + id));
        }
        // The window manager's list may lag behind the helper's "closed" lines, and a scan that
        // still saw a window there would keep its entry.
        QVERIFY(QTest::qWaitFor([&] { return m_windows->clientList()->isEmpty(); }, 20000));
        for (int left = 2; left >= 0; --left) {
            // Cleared before every scan, so the value read afterwards comes from this scan alone.
            // A scan that drops an entry sets it; the last one, with nothing left to drop, must
            // not.
            engine.CheckPending = false;
            engine.ScanBrowserWindows();
            QCOMPARE(engine.detected().count(), left);
            QVERIFY(engine.CheckPending);
            QCOMPARE(engine.tray().infoVisible(), left == 0);
        }
        engine.CheckPending = false;
        engine.ScanBrowserWindows();
        QVERIFY(!engine.CheckPending);
    }
};

// A QCoreApplication is enough, since the windows belong to the helper process and not to the
// test.
QTEST_GUILESS_MAIN(TestScanner)
#include "tst_scanner.moc"
