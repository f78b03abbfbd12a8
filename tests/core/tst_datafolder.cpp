#include "datafolder.h"
#include "inifile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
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
        const QString folder = DataFolder::resolve("corvalen", arguments);
        QCOMPARE(folder, m_dir.filePath(expected));
        QVERIFY(QDir(folder).exists());
    }

    void relativeFolderBecomesAbsolute()
    {
        const QString before = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        const QString folder = DataFolder::resolve("corvalen", {"prog", "--home", "rel"});
        QDir::setCurrent(before);
        QCOMPARE(folder, m_dir.filePath("rel"));
    }

#ifdef CORVALEN_BIN
    // The program makes its settings file in the data folder and keeps its identifier.
    void programWritesItsSettings()
    {
        const QString home = m_dir.filePath("home");
        QString firstId;
        for (int run = 0; run < 2; ++run) {
            QProcess corvalen;
            corvalen.start(CORVALEN_BIN, {"--home", home});
            QVERIFY(corvalen.waitForFinished(30000));
            QCOMPARE(corvalen.exitStatus(), QProcess::NormalExit);
            QCOMPARE(corvalen.exitCode(), 0);
            const QString said = QString::fromUtf8(corvalen.readAllStandardOutput());
            QVERIFY2(said.contains(home + "/corvalen.ini"), qPrintable(said));
            const QString id = readIniValue(home + "/corvalen.ini", "Network", "ClientID", "");
            QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(id).hasMatch());
            if (run == 0)
                firstId = id;
            else
                QCOMPARE(id, firstId);
        }
    }
#endif
};

QTEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
