/*
 * Runs the data folder code against real files: which folder is chosen, who may hold the lock in
 * it, and whether a folder of another user is turned down. The tests share one temporary folder
 * that lasts for the whole run, so each works below names of its own and none depends on what an
 * earlier one left. Where ownership matters, some rows need root, and the checks compare file
 * identity and content from before and after the call to show what was replaced and what was left
 * alone.
 */
#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    // An unreadable file gives "?" instead of empty bytes, so a comparison with the expected
    // content fails and can't be mistaken for an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
}

// The file's device and inode, and its type, as one text for a comparison.
QString identity(const QString &path)
{
    // lstat() describes a symbolic link itself. With stat() a link and its target would give the
    // same text, and a link swapped for a file could go unnoticed.
    struct stat file = {};
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0)
        return QStringLiteral("missing");
    // The shift drops the twelve permission bits and leaves the file type: 0100644 and 0100600
    // both give 8, a FIFO gives 1. A mere change of permissions therefore doesn't change the
    // identity.
    return QStringLiteral("%1:%2 %3").arg(file.st_dev).arg(file.st_ino).arg(file.st_mode >> 12);
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs after each data row too, so the variable set for the "environment" row can't decide the
    // folder of the next one.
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
        // Changes the list in place, also inside an argument: "--home=<tmp>/c/" keeps its option
        // part and gets the real path behind it.
        arguments.replaceInStrings("<tmp>", m_dir.path());
        // A row with no environment text leaves the variable unset, which is not the same as
        // setting it to an empty value.
        if (!environment.isEmpty())
            qputenv("CORVALEN_HOME", environment.replace("<tmp>", m_dir.path()).toUtf8());
        DataFolder::Problem problem;
        const QString folder = DataFolder::resolve("corvalen", arguments, problem);
        // The comparison is of plain text, so the slash at the end of "<tmp>/c/" must be gone from
        // the result.
        QCOMPARE(folder, m_dir.filePath(expected));
        // Nothing in the test makes the folder, so resolve() has to, including the missing parent
        // in "a/b".
        QVERIFY(QDir(folder).exists());
    }

    void relativeFolderBecomesAbsolute()
    {
        const QString before = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        DataFolder::Problem problem;
        const QString folder = DataFolder::resolve("corvalen", {"prog", "--home", "rel"}, problem);
        // Restored before the check, because a failing QCOMPARE returns at once and would leave
        // later tests in the wrong working folder.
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
            // The returned object is the hold on the lock. It has to stay alive for the checks in
            // this block, and its end at the closing brace is the release tested below.
            const DataFolder::Lock held = DataFolder::lock(folder, "corvalen");
            QCOMPARE(held.state, DataFolder::Lock::State::Held);
            QVERIFY(QFile::exists(folder + "/corvalen.lock"));
            const DataFolder::Lock second = DataFolder::lock(folder, "corvalen");
            QCOMPARE(second.state, DataFolder::Lock::State::InUse);
            // A refused attempt carries no file object, so its end can't release the first
            // holder's lock.
            QVERIFY(!second.file);
            // Locks are told apart by the program name: another name in the same folder is free
            // while "corvalen" is held.
            QCOMPARE(DataFolder::lock(folder, "tarnbell").state, DataFolder::Lock::State::Held);
        }
        // Release also removes the file, so a leftover lock file points to a holder that didn't
        // end normally.
        QVERIFY(!QFile::exists(folder + "/corvalen.lock"));
        QCOMPARE(DataFolder::lock(folder, "corvalen").state, DataFolder::Lock::State::Held);
        // A folder that doesn't exist counts as a failure, not as a lock in use by somebody.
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
            // The file object ends with this block, which writes its buffer to disk before the
            // second name is made. The text is 15 bytes long.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("someone's file\n") == 15);
        }
        QVERIFY(::link(QFile::encodeName(elsewhere).constData(),
                       QFile::encodeName(lock).constData()) == 0);
        const QString before = identity(elsewhere);
        const DataFolder::Lock held = DataFolder::lock(folder, "corvalen");
        QCOMPARE(held.state, DataFolder::Lock::State::Held);
        // The inode of the old file can't be given out again while "elsewhere" still names it, so
        // a different identity proves that a new file was made.
        QVERIFY(identity(lock) != before);
        QCOMPARE(identity(elsewhere), before);
        QCOMPARE(fileBytes(elsewhere), QByteArray("someone's file\n"));
    }

    // What the user put in the lock's place but a regular file is named, and never followed,
    // waited on or removed. What another user put there is no lock of the user's: it is replaced
    // by the user's own lock, and named with its owner; a folder of theirs with files in it stays
    // beside, under the name the line gives.
    void lockPlaceIsNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("others");
        QTest::addColumn<QString>("reason"); // empty: replaced
        QTest::newRow("a FIFO") << "fifo" << false << "not a regular file";
        QTest::newRow("a folder") << "folder" << false << "not a regular file";
        QTest::newRow("the user's own link") << "link" << false << "not a regular file";
        QTest::newRow("another user's link") << "link" << true << "";
        QTest::newRow("another user's folder with a file in it") << "folder" << true << "";
    }
    void lockPlaceIsNamed()
    {
        QFETCH(QString, kind);
        QFETCH(bool, others);
        QFETCH(QString, reason);
        // Only the rows that change an owner are skipped for ordinary users; the others still run.
        if (others && ::geteuid() != 0)
            QSKIP("only root makes a name another user's");
        // The row's name becomes the folder's name, so no row finds the lock of another.
        const QString folder = m_dir.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        const QString lock = folder + "/corvalen.lock";
        // The link rows point here. Its content shows at the end whether something was written
        // through the link.
        const QString target = folder + "/target";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept\n") == 5);
        }
        const QByteArray path = QFile::encodeName(lock);
        if (kind == "fifo") {
            // Opening a FIFO for reading normally blocks until a writer comes, so code that simply
            // opened the lock's place would hang here.
            QVERIFY(::mkfifo(path.constData(), 0644) == 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(lock));
            // A folder with a file in it can't be removed by a plain rmdir(), which forces the
            // case where it's moved aside.
            if (others)
                QVERIFY(QFile::copy(target, lock + "/theirs"));
        } else {
            // The link's text is relative and is resolved from the link's own folder, so it leads
            // to the target file made above.
            QVERIFY(::symlink("target", path.constData()) == 0);
        }
        // lchown() changes the link itself; chown() would follow it and give away the target
        // instead.
        if (others)
            QVERIFY(::lchown(path.constData(), 65534, 65534) == 0);
        const QString before = identity(lock);
        if (!others) {
            const DataFolder::Lock refused = DataFolder::lock(folder, "corvalen");
            QCOMPARE(refused.state, DataFolder::Lock::State::Failed);
            QCOMPARE(refused.problem.file, lock);
            QCOMPARE(refused.problem.reason, reason);
            // The same device, inode and type mean the refusal left the user's object in place.
            QCOMPARE(identity(lock), before);
            QCOMPARE(fileBytes(target), QByteArray("kept\n"));
            return;
        }
        const QString owner = QString::fromLocal8Bit(::getpwuid(65534)->pw_name);
        // Must be set up before lock() is called. It also makes the warning compulsory, since Qt
        // Test records a failure if no matching message comes. The path is escaped because its
        // dots would otherwise match any character.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QRegularExpression::escape(lock) + " was a " +
                                                kind + " of user " + owner +
                                                ", not your lock file: replaced by your own.*"));
        const DataFolder::Lock held = DataFolder::lock(folder, "corvalen");
        QCOMPARE(held.state, DataFolder::Lock::State::Held);
        struct stat made = {};
        QVERIFY(::lstat(path.constData(), &made) == 0);
        // Together with lstat() this shows that the link or folder is gone from the lock's place,
        // not that a link leads to a regular file.
        QVERIFY(S_ISREG(made.st_mode));
        QCOMPARE(made.st_uid, ::geteuid());
        // The mask keeps the set-id and sticky bits along with the permissions, so the lock must
        // be readable and writable by its owner and carry nothing more.
        QCOMPARE(made.st_mode & 07777, mode_t(0600));
        QCOMPARE(fileBytes(target), QByteArray("kept\n"));
        if (kind == "folder") {
            // The name begins with a dot, and entryList() leaves such entries out unless Hidden is
            // given.
            const QStringList aside =
                QDir(folder).entryList({".corvalen.lock.saving-*"}, QDir::Dirs | QDir::Hidden);
            QCOMPARE(aside.size(), 1);
            QCOMPARE(fileBytes(folder + u'/' + aside.first() + "/theirs"), QByteArray("kept\n"));
        }
    }

    // Only the running user's folder is used; a folder the start makes is its own.
    void othersFolderIsRefused()
    {
        // As root, a folder given to nobody; as another user, root's "/".
        QString folder = "/";
        // Without root the test can't change an owner, so it uses a folder that already belongs to
        // someone else.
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
        // makeOwn() returns a problem when it refuses and an empty optional when the folder can be
        // used.
        QVERIFY(refused);
        QCOMPARE(refused->file, folder);
        QCOMPARE(refused->owner, QString::fromLocal8Bit(user->pw_name));
        // Neither level exists yet, so makeOwn() has to make the parent as well.
        const QString made = m_dir.filePath("made/inner");
        QVERIFY(!DataFolder::makeOwn(made));
        QCOMPARE(QFileInfo(made).ownerId(), ::geteuid());
    }
};

QTEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
