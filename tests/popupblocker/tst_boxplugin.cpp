/*
 * Checks that a geo page scan calls the plug-in once for each matching detected entry and logs
 * only successful removals, and that the loader stays beside the executable. A counting fake
 * stands in for the plug-in, and its count runs on through both scans of the first test.
 */
#include "boxplugin.h"
#include "boxpluginloader.h"
#include "nowindows.h"
#include "popupengine.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

class FakePlugin : public BoxPlugin
{
public:
    bool Scan() override
    {
        ++scans;
        return removes;
    }
    int scans = 0;
    bool removes = true;
};

} // namespace

class TestBoxPlugin : public QObject
{
    Q_OBJECT

private slots:
    void scansForEveryYahooOrGeocitiesEntry()
    {
        QTemporaryDir dir;
        NoWindows windows;
        PopupEngine engine(windows, dir.path(), dir.filePath("swatwing.ini"));
        engine.MarkDetected(QStringLiteral("My YAHOO page"), 1);
        engine.MarkDetected(QStringLiteral("Weather"), 2);
        // Mixed case here and in YAHOO shows that letter case is ignored. Weather holds neither
        // word, so two of the three entries cause a scan.
        engine.MarkDetected(QStringLiteral("http://www.GeoCities.example/~me"), 3);

        engine.ScanGeoPages(); // no plug-in: nothing
        QCOMPARE(engine.log().count(), 0);

        FakePlugin plugin;
        engine.setBoxPlugin(&plugin);
        engine.ScanGeoPages();
        QCOMPARE(plugin.scans, 2);
        QCOMPARE(engine.log().count(), 1);
        const PopupLogRow &row = engine.log().at(0);
        QCOMPARE(row.title, QString());
        QCOMPARE(row.engine, QStringLiteral("GeoCities BOX Plugin"));
        QCOMPARE(row.count, QStringLiteral("2"));
        QCOMPARE(row.blackListEntry, QString());

        // Scans still run, 2 + 2 = 4, but a false result adds nothing to the logged count.
        plugin.removes = false;
        engine.ScanGeoPages();
        QCOMPARE(plugin.scans, 4);
        QCOMPARE(engine.log().at(0).count, QStringLiteral("2"));
    }

    void loadsOnlyFromBesideTheExecutable()
    {
        QVERIFY(BoxPluginLoader::pluginPath().startsWith(QCoreApplication::applicationDirPath() +
                                                         QLatin1Char('/')));
        QCOMPARE(BoxPluginLoader::load(), nullptr); // none ships
    }
};

QTEST_GUILESS_MAIN(TestBoxPlugin)
#include "tst_boxplugin.moc"
