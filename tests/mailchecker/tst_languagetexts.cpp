/*
 * Checks how the language texts are chosen, copied to a folder, looked up and put into a form.
 * Most tests load a language into an empty temporary folder, where the built-in file is copied
 * first. Two checks need another process: the locale lookup, for which this program starts itself
 * again and prints one number, and the start on a full disk, which runs the Tarnbell program
 * itself. Text n is written in a form as the placeholder "res" followed by 100 + n.
 */
#include "clanguagetexts.h"
#include "loadresstrings.h"
#include "smalldisk.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The child run of this test prints the language id its locale gives.
constexpr char PrintLanguage[] = "TARNBELL_TEST_PRINT_LANGUAGE";

// A file that cannot be opened reads as empty, so two unreadable files compare equal. A caller
// that relies on the comparison must also check that the content is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a run of Tarnbell said on standard error, whether its first check cycle ended, and
// whether it then ended as asked.
struct Run
{
    QString said;
    bool cycled = false;
    bool endedWell = false;
};

// Tarnbell in German on the folder, ended once its first check cycle is over (each built-in
// file has been copied to the folder by then).
Run runFirstCycle(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("tarnbell.state.debug=true"));
    QProcess tarnbell;
    tarnbell.setProcessEnvironment(environment);
    tarnbell.start(QStringLiteral(TARNBELL_BIN), {QStringLiteral("--home"), home});
    Run run;
    run.cycled = QTest::qWaitFor(
        [&] {
            // Reading empties the buffer of the process, so the pieces are gathered and the whole
            // is searched; a line that arrives in two reads is still found.
            run.said += QString::fromUtf8(tarnbell.readAllStandardError());
            return run.said.contains(QLatin1String("cycle ended"));
        },
        60000);
    // On Unix this sends SIGTERM, so a normal exit with code 0 shows that the program handled the
    // signal and shut down by itself. It is sent after a timed-out wait too.
    tarnbell.terminate();
    run.endedWell = tarnbell.waitForFinished(30000) &&
                    tarnbell.exitStatus() == QProcess::NormalExit && tarnbell.exitCode() == 0;
    run.said += QString::fromUtf8(tarnbell.readAllStandardError());
    return run;
}

} // namespace

class TestLanguageTexts : public QObject
{
    Q_OBJECT

private slots:
    void languageFromTheSystemLocale_data()
    {
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("base");
        QTest::newRow("German (Austria)") << "de_AT.UTF-8"
                                          << "700";
        // Japanese has no texts of its own among the languages tested below, so English (900) is
        // used, as for the C locale.
        QTest::newRow("Japanese") << "ja_JP.UTF-8"
                                  << "900";
        QTest::newRow("Catalan") << "ca_ES.UTF-8"
                                 << "300";
        QTest::newRow("Czech") << "cs_CZ.UTF-8"
                               << "500";
        QTest::newRow("Brazilian Portuguese") << "pt_BR.UTF-8"
                                              << "2200";
        QTest::newRow("Swedish (Finland)") << "sv_FI.UTF-8"
                                           << "2900";
        QTest::newRow("C") << "C"
                           << "900";
    }
    // Each row needs its own LC_ALL from the start of a process, so it runs this executable again
    // as a child. With PrintLanguage set, main prints the number and returns before a test runs.
    void languageFromTheSystemLocale()
    {
        QFETCH(QString, lcAll);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), lcAll);
        environment.insert(QString::fromLatin1(PrintLanguage), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QTEST(QString::fromLatin1(child.readAllStandardOutput().trimmed()), "base");
    }

    void everyLanguageHasAllTexts_data()
    {
        QTest::addColumn<qint16>("base");
        for (qint16 base : {300, 500, 700, 900, 1000, 1200, 1600, 1900, 2200, 2900})
            QTest::newRow(qPrintable(QString::number(base))) << base;
    }
    // The folder starts empty, so a file found after the load was put there by it. A text missing
    // from one language falls back to English, so an empty text here is missing from both.
    void everyLanguageHasAllTexts()
    {
        QFETCH(qint16, base);
        QTemporaryDir dir;
        cLanguageTexts texts;
        texts.load(dir.path(), base);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("languages/%1.ini").arg(base))));
        for (int n = 1; n <= cLanguageTexts::TextCount; ++n)
            QVERIFY2(!texts.text(n).isEmpty(), qPrintable(QString::number(n)));
        // The two texts the tray tip puts a count into.
        QVERIFY(texts.text(55).contains(u'#'));
        QVERIFY(texts.text(56).contains(u'#'));
    }

    void englishTexts()
    {
        QTemporaryDir dir;
        cLanguageTexts texts;
        texts.load(dir.path(), 900);
        QCOMPARE(texts.text(57), QStringLiteral("Mailserver not avaiable!"));
        QCOMPARE(texts.text(60), QStringLiteral("Password is wrong!"));
        QCOMPARE(texts.text(61), QStringLiteral("Mailserver don't know STAT command!"));
        QCOMPARE(texts.text(37), QStringLiteral("Process Mail Server"));
        // A number without a text gives an empty string.
        QCOMPARE(texts.text(0), QString());
        QCOMPARE(texts.text(65), QString());
    }

    void missingEntryFallsBackToEnglishAndEditsAreKept()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("languages")));
        QFile file(dir.filePath(QStringLiteral("languages/700.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Text 34 must survive the load, which shows that an existing file is not overwritten.
        // Text 40 is absent here and must come from English.
        file.write("[Strings]\n34=Jetzt!\n");
        file.close();
        cLanguageTexts texts;
        texts.load(dir.path(), 700);
        QCOMPARE(texts.text(34), QStringLiteral("Jetzt!"));
        QCOMPARE(texts.text(40), QStringLiteral("Exit"));
    }

    // A first start with room for its lock only leaves each built-in file whole or not at all,
    // says which it could not copy, and the next start with room copies them.
    void builtInFilesCopiedWholeOrNotAtAll()
    {
        const QString disk = SmallDisk::folder();
        if (disk.isEmpty())
            return SmallDisk::runTestOnIt();
        // German takes its own file and the English one the missing texts fall back to.
        const QList<QPair<QString, QString>> copies = {
            {QStringLiteral("languages/900.ini"), QStringLiteral(":/tarnbell/languages/900.ini")},
            {QStringLiteral("languages/700.ini"), QStringLiteral(":/tarnbell/languages/700.ini")},
            {QStringLiteral("NewMail.wav"), QStringLiteral(":/tarnbell/NewMail.wav")}};
        // Holds 4096 bytes back while the disk is filled; removing the file afterwards leaves that
        // room and little else, so the order of these steps matters. Unbuffered writes go to the
        // disk at once, so a failed one shows in the result of write.
        QFile lockRoom(disk + QStringLiteral("/lockroom"));
        QVERIFY(lockRoom.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(lockRoom.write(QByteArray(4096, 'r')), 4096);
        lockRoom.close();
        QVERIFY(SmallDisk::fill(disk));
        QVERIFY(lockRoom.remove());

        Run run = runFirstCycle(disk);
        QVERIFY2(run.cycled && run.endedWell, qPrintable(run.said));
        // Which files still fit is not fixed, so each is judged by itself: a file that exists must
        // equal the built-in one byte for byte, and for a missing one the log must name its path.
        for (const auto &[copy, builtIn] : copies) {
            const QString path = disk + u'/' + copy;
            if (QFile::exists(path))
                QCOMPARE(readAll(path), readAll(builtIn));
            else
                QVERIFY2(run.said.contains(QStringLiteral("cannot save %1: ").arg(path)),
                         qPrintable(run.said));
        }

        QVERIFY(QFile::remove(disk + QStringLiteral("/filler")));
        run = runFirstCycle(disk);
        QVERIFY2(run.cycled && run.endedWell, qPrintable(run.said));
        for (const auto &[copy, builtIn] : copies) {
            // Without this check the comparison would also pass if neither file could be read,
            // since both would then be empty.
            QVERIFY(!readAll(builtIn).isEmpty());
            QCOMPARE(readAll(disk + u'/' + copy), readAll(builtIn));
        }
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<std::optional<QString>>("expected");
        // 134 - 100 = 34, so this is text 34.
        QTest::newRow("res134") << "res134" << std::optional<QString>(QStringLiteral("Check Now"));
        QTest::newRow("res101") << "res101" << std::optional<QString>(QStringLiteral("Mailboxes"));
        // No value, as opposed to an empty text, means the caption is not a placeholder and stays
        // as it is.
        QTest::newRow("literal") << "Notify Options" << std::optional<QString>();
        QTest::newRow("Status") << "Status" << std::optional<QString>();
        QTest::newRow("upper case") << "RES134" << std::optional<QString>();
        QTest::newRow("no number") << "res1ab" << std::optional<QString>();
        QTest::newRow("beyond the table") << "res199" << std::optional<QString>();
    }
    void placeholders()
    {
        QFETCH(QString, caption);
        QTemporaryDir dir;
        cLanguageTexts texts;
        texts.load(dir.path(), 900);
        QTEST(texts.placeholder(caption), "expected");
    }

    void formCaptionsAreReplaced()
    {
        QTemporaryDir dir;
        cLanguageTexts texts;
        texts.load(dir.path(), 700);
        QWidget form;
        form.setWindowTitle(QStringLiteral("res132"));
        auto *layout = new QVBoxLayout(&form);
        auto *label = new QLabel(QStringLiteral("res104"));
        auto *frame = new QGroupBox(QStringLiteral("Notify Options"));
        auto *edit = new QLineEdit(QStringLiteral("res105"));
        auto *tabs = new QTabWidget;
        tabs->addTab(new QWidget, QStringLiteral("res101"));
        tabs->addTab(new QWidget, QStringLiteral("res110"));
        auto *combo = new QComboBox;
        combo->addItems(
            {QStringLiteral("res122"), QStringLiteral("res123"), QStringLiteral("res124")});
        combo->setCurrentIndex(1);
        // Adding a widget to the layout makes the form its parent, so it can be reached from the
        // form and is deleted with it.
        for (QWidget *w : std::initializer_list<QWidget *>{label, frame, edit, tabs, combo})
            layout->addWidget(w);
        auto *menu = new QMenu(&form);
        QAction *exit = menu->addAction(QStringLiteral("res140"));

        LoadResStrings(&form, texts);
        QCOMPARE(form.windowTitle(), texts.text(32));
        QCOMPARE(label->text(), QStringLiteral("Benutzername:"));
        QCOMPARE(frame->title(), QStringLiteral("Notify Options"));
        QCOMPARE(edit->text(), QStringLiteral("res105"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Postfächer"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("General 1"));
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(2), QStringLiteral("[Mail abrufen]"));
        // The selection set above is lost when the items are replaced, from 1 to -1, so a form
        // must select its entry after LoadResStrings, not before.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(exit->text(), QStringLiteral("Beenden"));
    }
};

int main(int argc, char **argv)
{
    // This must come before the tests: a child without this branch would run them all and start
    // children in turn. QCoreApplication needs no display, while the widget test needs
    // QApplication.
    if (qEnvironmentVariableIsSet(PrintLanguage)) {
        QCoreApplication app(argc, argv);
        // A language id of 7 prints 700, the base that load takes for German.
        printf("%d\n", cLanguageTexts::GetLanguage() * 100);
        return 0;
    }
    QApplication app(argc, argv);
    TestLanguageTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languagetexts.moc"
