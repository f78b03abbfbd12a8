/*
 * Drives the configuration dialog through its named controls and checks what reaches the checker's
 * memory, Tarnbell.ini and secrets.ini. DialogFixture starts a checker on an empty data folder and
 * fills two mailboxes in memory only, so whatever a test later finds in the files was written by
 * the dialog. Tests change the checker's settings before open(), edit controls, then switch
 * mailbox or close, which are the two moments of storing. File and message questions are answered
 * by functions installed in Prompt, which cleanup() removes again.
 */
#include "cconfigdialog.h"
#include "ctrayshell.h"
#include "mailcheckerfixture.h"
#include "prompt.h"
#include "screenshotpath.h"
#include "secretsfile.h"
#include "smalldisk.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Finds a child by object name and type. The tests use the result without a null check, so the
// warning is what tells which name was not found.
template <typename Control> Control *control(const QWidget &dialog, const char *name)
{
    auto *found = dialog.findChild<Control *>(QLatin1String(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

QLineEdit *textBox(const QWidget &dialog, const char *name)
{
    return control<QLineEdit>(dialog, name);
}

QCheckBox *checkBox(const QWidget &dialog, const char *name)
{
    return control<QCheckBox>(dialog, name);
}

// The object names count from 0 and the button texts from 1: Option1_9 is the button that reads
// "10".
QRadioButton *option(const QWidget &dialog, int index)
{
    return dialog.findChild<QRadioButton *>(QStringLiteral("Option1_%1").arg(index));
}

// Opens the file anew on each call, so the answer is what is on disk now and not what the dialog
// holds. An empty optional means that the key is not there, which differs from an empty value.
std::optional<QString> iniValue(const MailCheckerFixture &fixture, const QString &section,
                                const QString &key)
{
    return IniFile(fixture.iniPath()).value(section, key);
}

// Opens the dialog on a checker whose table was set up by `prepare`.
struct DialogFixture
{
    MailCheckerFixture files;
    cMailChecker *checker = nullptr;
    // Closing deletes the dialog, and this pointer then turns null by itself. Tests use that to
    // see the dialog go, and the destructor relies on it to avoid a second delete.
    QPointer<cConfigDialog> dialog;

    explicit DialogFixture(const QString &parent = QDir::tempPath()) : files(parent)
    {
        // No mailbox was written beforehand, so the values below exist only in memory. Mailbox 0
        // is complete, while mailbox 2 gets a name alone and shows the defaults for the rest, such
        // as port 110.
        checker = &files.start();
        Mailbox &first = checker->Mailboxes[0];
        first.Name = QStringLiteral("Home");
        first.User = QStringLiteral("anna");
        first.Password = QStringLiteral("secret");
        first.RemoteHost = QStringLiteral("pop.example.org");
        first.RemotePort = 110;
        first.Enabled = true;
        first.UIDL = QStringLiteral("uid-7");
        checker->Mailboxes[2].Name = QStringLiteral("Work");
    }
    // Runs before the members are destroyed, so a dialog still open goes before the checker it was
    // built on.
    ~DialogFixture() { delete dialog; }

    cConfigDialog &open()
    {
        dialog = new cConfigDialog(*checker);
        dialog->show();
        return *dialog;
    }
};

} // namespace

class TestConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    // The askers outlive a test function, but those set here capture its locals by reference. They
    // have to be cleared after each test, also a failed one, so that no later question calls into
    // dead variables.
    void cleanup()
    {
        Prompt::setAsker({});
        Prompt::setPathAsker({});
    }

    void opensOnTheFirstMailboxWithEveryValue()
    {
        DialogFixture f;
        GeneralSettings &general = f.checker->General;
        general.Interval = 12;
        general.DoubleClick = 1;
        general.TrayType = 1;
        // A sum of bits: 1 plays the sound, 2 pops up the window, 4 runs the mail program. 5 is 1
        // + 4, so the sound and program boxes are ticked below and the window box is not.
        general.NotifyType = 5;
        general.ReplaySound = true;
        general.MailProgram = QStringLiteral("mutt -y");
        general.SoundFile = QStringLiteral("/sounds/bell.wav");
        general.MDaemonPath = QStringLiteral("/srv/md");
        cConfigDialog &dialog = f.open();

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Configuration"));
        const auto *tabs = control<QTabWidget>(dialog, "TabStrip1");
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Mailboxes"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("General 1"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("General 2"));
        QCOMPARE(dialog.ShownMailbox(), 0);
        QVERIFY(option(dialog, 0)->isChecked());
        QCOMPARE(option(dialog, 9)->text(), QStringLiteral("10"));
        QCOMPARE(textBox(dialog, "MailBoxName")->text(), QStringLiteral("Home"));
        QCOMPARE(textBox(dialog, "User")->text(), QStringLiteral("anna"));
        QCOMPARE(textBox(dialog, "Password")->text(), QStringLiteral("secret"));
        // text() gives the real password while displayText() gives what is painted: one star for
        // each of the six letters.
        QCOMPARE(textBox(dialog, "Password")->displayText(), QStringLiteral("******"));
        QCOMPARE(textBox(dialog, "RemoteHost")->text(), QStringLiteral("pop.example.org"));
        QCOMPARE(textBox(dialog, "RemotePort")->text(), QStringLiteral("110"));
        QVERIFY(checkBox(dialog, "chkEnabled")->isChecked());
        QVERIFY(!checkBox(dialog, "chkLastMail")->isChecked());
        QCOMPARE(control<QLabel>(dialog, "Label10")->text(),
                 QStringLiteral("Advanced Function (only for Singleuser):"));

        QCOMPARE(textBox(dialog, "txtInterval")->text(), QStringLiteral("12"));
        const auto *doubleClick = control<QComboBox>(dialog, "cmbDoubleClick");
        QCOMPARE(doubleClick->itemText(2), QStringLiteral("[Check Mail]"));
        QCOMPARE(doubleClick->currentIndex(), 1);
        QVERIFY(checkBox(dialog, "chkAdvancedTrayIcon")->isChecked());
        QVERIFY(checkBox(dialog, "chkPlaySound")->isChecked());
        QVERIFY(!checkBox(dialog, "chkPopUpWindow")->isChecked());
        QVERIFY(checkBox(dialog, "chkRunMailReader")->isChecked());
        QVERIFY(checkBox(dialog, "chkReplaySound")->isChecked());
        // Enabled because the sound bit is set in NotifyType; without a sound there is nothing to
        // replay.
        QVERIFY(checkBox(dialog, "chkReplaySound")->isEnabled());
        QCOMPARE(control<QGroupBox>(dialog, "Frame4")->title(), QStringLiteral("Notify Options"));
        QCOMPARE(textBox(dialog, "txtMailProgram")->text(), QStringLiteral("mutt -y"));
        QCOMPARE(textBox(dialog, "txtSoundFile")->text(), QStringLiteral("/sounds/bell.wav"));
        QCOMPARE(textBox(dialog, "txtMDaemonPath")->text(), QStringLiteral("/srv/md"));
        QVERIFY(!checkBox(dialog, "chkMDaemonActivate")->isChecked());
        QCOMPARE(control<QLabel>(dialog, "Label9")->text(), QStringLiteral("Mail server folder:"));

        textBox(dialog, "txtInterval")->setText(QStringLiteral("17"));
        for (int tab : {0, 1, 2}) {
            // Each tab is brought to the front and its picture saved, numbered from 1, so tab 0
            // goes to tarnbell-config-1.png.
            control<QTabWidget>(dialog, "TabStrip1")->setCurrentIndex(tab);
            QVERIFY(dialog.grab().save(
                screenshotPath(QStringLiteral("tarnbell-config-%1.png").arg(tab + 1))));
        }
        // Turning to tab 3 and back keeps what was typed on tab 2.
        QCOMPARE(textBox(dialog, "txtInterval")->text(), QStringLiteral("17"));
    }

    // Picking another mailbox stores the one being left, both in memory and on disk, while the
    // General settings wait for the close. The test checks both halves: what must be written at
    // the switch and what must not be there yet.
    void switchingMailboxesStoresAndWritesTheShownOne()
    {
        DialogFixture f;
        cConfigDialog &dialog = f.open();
        textBox(dialog, "MailBoxName")->setText(QStringLiteral("Home 2"));
        textBox(dialog, "Password")->setText(QStringLiteral("n3w"));
        textBox(dialog, "RemotePort")->setText(QStringLiteral("995"));
        checkBox(dialog, "chkLastMail")->setChecked(true);
        // A click acts as the user's would: it stores mailbox 0 from the controls and then shows
        // mailbox 2.
        option(dialog, 2)->click();

        // Mailbox "1" is in memory and in the files at once; the password only in secrets.ini.
        const Mailbox &first = f.checker->Mailboxes[0];
        QCOMPARE(first.Name, QStringLiteral("Home 2"));
        QCOMPARE(first.Password, QStringLiteral("n3w"));
        QCOMPARE(first.RemotePort, 995);
        QVERIFY(first.LastMail);
        QCOMPARE(iniValue(f.files, QStringLiteral("MailBox0"), QStringLiteral("Name")),
                 std::optional<QString>(QStringLiteral("Home 2")));
        QCOMPARE(iniValue(f.files, QStringLiteral("MailBox0"), QStringLiteral("RemotePort")),
                 std::optional<QString>(QStringLiteral("995")));
        QCOMPARE(iniValue(f.files, QStringLiteral("MailBox0"), QStringLiteral("LastMail")),
                 std::optional<QString>(QStringLiteral("1")));
        // The empty optional says that the key is absent from Tarnbell.ini. The search through all
        // its lines further down makes sure that the password is not there under another key
        // either.
        QCOMPARE(iniValue(f.files, QStringLiteral("MailBox0"), QStringLiteral("Password")),
                 std::optional<QString>());
        const SecretsFile secrets(f.files.folder() + QStringLiteral("/secrets.ini"));
        QCOMPARE(secrets.value(QStringLiteral("MailBox0"), QStringLiteral("Password")),
                 std::optional<QString>(QStringLiteral("n3w")));
        // Only the owner may read or write the secrets. Qt reports the rights of the current user
        // next to those of the owner, so for one's own file both pairs of flags are expected.
        QCOMPARE(QFile::permissions(secrets.path()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QVERIFY(!IniFile(f.files.iniPath()).lines().join(u'\n').contains(QStringLiteral("n3w")));
        // The acknowledged uid is not the dialog's to write.
        QCOMPARE(iniValue(f.files, QStringLiteral("MailBox0"), QStringLiteral("UIDL")),
                 std::optional<QString>());

        // Mailbox "3" shows; nothing of it or of General is written before the close.
        QCOMPARE(dialog.ShownMailbox(), 2);
        QCOMPARE(textBox(dialog, "MailBoxName")->text(), QStringLiteral("Work"));
        QCOMPARE(textBox(dialog, "RemotePort")->text(), QStringLiteral("110"));
        QVERIFY(!iniValue(f.files, QStringLiteral("MailBox2"), QStringLiteral("Name")));
        QVERIFY(!iniValue(f.files, QStringLiteral("General"), QStringLiteral("Interval")));
        // This edit is followed by no switch, so it reaches the file only if closing stores the
        // shown mailbox too.
        textBox(dialog, "User")->setText(QStringLiteral("boss"));
        dialog.close();
        QCOMPARE(iniValue(f.files, QStringLiteral("MailBox2"), QStringLiteral("User")),
                 std::optional<QString>(QStringLiteral("boss")));
        // The test never touched the interval, so this is the value the checker started with.
        QCOMPARE(iniValue(f.files, QStringLiteral("General"), QStringLiteral("Interval")),
                 std::optional<QString>(QStringLiteral("5")));
        // The deletion may wait for the event loop, so the check is repeated until the pointer is
        // null.
        QTRY_VERIFY(!f.dialog); // closing unloads it
    }

    // The close box and Ok store alike.
    void closingStoresTheGeneralSettings_data()
    {
        QTest::addColumn<bool>("byOk");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<qint16>("storedInterval");
        QTest::addColumn<QString>("port");
        QTest::addColumn<qint32>("storedPort");
        // Upper ends of the rules: an interval may be 1 to 999, a port 1 to 65535. Anything
        // outside ends as 5 for the interval and 110 for the port.
        QTest::newRow("ok, 999") << true << "999" << qint16(999) << "8110" << 8110;
        // Halves round to the even number: 2.5 becomes 2 and, in the next row, 3.5 becomes 4. Text
        // after the number is ignored in the interval, and blanks around a port do no harm.
        QTest::newRow("close box, 2.5") << false << "2.5" << qint16(2) << " 995 " << 995;
        QTest::newRow("3.5 and minutes") << false << "3.5 min" << qint16(4) << "65535" << 65535;
        QTest::newRow("0") << true << "0" << qint16(5) << "0" << 110;
        // 0.6 would round to 1, yet 5 is stored, so the range applies to the number as typed and
        // not to the rounded one.
        QTest::newRow("below 1") << true << "0.6" << qint16(5) << "65536" << 110;
        QTest::newRow("1000") << false << "1000" << qint16(5) << "" << 110;
        QTest::newRow("letters") << true << "abc" << qint16(5) << "pop" << 110;
        // Unlike the interval, a port with a fraction is refused as a whole and not rounded; the
        // valid interval beside it is stored all the same.
        QTest::newRow("fraction port") << true << "7" << qint16(7) << "110.5" << 110;
    }
    void closingStoresTheGeneralSettings()
    {
        QFETCH(bool, byOk);
        QFETCH(QString, interval);
        QFETCH(QString, port);
        DialogFixture f;
        cConfigDialog &dialog = f.open();
        textBox(dialog, "txtInterval")->setText(interval);
        textBox(dialog, "RemotePort")->setText(port);
        // Watches from before the close, so that storing twice, once for the button and once for
        // the closing, would show as a count of 2.
        QSignalSpy stored(&dialog, &cConfigDialog::stored);
        if (byOk)
            control<QPushButton>(dialog, "cmdOk")->click();
        else
            dialog.close();
        QCOMPARE(stored.count(), 1);
        // QTEST compares with the data column of that name, so the expected value needs no QFETCH.
        // The one below is there for the comparison with the file.
        QTEST(f.checker->General.Interval, "storedInterval");
        QTEST(f.checker->Mailboxes[0].RemotePort, "storedPort");
        QFETCH(qint16, storedInterval);
        QCOMPARE(iniValue(f.files, QStringLiteral("General"), QStringLiteral("Interval")),
                 std::optional<QString>(QString::number(storedInterval)));
        // The written keys of General, in their order; ReceiveLog is never written.
        const QStringList lines = IniFile(f.files.iniPath()).lines();
        const qsizetype general = lines.indexOf(QStringLiteral("[General]"));
        QVERIFY(general >= 0);
        QStringList keys;
        // Collects the part before the first "=" of each line until the next section header or the
        // end of the file. Comparing whole lists catches a missing key, an extra one and a changed
        // order.
        for (qsizetype i = general + 1; i < lines.size() && !lines[i].startsWith(u'['); ++i)
            keys.append(lines[i].section(u'=', 0, 0));
        QCOMPARE(keys,
                 (QStringList{"Interval", "NotifyType", "TrayType", "DoubleClick", "MailProgram",
                              "SoundFile", "MDaemonPath", "MDaemonActivate", "ReplaySound"}));
    }

    // Closing on a full disk: one Error box names each file that could not be saved and why,
    // and what the dialog stored stays in memory.
    void closingOnAFullDiskIsTold()
    {
        const QString disk = SmallDisk::folder();
        // Without a small disk at hand the steps below do not run in this call; runTestOnIt()
        // takes over.
        if (disk.isEmpty())
            return SmallDisk::runTestOnIt();
        DialogFixture f(disk);
        QStringList asked;
        // Replies at once, so the list is complete when the click on Ok returns.
        Prompt::setAsker([&asked](const Prompt::Question &q, Prompt::Reply reply) {
            asked.append(q.title + u'|' + q.text);
            QCOMPARE(q.icon, Prompt::Icon::Critical);
            reply(Prompt::Answer::Ok);
        });
        cConfigDialog &dialog = f.open();
        textBox(dialog, "txtInterval")->setText(QStringLiteral("17"));
        textBox(dialog, "Password")->setText(QStringLiteral("n3w"));
        // The disk is filled only now: the fixture needs room for its folder, and the failure
        // should hit the saving alone.
        QVERIFY(SmallDisk::fill(disk));
        control<QPushButton>(dialog, "cmdOk")->click();
        // A list with one entry, so both failures must arrive in a single box, one line for each
        // file.
        QCOMPARE(asked, QStringList{QStringLiteral("Error|Tarnbell.ini: No space left on device\n"
                                                   "secrets.ini: No space left on device")});
        // The failed save does not roll back: the checker goes on with the new interval and
        // password.
        QCOMPARE(f.checker->General.Interval, qint16(17));
        QCOMPARE(f.checker->Mailboxes[0].Password, QStringLiteral("n3w"));
    }

    void valuesTheControlsCannotShow_data()
    {
        QTest::addColumn<qint16>("notifyType");
        QTest::addColumn<qint16>("trayType");
        QTest::addColumn<qint16>("doubleClick");
        QTest::addColumn<qint16>("mdaemon");
        QTest::addColumn<qint16>("storedTrayType");
        QTest::addColumn<qint16>("storedMDaemon");
        // Tray type 2 does not tick the box, as only 1 does, so closing stores 0. Notify type 6 is
        // 2 + 4 and comes back unchanged from its boxes.
        QTest::newRow("window and program, tray 2")
            << qint16(6) << qint16(2) << qint16(0) << qint16(0) << qint16(0) << qint16(0);
        // Any mail server value but 0 ticks its box, and a ticked box is stored as 1, so 3 turns
        // into 1. Double-click 5 has no entry in the list.
        QTest::newRow("double-click 5, mail server 3")
            << qint16(1) << qint16(0) << qint16(5) << qint16(3) << qint16(0) << qint16(1);
        QTest::newRow("double-click -1")
            << qint16(0) << qint16(1) << qint16(-1) << qint16(1) << qint16(1) << qint16(1);
    }
    void valuesTheControlsCannotShow()
    {
        QFETCH(qint16, notifyType);
        QFETCH(qint16, trayType);
        QFETCH(qint16, doubleClick);
        QFETCH(qint16, mdaemon);
        DialogFixture f;
        f.checker->General.NotifyType = notifyType;
        f.checker->General.TrayType = trayType;
        f.checker->General.DoubleClick = doubleClick;
        f.checker->General.MDaemonActivate = mdaemon;
        cConfigDialog &dialog = f.open();
        QCOMPARE(checkBox(dialog, "chkPlaySound")->isChecked(), (notifyType & 1) != 0);
        QCOMPARE(checkBox(dialog, "chkPopUpWindow")->isChecked(), (notifyType & 2) != 0);
        QCOMPARE(checkBox(dialog, "chkRunMailReader")->isChecked(), (notifyType & 4) != 0);
        QCOMPARE(checkBox(dialog, "chkReplaySound")->isEnabled(), (notifyType & 1) != 0);
        QCOMPARE(checkBox(dialog, "chkAdvancedTrayIcon")->isChecked(), trayType == 1);
        // The list has entries 0 to 2. For other values nothing is picked, which the combo box
        // reports as index -1.
        const bool listed = doubleClick >= 0 && doubleClick <= 2;
        QCOMPARE(control<QComboBox>(dialog, "cmbDoubleClick")->currentIndex(),
                 listed ? int(doubleClick) : -1);
        QCOMPARE(checkBox(dialog, "chkMDaemonActivate")->isChecked(), mdaemon != 0);
        dialog.close();
        const GeneralSettings &general = f.checker->General;
        // The bits are put together again from the three boxes, so each combination used here must
        // survive opening and closing.
        QCOMPARE(general.NotifyType, notifyType);
        QTEST(general.TrayType, "storedTrayType");
        QCOMPARE(general.DoubleClick, doubleClick); // nothing picked keeps it
        QTEST(general.MDaemonActivate, "storedMDaemon");
    }

    void playSoundSwitchesReplaySound()
    {
        DialogFixture f;
        f.checker->General.NotifyType = 1;
        cConfigDialog &dialog = f.open();
        QCheckBox *play = checkBox(dialog, "chkPlaySound");
        QCheckBox *replay = checkBox(dialog, "chkReplaySound");
        replay->setChecked(true);
        // Starting from ticked, the three clicks make it off, on and off again. Replay must follow
        // by being enabled or disabled, without losing its own tick.
        play->click();
        QVERIFY(!replay->isEnabled());
        QVERIFY(replay->isChecked());
        play->click();
        QVERIFY(replay->isEnabled());
        play->click();
        dialog.close();
        // Ticked but disabled is still stored as on.
        QVERIFY(f.checker->General.ReplaySound);
        // The sound was the one bit set, and the last click took it away.
        QCOMPARE(f.checker->General.NotifyType, qint16(0));
        QCOMPARE(iniValue(f.files, QStringLiteral("General"), QStringLiteral("ReplaySound")),
                 std::optional<QString>(QStringLiteral("1")));
    }

    void browsingGoesThroughThePromptInterface()
    {
        DialogFixture f;
        cConfigDialog &dialog = f.open();
        QList<Prompt::PathQuestion> asked;
        std::optional<QString> answer;
        // The answer is captured by reference, so assigning to it below changes what the next
        // question gets. An empty optional stands for a cancelled choice, which must leave the
        // text box as it was.
        Prompt::setPathAsker([&](const Prompt::PathQuestion &q, Prompt::PathReply reply) {
            asked.append(q);
            reply(answer);
        });
        QLineEdit *sound = textBox(dialog, "txtSoundFile");
        const QString before = sound->text();
        control<QPushButton>(dialog, "cmdBrowseSound")->click();
        QCOMPARE(sound->text(), before); // cancelled
        answer = QStringLiteral("/home/me/ding.wav");
        control<QPushButton>(dialog, "cmdBrowseSound")->click();
        QCOMPARE(sound->text(), QStringLiteral("/home/me/ding.wav"));
        answer = QStringLiteral("/usr/bin/mutt");
        control<QPushButton>(dialog, "cmdBrowseMailProgram")->click();
        QCOMPARE(textBox(dialog, "txtMailProgram")->text(), QStringLiteral("/usr/bin/mutt"));
        answer = QStringLiteral("/srv/mdaemon");
        control<QPushButton>(dialog, "cmdMDaemonBrowse")->click();
        QCOMPARE(textBox(dialog, "txtMDaemonPath")->text(), QStringLiteral("/srv/mdaemon"));
        answer.reset();
        control<QPushButton>(dialog, "cmdMDaemonBrowse")->click();
        QCOMPARE(textBox(dialog, "txtMDaemonPath")->text(), QStringLiteral("/srv/mdaemon"));

        // Two questions for the sound, one for the mail program and two for the folder, in that
        // order. Entry 2 is therefore the mail program and entry 3 the first folder question.
        QCOMPARE(asked.size(), 5);
        using Kind = Prompt::PathQuestion::Kind;
        for (const Prompt::PathQuestion &q : asked)
            QCOMPARE(q.folder, f.files.folder());
        QCOMPARE(asked[0].kind, Kind::OpenFile);
        QCOMPARE(asked[0].filters, QStringList{QStringLiteral("Sounds (*.wav)")});
        QCOMPARE(asked[2].filters, QStringList{QStringLiteral("Programs (*)")});
        QCOMPARE(asked[3].kind, Kind::Folder);
        QCOMPARE(asked[3].title, QStringLiteral("Wählen Sie bitte, bitte einen Ordner:"));
    }

    void trayMenuOpensOneDialogAndBuildsItAnew()
    {
        DialogFixture f;
        // The shell opens its own dialogs here, so open() of the fixture is not used. Declared
        // after the fixture, the shell is destroyed before the checker it was given.
        cTrayShell shell(*f.checker);
        QAction *entry = nullptr;
        for (QAction *action : shell.menu()->actions()) {
            if (action->text() == QStringLiteral("Configuration"))
                entry = action;
        }
        QVERIFY(entry && entry->isEnabled());
        entry->trigger();
        QPointer<cConfigDialog> first = shell.configDialog();
        QVERIFY(first && first->isVisible());
        // Moves away from the first mailbox and the first tab. The second dialog can then show
        // both at 0 only if it was built anew.
        option(*first, 4)->click();
        control<QTabWidget>(*first, "TabStrip1")->setCurrentIndex(2);
        checkBox(*first, "chkMDaemonActivate")->setChecked(true);
        entry->trigger();
        QCOMPARE(shell.configDialog(), first.data()); // brought forward, not built again
        first->close();
        QTRY_VERIFY(!first);
        // The mail server's entry follows the stored flag.
        QAction *mailServer = shell.menu()->actions().at(3);
        QCOMPARE(mailServer->text(), QStringLiteral("Process Mail Server"));
        QVERIFY(mailServer->isVisible());

        entry->trigger();
        cConfigDialog *second = shell.configDialog();
        QVERIFY(second);
        QCOMPARE(second->ShownMailbox(), 0);
        QCOMPARE(control<QTabWidget>(*second, "TabStrip1")->currentIndex(), 0);
        checkBox(*second, "chkMDaemonActivate")->setChecked(false);
        second->close();
        // Checked right after close() with no waiting, so the menu must be updated while the
        // dialog closes and not when it is deleted.
        QVERIFY(!mailServer->isVisible());
    }
};

// Widgets need a QApplication, which this main function creates before the tests run.
QTEST_MAIN(TestConfigDialog)
#include "tst_configdialog.moc"
