/*
 * These tests run SecretsFile on real files in a temporary folder and judge it by what ends up on
 * the disk: the bytes, the permissions and the kind of entry at the name. The first test writes a
 * secret through one object and reads it back through another. The second starts from a file with
 * wide permissions, and the third from a symbolic link that must be refused. Each test makes its
 * own folder, so they share no state and can run in any order.
 */
#include "secretsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt reports the rights of the owner and those of the current user as separate bits, and a file
// made by this process gets both. The comparisons below are exact, so both pairs must be named
// here.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser;

} // namespace

class TestSecretsFile : public QObject
{
    Q_OBJECT

private slots:
    void madeOwnerOnlyAndReadBack_data()
    {
        QTest::addColumn<QString>("secret");
        // The rows hold texts that a line-based format easily spoils: outer blanks, quotes, an
        // equals sign, letters beyond ASCII and nothing at all.
        QTest::newRow("plain") << QStringLiteral("abc");
        QTest::newRow("blanks at the ends") << QStringLiteral("  pass word ");
        QTest::newRow("quotes and equals") << QStringLiteral("\"a=b\"");
        QTest::newRow("non-ASCII") << QStringLiteral("pässwörd€");
        QTest::newRow("empty") << QString();
    }
    void madeOwnerOnlyAndReadBack()
    {
        QFETCH(QString, secret);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secrets.ini"));
        SecretsFile secrets(path);
        // The file does not exist yet. A missing secret gives no value, which the "empty" row must
        // tell apart from a stored empty one.
        QCOMPARE(secrets.value(QStringLiteral("MailBox0"), QStringLiteral("Password")),
                 std::nullopt);
        QVERIFY(secrets.setValue(QStringLiteral("MailBox0"), QStringLiteral("Password"), secret));
        QCOMPARE(QFile::permissions(path), OwnerOnly);
        // A second object on the same path has to take the secret from the disk, not from anything
        // the first one holds.
        QCOMPARE(SecretsFile(path).value(QStringLiteral("MailBox0"), QStringLiteral("Password")),
                 std::optional<QString>(secret));
    }

    void widerFileIsNarrowedAndOtherLinesKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secrets.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A comment line and a foreign section come first, so the final comparison shows whether a
        // save rewrites only the line it is asked about.
        file.write("; kept\n[Ftp]\nPassword=old\n");
        file.close();
        QVERIFY(QFile::setPermissions(path,
                                      OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        SecretsFile secrets(path);
        // Checked before any save: opening the file through SecretsFile is enough to narrow its
        // permissions.
        QCOMPARE(QFile::permissions(path), OwnerOnly);
        QVERIFY(secrets.setValue(QStringLiteral("MailBox3"), QStringLiteral("Password"),
                                 QStringLiteral("new")));
        // Only the Password line goes. The emptied [Ftp] header stays, as the expected bytes below
        // show.
        QVERIFY(secrets.remove(QStringLiteral("Ftp"), QStringLiteral("Password")));
        // The file is opened again by its name, so this reads whatever file stands there after the
        // saves.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("; kept\n[Ftp]\n[MailBox3]\nPassword=new\n"));
        QCOMPARE(QFile::permissions(path), OwnerOnly);
    }

    // Whatever stands at the name, no save makes or leaves a file of secrets that others may
    // read: a link to nothing is a file that cannot be read, never a missing one (no password
    // read, nothing made where it leads); another user's link is neither read nor written.
    void neverReadableByOthers_data()
    {
        QTest::addColumn<QString>("inPlace");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link to nothing") << "a link to nothing"
                                           << "No such file or directory";
        QTest::newRow("another user's link") << "another user's link"
                                             << "a link made by another user";
    }
    void neverReadableByOthers()
    {
        QFETCH(QString, inPlace);
        QFETCH(QString, reason);
        if (inPlace == QLatin1String("another user's link") && ::geteuid() != 0)
            QSKIP("only root may give a link to another user");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secrets.ini"));
        const QDir outside(dir.filePath(QStringLiteral("outside")));
        // The link's target lives in a folder of its own, so the listing at the end shows anything
        // a save left there.
        QVERIFY(outside.mkpath(QStringLiteral(".")));
        const QString target = outside.filePath(QStringLiteral("secrets.ini"));
        const QByteArray before = "[Ftp]\nPassword=old\n";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        // The target starts readable by others and must end so: neither its bytes nor its mode may
        // change through the link.
        const QFileDevice::Permissions wide =
            OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(target, wide));
        QVERIFY(QFile::link(inPlace == QLatin1String("a link to nothing")
                                ? outside.filePath(QStringLiteral("none.ini"))
                                : target,
                            path));
        // lchown changes the owner of the link itself, where chown would follow it to the target.
        if (inPlace == QLatin1String("another user's link"))
            QCOMPARE(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        // An expected message that does not come fails the test, so these two lines also check
        // that both the read and the save report the reason.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("cannot read " + path + ": " + reason));
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("cannot save " + path + ": cannot read it: " + reason));
        // The widest a new file could be.
        const mode_t umaskBefore = ::umask(0);
        // The umask belongs to the whole process, and a failing QCOMPARE returns from the method
        // at once. The results are therefore kept in variables and checked only after the umask is
        // back.
        SecretsFile secrets(path);
        const std::optional<QString> old =
            secrets.value(QStringLiteral("Ftp"), QStringLiteral("Password"));
        const FileSave save =
            secrets.setValue(QStringLiteral("MailBox0"), QStringLiteral("Password"), "new");
        ::umask(umaskBefore);

        // A save that renamed a new file over the name would have replaced the link with a regular
        // file.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(old, std::nullopt);
        QCOMPARE(save.failure, "cannot read it: " + reason);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(file.permissions(), wide);
        // Hidden entries are listed too, so a leftover temporary file would show here as well as a
        // newly made none.ini.
        QCOMPARE(outside.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("secrets.ini")});
    }
};

QTEST_APPLESS_MAIN(TestSecretsFile)
#include "tst_secretsfile.moc"
