// The upload-log tools on a real program folder: the dated copy of the log, the analyser's
// start with its refusals, and the report it opens.
#include "prompt.h"
#include "uploadlogtools.h"
#include "urlopener.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Missing parent folders are made first, so a test can name a path such as logs/uploads.txt in an
// empty home. The mode is set explicitly after the write, so the umask has no say in it. False
// means that the open, a full write or the change of mode failed.
bool writeFile(const QString &path, const QByteArray &bytes,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.setPermissions(permissions);
}

// A file that can't be opened reads as empty, the same as an empty one, so a comparison with
// non-empty content also proves that the file is there.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Group members may read and run the script but not write it. The refusal rows start from this
// mode and add one write bit.
const QFile::Permissions OwnerScript =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;

// Records its arguments and working folder, then says it is done.
const QByteArray StubAnalyser = "#!/bin/sh\n"
                                "printf '%s\\n' \"$*\" > started.tmp\n"
                                "pwd >> started.tmp\n"
                                "mv started.tmp started.txt\n";

} // namespace

// The asker, the clock and the URL handler are set through static calls and outlive a single test,
// so init() and cleanup() put the asker and clock in order around each one.
class tst_LogTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rotatedNames_data();
    void rotatedNames();
    void resetKeepsEveryLog();
    void analyserStartsWithoutAShell();
    void analyserRefusals_data();
    void analyserRefusals();
    void viewOpensTheReport();

private:
    // The prompt texts of the current test in the order they were asked; an empty list means the
    // user was told nothing.
    QStringList m_told;
};

void tst_LogTools::init()
{
    m_told.clear();
    // Answers Ok at once, inside the call, so the tools go on without a window or an event loop.
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_told << question.text;
        reply(Prompt::Answer::Ok);
    });
}

void tst_LogTools::cleanup()
{
    // The asker captures this object, and the clock of resetKeepsEveryLog() a local variable by
    // reference. Both are replaced here, which also runs after a failed test, so that neither is
    // called once what it refers to is gone.
    Prompt::setAsker({});
    UploadLogTools::setClock({});
}

void tst_LogTools::rotatedNames_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("name");
    // The parts run month, day, year, hour, minute, second: 3 January 2002, 09:05:07 gives
    // 1_3_2002_9_5_7.
    QTest::newRow("no leading zeros")
        << QDateTime(QDate(2002, 1, 3), QTime(9, 5, 7)) << "uploads1_3_2002_9_5_7.txt";
    // Day 26 can't be taken for a month, which pins the order, and 18 shows the 24-hour clock.
    QTest::newRow("two digits each")
        << QDateTime(QDate(2001, 9, 26), QTime(18, 5, 7)) << "uploads9_26_2001_18_5_7.txt";
    // Midnight is hour 0, not 12, and zero parts are still written.
    QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0))
                              << "uploads12_31_2026_0_0_0.txt";
}

void tst_LogTools::rotatedNames()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, name);
    QCOMPARE(UploadLogTools::rotatedName(when), name);
}

void tst_LogTools::resetKeepsEveryLog()
{
    QTemporaryDir home;
    const QDir logs(home.filePath(QStringLiteral("logs")));
    QDateTime now(QDate(2002, 1, 3), QTime(9, 5, 7));
    // The clock reads the local by reference, so assigning to now moves the time that the next
    // reset sees.
    UploadLogTools::setClock([&] { return now; });

    // No log: nothing happens.
    QVERIFY(!UploadLogTools::resetLog(home.path()));
    // A reset without a log must not create the folder either.
    QVERIFY(!logs.exists());

    QVERIFY(writeFile(logs.filePath("uploads.txt"), "first\r\n"));
    QVERIFY(UploadLogTools::resetLog(home.path()));
    QCOMPARE(readFile(logs.filePath("uploads1_3_2002_9_5_7.txt")), QByteArray("first\r\n"));
    QVERIFY(!QFile::exists(logs.filePath("uploads.txt")));

    // A copy of that name exists already: the rename fails and the log stays.
    QVERIFY(writeFile(logs.filePath("uploads.txt"), "second\r\n"));
    // The clock hasn't moved, so this reset aims at the same dated name as the first; the older
    // copy must not be overwritten.
    QVERIFY(!UploadLogTools::resetLog(home.path()));
    QCOMPARE(readFile(logs.filePath("uploads.txt")), QByteArray("second\r\n"));

    // One minute on, 9:05:07 becomes 9:06:07, and the name is free again.
    now = now.addSecs(60);
    QVERIFY(UploadLogTools::resetLog(home.path()));
    QCOMPARE(readFile(logs.filePath("uploads1_3_2002_9_6_7.txt")), QByteArray("second\r\n"));
    // Just the two dated copies are left: uploads.txt was moved, not copied.
    QCOMPARE(logs.entryList(QDir::Files).size(), 2);
    // The failed resets were reported by the return value alone, without a prompt.
    QVERIFY(m_told.isEmpty());

    // The folder is another user's link, to a folder where the user keeps a log of that name.
    if (::geteuid() != 0)
        return;
    // Giving a link to another owner needs root, so for other users the test ends before this part
    // and passes.
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath(QStringLiteral("uploads.txt")), "the user's\r\n"));
    QVERIFY(QDir(logs).removeRecursively() && QFile::link(outside.path(), logs.path()));
    // lchown changes the owner of the link itself; chown would follow it and change the outside
    // folder.
    QCOMPARE(::lchown(QFile::encodeName(logs.path()).constData(), 65534, 65534), 0);
    QVERIFY(!UploadLogTools::resetLog(home.path()));
    // The file behind the link was neither renamed nor given a dated copy beside it.
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{"uploads.txt"});
}

void tst_LogTools::analyserStartsWithoutAShell()
{
    // A folder name a shell would take apart.
    QTemporaryDir top;
    // The blank would split the name, the semicolon end the command and $(x) run another one, if
    // the path went through a shell unquoted.
    const QString home = top.filePath(QStringLiteral("my stats; $(x)"));
    QVERIFY(writeFile(home + "/CorvalenStats.bat", StubAnalyser, OwnerScript));
    // True says that the analyser was started, not that it has finished, hence the wait below.
    QVERIFY(UploadLogTools::analyze(home));
    const QString started = home + QStringLiteral("/started.txt");
    QDeadlineTimer deadline(30000);
    // The stub writes started.tmp and renames it at the end, so once started.txt exists it holds
    // both lines and can't be read half written.
    while (!QFile::exists(started) && !deadline.hasExpired())
        QTest::qWait(20);
    // The first line is the argument list, a single 0, and the second the working folder, which
    // must be the program folder and not that of the test.
    QCOMPARE(readFile(started), "0\n" + home.toUtf8() + '\n');
    QVERIFY(m_told.isEmpty());
}

void tst_LogTools::analyserRefusals_data()
{
    // Permissions travel as the decimal text of their integer value, which analyserRefusals()
    // turns back with fromInt().
    QTest::addColumn<QString>("setup"); // "missing", "folder" or permissions
    QTest::addColumn<QString>("told");
    const QFile::Permissions script = OwnerScript;
    QTest::newRow("missing") << "missing"
                             << "CorvalenStats.bat was not found in the program folder.";
    QTest::newRow("a folder") << "folder"
                              << "CorvalenStats.bat is not a regular file, so it was not started.";
    // One extra write bit is enough for a refusal, even though the owner's and group's other
    // rights are those of a script that starts.
    QTest::newRow("group-writable")
        << QString::number((script | QFile::WriteGroup).toInt())
        << "CorvalenStats.bat can be changed by other users, so it was not started.";
    QTest::newRow("writable by others")
        << QString::number((script | QFile::WriteOther).toInt())
        << "CorvalenStats.bat can be changed by other users, so it was not started.";
    QTest::newRow("not executable")
        << QString::number((QFile::ReadOwner | QFile::WriteOwner).toInt())
        << "CorvalenStats.bat is not executable, so it was not started.";
}

void tst_LogTools::analyserRefusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, told);
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("CorvalenStats.bat"));
    // The missing row creates nothing, the folder row puts a folder in the script's place, and the
    // other rows write the stub with the row's mode.
    if (setup == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (setup != QLatin1String("missing"))
        QVERIFY(writeFile(path, StubAnalyser, QFile::Permissions::fromInt(setup.toInt())));
    QVERIFY(!UploadLogTools::analyze(home.path()));
    // One prompt with exactly this text: a second one, or none, fails as well.
    QCOMPARE(m_told, QStringList{told});
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("started.txt"))));
    // A stub stopped before its mv would leave only the temporary file, so that one is looked for
    // too.
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("started.tmp"))));
}

void tst_LogTools::viewOpensTheReport()
{
    QList<QUrl> opened;
    UrlOpener::setHandler([&](const QUrl &url) {
        opened << url;
        return true;
    });
    UploadLogTools::viewAnalysis(QStringLiteral("/home/u/Corvalen #1"));
    // The handler captures the local list by reference and cleanup() doesn't remove it, so it has
    // to go before this function returns.
    UrlOpener::setHandler({});
    // The # belongs to the folder name. fromLocalFile() keeps it in the path, whereas a URL parsed
    // from plain text would take the rest as a fragment.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(
                         QStringLiteral("/home/u/Corvalen #1/stats/index.html"))});
}

QTEST_GUILESS_MAIN(tst_LogTools)
#include "tst_logtools.moc"
