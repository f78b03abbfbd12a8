#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDataFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void cleanup() { qunsetenv("CORVALEN_HOME"); }

    void chosenFolder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("expected"); // below the temporary folder
        QTest::newRow("--home DIR") << QStringList{"prog", "--home", "<tmp>/a/b"} << ""
                                    << "a/b";
        QTest::newRow("--home=DIR") << QStringList{"prog", "--home=<tmp>/c/"} << ""
                                    << "c";
        QTest::newRow("environment") << QStringList{"prog"} << "<tmp>/env"
                                     << "env";
        QTest::newRow("argument before environment")
            << QStringList{"prog", "--home", "<tmp>/arg"} << "<tmp>/env"
            << "arg";
    }
    void chosenFolder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, expected);
        arguments.replaceInStrings("<tmp>", m_dir.path());
        if (!environment.isEmpty())
            qputenv("CORVALEN_HOME", environment.replace("<tmp>", m_dir.path()).toUtf8());
        DataFolder::Problem problem;
        const QString folder = DataFolder::resolve("corvalen", arguments, problem);
        QCOMPARE(folder, m_dir.filePath(expected));
        QVERIFY(QDir(folder).exists());
    }

    void relativeFolderBecomesAbsolute()
    {
        const QString before = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        DataFolder::Problem problem;
        const QString folder = DataFolder::resolve("corvalen", {"prog", "--home", "rel"}, problem);
        QDir::setCurrent(before);
        QCOMPARE(folder, m_dir.filePath("rel"));
    }

    // One holder at a time; released, the folder is free again. (Other processes and a
    // killed holder: the program tests.)
    void lockHasOneHolder()
    {
        const QString folder = m_dir.filePath("locked");
        QVERIFY(QDir().mkpath(folder));
        {
            const DataFolder::Lock held = DataFolder::lock(folder, "corvalen");
            QCOMPARE(held.state, DataFolder::Lock::State::Held);
            QVERIFY(QFile::exists(folder + "/corvalen.lock"));
            const DataFolder::Lock second = DataFolder::lock(folder, "corvalen");
            QCOMPARE(second.state, DataFolder::Lock::State::InUse);
            QVERIFY(!second.file);
            QCOMPARE(DataFolder::lock(folder, "tarnbell").state, DataFolder::Lock::State::Held);
        }
        QVERIFY(!QFile::exists(folder + "/corvalen.lock"));
        QCOMPARE(DataFolder::lock(folder, "corvalen").state, DataFolder::Lock::State::Held);
        QCOMPARE(DataFolder::lock(m_dir.filePath("missing"), "corvalen").state,
                 DataFolder::Lock::State::Failed);
    }
};

QTEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
