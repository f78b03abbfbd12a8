#include "secretsfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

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
        QCOMPARE(secrets.value(QStringLiteral("MailBox0"), QStringLiteral("Password")),
                 std::nullopt);
        QVERIFY(secrets.setValue(QStringLiteral("MailBox0"), QStringLiteral("Password"), secret));
        QCOMPARE(QFile::permissions(path), OwnerOnly);
        QCOMPARE(SecretsFile(path).value(QStringLiteral("MailBox0"), QStringLiteral("Password")),
                 std::optional<QString>(secret));
    }

    void widerFileIsNarrowedAndOtherLinesKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secrets.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("; kept\n[Ftp]\nPassword=old\n");
        file.close();
        QVERIFY(QFile::setPermissions(path,
                                      OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        SecretsFile secrets(path);
        QCOMPARE(QFile::permissions(path), OwnerOnly);
        QVERIFY(secrets.setValue(QStringLiteral("MailBox3"), QStringLiteral("Password"),
                                 QStringLiteral("new")));
        QVERIFY(secrets.remove(QStringLiteral("Ftp"), QStringLiteral("Password")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("; kept\n[Ftp]\n[MailBox3]\nPassword=new\n"));
        QCOMPARE(QFile::permissions(path), OwnerOnly);
    }
};

QTEST_APPLESS_MAIN(TestSecretsFile)
#include "tst_secretsfile.moc"
