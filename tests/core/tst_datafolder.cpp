#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
}

// The file's device and inode, and its type, as one text for a comparison.
QString identity(const QString &path)
{
    struct stat file = {};
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2 %3").arg(file.st_dev).arg(file.st_ino).arg(file.st_mode >> 12);
}

} // namespace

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

    // A dead copy's lock is taken out and a new one made, never written into: a second name of
    // its file (a hard link another user made to a file of theirs) keeps its bytes.
    void deadLockIsReplacedNotWritten()
    {
        const QString folder = m_dir.filePath("dead");
        QVERIFY(QDir().mkpath(folder));
        const QString lock = folder + "/corvalen.lock";
        const QString elsewhere = m_dir.filePath("elsewhere");
        {
            QFile file(elsewhere);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("someone's file\n") == 15);
        }
        QVERIFY(::link(QFile::encodeName(elsewhere).constData(),
                       QFile::encodeName(lock).constData()) == 0);
        const QString before = identity(elsewhere);
        const DataFolder::Lock held = DataFolder::lock(folder, "corvalen");
        QCOMPARE(held.state, DataFolder::Lock::State::Held);
        QVERIFY(identity(lock) != before);
        QCOMPARE(identity(elsewhere), before);
        QCOMPARE(fileBytes(elsewhere), QByteArray("someone's file\n"));
    }

    // What stands in the lock's place but a regular file is named, and never followed, waited
    // on or removed.
    void lockPlaceIsNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a FIFO") << "fifo"
                                << "not a regular file";
        QTest::newRow("a folder") << "folder"
                                  << "not a regular file";
        QTest::newRow("the user's own link") << "own link"
                                             << "not a regular file";
        QTest::newRow("another user's link") << "other's link"
                                             << "a link made by another user";
    }
    void lockPlaceIsNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString folder = m_dir.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        const QString lock = folder + "/corvalen.lock";
        const QString target = folder + "/target";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept\n") == 5);
        }
        const QByteArray path = QFile::encodeName(lock);
        if (kind == "fifo") {
            QVERIFY(::mkfifo(path.constData(), 0644) == 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(lock));
        } else {
            QVERIFY(::symlink("target", path.constData()) == 0);
            if (kind == "other's link") {
                if (::geteuid() != 0)
                    QSKIP("only root makes a link another user's");
                QVERIFY(::lchown(path.constData(), 65534, 65534) == 0);
            }
        }
        const QString before = identity(lock);
        const DataFolder::Lock refused = DataFolder::lock(folder, "corvalen");
        QCOMPARE(refused.state, DataFolder::Lock::State::Failed);
        QCOMPARE(refused.problem.file, lock);
        QCOMPARE(refused.problem.reason, reason);
        QCOMPARE(identity(lock), before);
        QCOMPARE(fileBytes(target), QByteArray("kept\n"));
    }

    // Only the running user's folder is used; a folder the start makes is its own.
    void othersFolderIsRefused()
    {
        // As root, a folder given to nobody; as another user, root's "/".
        QString folder = "/";
        uid_t owner = 0;
        if (::geteuid() == 0) {
            folder = m_dir.filePath("nobodys");
            owner = 65534;
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), owner, owner) == 0);
        }
        const passwd *user = ::getpwuid(owner);
        QVERIFY(user);
        const std::optional<DataFolder::Problem> refused = DataFolder::makeOwn(folder);
        QVERIFY(refused);
        QCOMPARE(refused->file, folder);
        QCOMPARE(refused->owner, QString::fromLocal8Bit(user->pw_name));
        const QString made = m_dir.filePath("made/inner");
        QVERIFY(!DataFolder::makeOwn(made));
        QCOMPARE(QFileInfo(made).ownerId(), ::geteuid());
    }
};

QTEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
