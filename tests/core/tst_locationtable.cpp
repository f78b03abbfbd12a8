/*
 * Checks the two directions modMain offers: from a host name to a location ID, and from an ID to
 * its name. The rows pin down chosen hosts and the edges of the ID range, and a last loop goes
 * through the whole range from 7100 to 7381.
 */
#include "modmain.h"

#include <QSet>
#include <QTest>

class TestLocationTable : public QObject
{
    Q_OBJECT

private slots:
    void lookups_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint32>("id");
        // Letter case does not count, and the last label decides unless the provider's name is
        // known: host.ac.uk gives 7143 as host.gb does, while host.ac gives 7201; a.comcast.net
        // gives 7172, but a.nobody-knows.net gives 7175. A name without a dot or with an unlisted
        // ending gives 7195, and an empty one -1.
        const QList<std::pair<const char *, qint32>> rows = {
            {"", -1},
            {"localhost", 7195},
            {"com", 7195},
            {"10.1.2.3", 7195},
            {"pc1.Provider.DE", 7114},
            {"x.y.de", 7114},
            {"host.ac.uk", 7143},
            {"host.gb", 7143},
            {"host.um", 7144},
            {"host.us", 7144},
            {"host.zr", 7232},
            {"host.cd", 7232},
            {"host.ac", 7201},
            {"host.su", 7347},
            {"host.uy", 7381},
            {"dial-1.aol.com", 7145},
            {"AOL.com", 7145},
            {"a.b.nobody-knows.com", 7174},
            {"a.comcast.net", 7172},
            {"a.comcast.com", 7172},
            {"a.mindspring.net", 7147},
            {"a.pacific.net", 7135},
            {"a.nobody-knows.net", 7175},
            {"cs.mit.edu", 7176},
            {"x.int", 7177},
            {"x.org", 7178},
            {"x.mil", 7179},
            {"x.gov", 7180},
            {"x.biz", 7195},
            {"x.zz", 7195},
        };
        for (const auto &[host, id] : rows)
            QTest::addRow("%s", host) << host << id;
    }
    void lookups()
    {
        QFETCH(QString, host);
        QFETCH(qint32, id);
        QCOMPARE(modMain::GetLocationID(host), id);
    }

    void names_data()
    {
        QTest::addColumn<qint32>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 7100 << "Argentina";
        QTest::newRow("Germany") << 7114 << "Germany";
        QTest::newRow("commercial") << 7174 << "Commercial";
        QTest::newRow("unknown") << 7195 << "Unknown";
        QTest::newRow("Gabon") << 7252 << "Gabon";
        QTest::newRow("last") << 7381 << "Uruguay";
        // IDs just outside the range, and the -1 that an empty host gives, have an empty name.
        QTest::newRow("below") << 7099 << "";
        QTest::newRow("above") << 7382 << "";
        QTest::newRow("none") << -1 << "";
    }
    void names()
    {
        QFETCH(qint32, id);
        QFETCH(QString, name);
        QCOMPARE(modMain::LocationName(id), name);
    }

    // Every ID from the first to the last has a text of its own.
    void everyIdHasAText()
    {
        QSet<QString> seen;
        // Both ends count, so 282 IDs are checked; the set catches a text used twice.
        for (qint32 id = 7100; id <= 7381; ++id) {
            const QString name = modMain::LocationName(id);
            QVERIFY2(!name.isEmpty(), qPrintable(QString::number(id)));
            QVERIFY2(!seen.contains(name), qPrintable(name));
            seen.insert(name);
        }
    }
};

QTEST_MAIN(TestLocationTable)
#include "tst_locationtable.moc"
