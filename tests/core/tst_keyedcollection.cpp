/*
 * Runs one KeyedCollection through adding, lookup, removal and clearing in a single sequence, so
 * each step starts from the items the earlier ones left.
 */
#include "keyedcollection.h"

#include <QTest>

class TestKeyedCollection : public QObject
{
    Q_OBJECT

private slots:
    void keysIgnoreLetterCaseAndKeepOrder()
    {
        KeyedCollection list;
        // The second argument is the key, which may differ from the text; without it the text
        // serves as the key.
        QVERIFY(list.add("First query", "First quer"));
        QVERIFY(list.add("10.0.0.1"));
        QVERIFY(list.add("Host.Example"));
        QVERIFY(!list.add("other text", "FIRST QUER")); // the key is taken
        QVERIFY(!list.add("host.example"));
        QCOMPARE(list.items(), QStringList({"First query", "10.0.0.1", "Host.Example"}));
        QCOMPARE(list.item("first quer"), "First query");
        QVERIFY(list.contains("HOST.EXAMPLE"));

        QVERIFY(list.remove("10.0.0.1"));
        QVERIFY(!list.remove("10.0.0.1"));
        QVERIFY(list.add("10.0.0.1"));
        // An item added again goes to the end, not to its old place.
        QCOMPARE(list.items(), QStringList({"First query", "Host.Example", "10.0.0.1"}));

        list.clear();
        QVERIFY(list.isEmpty());
        QVERIFY(!list.contains("Host.Example"));
        QCOMPARE(list.item("Host.Example"), QString());
    }
};

QTEST_MAIN(TestKeyedCollection)
#include "tst_keyedcollection.moc"
