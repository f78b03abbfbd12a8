/*
 * Checks how IniFile and the free functions around it read, change and save INI files, working on
 * real files in one temporary folder. The reading tests write raw bytes, parse them and ask for
 * one value. The saving tests set values on a loaded document or go through writeIniValue and
 * changeIniFile, then compare the file with the expected bytes or read it again. All slots share
 * the folder, so a test has to settle the starting content of its file itself, and the listing in
 * writesKeepTheRest counts on earlier slots leaving no other files.
 */
#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Replaces the content of the one shared test.ini, so a path returned earlier then leads to
    // the new bytes. The file is closed as the function returns, which flushes the bytes before
    // the caller reads them.
    QString writeFile(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath("test.ini");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

    QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<absent>" for no value
        const QByteArray longValue(600, 'x');
        QTest::newRow("names without case")
            << QByteArray("[general gui]\nVERSION=1\n") << "General GUI"
            << "Version"
            << "1";
        QTest::newRow("absent key") << QByteArray("[A]\nb=1\n") << "A"
                                    << "c"
                                    << "<absent>";
        QTest::newRow("absent section") << QByteArray("[A]\nb=1\n") << "B"
                                        << "b"
                                        << "<absent>";
        QTest::newRow("key of another section") << QByteArray("[A]\n[B]\nb=1\n") << "A"
                                                << "b"
                                                << "<absent>";
        QTest::newRow("empty value") << QByteArray("[A]\nb=\n") << "A"
                                     << "b"
                                     << "";
        QTest::newRow("blanks at the ends") << QByteArray("[A]\n b =  v w  \n") << "A"
                                            << "b"
                                            << "v w";
        QTest::newRow("long value whole") << QByteArray("[A]\nb=" + longValue + "\n") << "A"
                                          << "b" << QString(longValue);
        QTest::newRow("double quotes") << QByteArray("[A]\nb=\"  x  \"\n") << "A"
                                       << "b"
                                       << "  x  ";
        QTest::newRow("single quotes") << QByteArray("[A]\nb='q'\n") << "A"
                                       << "b"
                                       << "q";
        // Only the outermost pair is taken off, so two quotes on each side leave one on each side.
        QTest::newRow("one pair only") << QByteArray("[A]\nb=\"\"x\"\"\n") << "A"
                                       << "b"
                                       << "\"x\"";
        QTest::newRow("unpaired quote") << QByteArray("[A]\nb=\"x\n") << "A"
                                        << "b"
                                        << "\"x";
        QTest::newRow("equals in value") << QByteArray("[A]\nb=c=d\n") << "A"
                                         << "b"
                                         << "c=d";
        QTest::newRow("CR LF lines") << QByteArray("[A]\r\nb=1\r\nc=2\r\n") << "A"
                                     << "c"
                                     << "2";
        QTest::newRow("first of two sections") << QByteArray("[A]\nb=1\n[a]\nb=2\n") << "A"
                                               << "b"
                                               << "1";
        QTest::newRow("UTF-8") << QByteArray("[A]\nb=caf\xC3\xA9\n") << "A"
                               << "b" << QString::fromUtf8("caf\xC3\xA9");
        // A lone E9 byte before a line end is not valid UTF-8, so the value is taken as Latin-1,
        // where E9 is the same letter as C3 A9 in UTF-8.
        QTest::newRow("Latin-1") << QByteArray("[A]\nb=caf\xE9\n") << "A"
                                 << "b" << QString::fromUtf8("caf\xC3\xA9");
        // The encoding cannot be chosen for the whole file: were it all taken as Latin-1 because
        // of the E9 in c, the two bytes C3 A9 in b would read as two letters.
        QTest::newRow("UTF-8 beside a Latin-1 line")
            << QByteArray("[A]\nb=caf\xC3\xA9\nc=caf\xE9\n") << "A"
            << "b" << QString::fromUtf8("caf\xC3\xA9");
        // The mark must be skipped for [A] to be seen as a header, and it must not force UTF-8 on
        // the line with the lone E9.
        QTest::newRow("byte order mark beside a Latin-1 line")
            << QByteArray("\xEF\xBB\xBF[A]\nb=caf\xE9\n") << "A"
            << "b" << QString::fromUtf8("caf\xC3\xA9");
    }
    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const std::optional<QString> read = IniFile(writeFile(file)).value(section, key);
        QCOMPARE(read.value_or("<absent>"), value);
    }

    void noFileIsEmpty()
    {
        IniFile file(m_dir.filePath("missing.ini"));
        QVERIFY(!file.value("A", "b"));
        QCOMPARE(file.value("A", "b", "fallback"), "fallback");
    }

    // Values are replaced in place, new keys join their section, everything else stays.
    void writesKeepTheRest()
    {
        const QString path = writeFile("; comment\n"
                                       "[Mine]\n"
                                       "keep=me\n"
                                       "\n"
                                       "[Hosts]\n"
                                       "Port=1\n"
                                       "Custom=5\n"
                                       "\n"
                                       "[Other]\n"
                                       "x=y\n");
        IniFile file(path);
        file.setValue("hosts", "PORT", "6346");
        // Lands after Custom=5 but before the blank line, which goes on separating the section
        // from the next one.
        file.setValue("Hosts", "New", "n");
        file.setValue("Fresh", "k", "v");
        file.remove("Other", "x");
        file.remove("Nowhere", "x");
        QVERIFY(file.save());
        QCOMPARE(readFile(path), QByteArray("; comment\n"
                                            "[Mine]\n"
                                            "keep=me\n"
                                            "\n"
                                            "[Hosts]\n"
                                            "Port=6346\n"
                                            "Custom=5\n"
                                            "New=n\n"
                                            "\n"
                                            "[Other]\n"
                                            "[Fresh]\n"
                                            "k=v\n"));
        // Saving must leave no helper file beside the target; hidden names are listed too, so that
        // one starting with a dot shows up.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
    }

    // Only the lines written change: every other line, in whatever encoding and with whatever
    // line end, keeps its bytes, and so does a value written as it stands.
    void untouchedLinesKeepTheirBytes()
    {
        // Holds what a careless rewrite would alter: a byte order mark, CR LF ends, bytes that are
        // not UTF-8, blanks around a value and a last line without an end.
        const QByteArray before = "\xEF\xBB\xBF[MailBox0]\r\n"
                                  "Password=\xAD\x89\x90\r\n"
                                  "Name = caf\xE9 \r\n"
                                  "User=me\r\n"
                                  "[General]\r\n"
                                  "Interval=5";
        const QString path = writeFile(before);
        IniFile file(path);
        // The line already reads as this value, so setting it must not touch the line: its blanks
        // and its single E9 byte are expected back.
        file.setValue("MailBox0", "Name", QString::fromUtf8("caf\xC3\xA9"));
        file.setValue("MailBox0", "User", "you");
        // Interval=5 ends the file without a line end, so one must go in before the new key or the
        // two would run together; the expected bytes have LF there and CR LF after Sound=1.
        file.setValue("General", "Sound", "1");
        QVERIFY(file.save());
        QCOMPARE(readFile(path), QByteArray("\xEF\xBB\xBF[MailBox0]\r\n"
                                            "Password=\xAD\x89\x90\r\n"
                                            "Name = caf\xE9 \r\n"
                                            "User=you\r\n"
                                            "[General]\r\n"
                                            "Interval=5\n"
                                            "Sound=1\r\n"));
        QCOMPARE(IniFile(path).rawValue("MailBox0", "Password"), QByteArray("\xAD\x89\x90"));
    }

    // A file that exists but cannot be read is never replaced: neither by the document read
    // from it nor by a single write; the first refusal is told, with the reason. A name in the
    // folder that cannot be opened is such a file too, never a missing one.
    void unreadableFileIsKept_data()
    {
        QTest::addColumn<QString>("inPlace");
        QTest::addColumn<QString>("reason");
        // The reasons in the first and last rows are the system's texts for EACCES and ENOENT, so
        // these rows count on messages in English.
        QTest::newRow("write-only") << "write-only"
                                    << "Permission denied";
        QTest::newRow("another user's link") << "another user's link"
                                             << "a link made by another user";
        QTest::newRow("a link to nothing") << "a link to nothing"
                                           << "No such file or directory";
    }
    void unreadableFileIsKept()
    {
        QFETCH(QString, inPlace);
        QFETCH(QString, reason);
        if (inPlace == QLatin1String("another user's link") && ::geteuid() != 0)
            QSKIP("only root may give a link to another user");
        const QByteArray before = "[A]\nb=1\n";
        // Each row its own name: the refusal is told once per file in the run.
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QString outside = m_dir.filePath(QStringLiteral("outside.ini"));
        // The file whose bytes must survive: the named file itself, or the one outside that the
        // other user's link leads to. With the link to nothing it is merely a bystander.
        const QString kept = inPlace == QLatin1String("write-only") ? path : outside;
        {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(before) == before.size());
        }
        if (inPlace == QLatin1String("write-only"))
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        else
            QVERIFY(QFile::link(inPlace == QLatin1String("a link to nothing")
                                    ? m_dir.filePath(QStringLiteral("none.ini"))
                                    : outside,
                                path));
        // lchown changes the owner of the link itself, where chown would follow it to outside.ini.
        if (inPlace == QLatin1String("another user's link"))
            QCOMPARE(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        // Root reads any file: its checks are made as another user's meanwhile.
        const bool asAnother = ::geteuid() == 0 && inPlace == QLatin1String("write-only");
        // setfsuid switches just the user ID that file access is checked with and returns the
        // former one, kept for putting it back. When no switch is wanted it gets the effective ID,
        // which it normally equals already.
        const uid_t fsuidBefore = ::setfsuid(asAnother ? 65534 : ::geteuid());
        IniFile loaded;
        const bool read = loaded.load(path);
        loaded.setValue("A", "c", "2");
        // A warning with text in it now fails the test, except the one announced next, which
        // ignoreMessage lets pass once and also requires. A second telling by writeIniValue would
        // thus be caught.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("cannot save " + path + ": cannot read it: " + reason));
        const FileSave save = loaded.save();
        const FileSave again = writeIniValue(path, "A", "c", "2"); // told once only
        ::setfsuid(fsuidBefore);
        // The checks wait until the user ID is back: a failed one returns at once and would leave
        // the later rows running under the wrong ID.
        QVERIFY(!read);
        QCOMPARE(save.failure, "cannot read it: " + reason);
        QCOMPARE(again.failure, "cannot read it: " + reason);
        // Read permission has to come back first, since readFile would return empty bytes without
        // it.
        QVERIFY(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(readFile(kept), before);
        // A save that renamed a new file over the link would leave a plain file here.
        QCOMPARE(QFileInfo(path).isSymLink(), inPlace != QLatin1String("write-only"));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.ini"))));
        QVERIFY(QFile::remove(path));
        QFile::remove(outside);
    }

    // Another process saves the file between a change's read and its rename (held up there):
    // the change is made again on what that one saved, and the file ends with both.
    // The other process may save again and again, until its file has the number of the file that
    // was read (a filesystem gives a freed inode's number to a new file).
    void changeMadeBetweenReadAndRenameIsKept_data()
    {
        QTest::addColumn<bool>("fileBefore");
        QTest::addColumn<int>("othersSaves");
        QTest::newRow("over a file") << true << 1;
        QTest::newRow("where no file was") << false << 1;
        // Once the number of the file that was read is in use again, a check by inode number alone
        // would see no change; up to 100 saves are tried to get there.
        QTest::newRow("over a file, saved over until one takes its number") << true << 100;
    }
    void changeMadeBetweenReadAndRenameIsKept()
    {
        QFETCH(bool, fileBefore);
        QFETCH(int, othersSaves);
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        if (fileBefore)
            QVERIFY(writeIniValue(path, "A", "first", "1"));
        const auto inode = [&path] {
            struct stat status = {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino
                                                                             : ino_t(0);
        };
        const ino_t read = inode();
        int changes = 0;
        bool othersSaved = true;
        const FileSave save = changeIniFile(path, [&](IniFile &ini) -> bool {
            // Only the first call plays the other process; the second leaves the file alone, so
            // that its change can go through.
            const bool first = ++changes == 1;
            for (int i = 0; first && i < othersSaves; ++i) {
                othersSaved = othersSaved && writeIniValue(path, "Other", "theirs", "2").saved();
                if (inode() == read)
                    break;
            }
            // Has to be set on each call, since the second gets a document read anew, with theirs
            // in it and without mine.
            ini.setValue("A", "mine", "3");
            return true;
        });
        QVERIFY(othersSaved);
        QVERIFY2(save, qPrintable(save.failure));
        // One call on the content first read and one on what the other process saved; 1 would mean
        // that the conflict was missed.
        QCOMPARE(changes, 2);
        const IniFile after(path);
        QCOMPARE(after.value("Other", "theirs"), QStringLiteral("2"));
        QCOMPARE(after.value("A", "mine"), QStringLiteral("3"));
        QCOMPARE(after.value("A", "first"),
                 fileBefore ? std::optional<QString>("1") : std::nullopt);
        // No file with "saving" in its name may remain, neither from the attempt given up nor from
        // the one that succeeded.
        QCOMPARE(QDir(m_dir.path()).entryList({"*saving*"}, QDir::Files | QDir::Hidden), {});
    }

    // A key that a hand edit put twice must not come back after it was removed.
    void removeTakesEveryCopyOfAKey()
    {
        // b and B count as one key in [A]; the b in [D] belongs to another section and must stay.
        const QString path = writeFile("[A]\nb=1\nc=2\nB=3\n[D]\nb=4\n");
        QVERIFY(writeIniValue(path, "A", "b", std::nullopt));
        QCOMPARE(readIniValue(path, "A", "b", "<absent>"), "<absent>");
        QCOMPARE(readFile(path), QByteArray("[A]\nc=2\n[D]\nb=4\n"));
    }

    void valuesComeBackAsWritten_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::newRow("plain") << "a;b;c"
                               << "a;b;c";
        // Reading trims bare blanks, so the value needs quotes around it in the file to keep them.
        QTest::newRow("blanks at the ends") << "  padded "
                                            << "  padded ";
        // Reading takes one pair of quotes off, so a value with quotes of its own needs a further
        // pair in the file.
        QTest::newRow("quoted") << "\"quoted\""
                                << "\"quoted\"";
        QTest::newRow("single quoted") << "'x'"
                                       << "'x'";
        QTest::newRow("empty") << ""
                               << "";
        // Each character becomes one blank, so CR LF gives two, and [Evil] cannot start a line as
        // a header. The NUL is appended separately because it would end a string literal early.
        QTest::newRow("line breaks and NUL become blanks")
            << QString("a\r\n[Evil]\r\nk=v") + QChar(0) + "z"
            << "a  [Evil]  k=v z";
        QTest::newRow("non-ASCII")
            << QString::fromUtf8("gr\xC3\xBC\xC3\x9F") << QString::fromUtf8("gr\xC3\xBC\xC3\x9F");
    }
    void valuesComeBackAsWritten()
    {
        QFETCH(QString, written);
        QFETCH(QString, read);
        const QString path = m_dir.filePath("roundtrip.ini");
        QFile::remove(path);
        QVERIFY(writeIniValue(path, "A", "b", written));
        QCOMPARE(readIniValue(path, "A", "b", "<absent>"), read);
        const IniFile file(path);
        QCOMPARE(file.lines().size(), 2); // nothing was injected
        QVERIFY(writeIniValue(path, "A", "b", std::nullopt));
        QCOMPARE(readIniValue(path, "A", "b", "<absent>"), "<absent>");
    }
};

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
