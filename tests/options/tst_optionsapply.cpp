// OK and Apply: numbers bounded in place and written, the folder checks, the firewall switch,
// the forced address, the speed unit, and what Cancel and the next opening show.

#include "cgrapher.h"
#include "clvmanager.h"
#include "optionsfixture.h"
#include "smalldisk.h"
#include "tabstrip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

// A test fills the dialog's controls, clicks a real button, and then compares up to four places:
// the control, the globals, the ini file and the messages recorded by the fixture. Checking
// several matters because a refused value may stay in its box while the old one stays in the
// settings.
class tst_OptionsApply : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void numbers_data();
    void numbers();
    void graphMaximumCallsTheGraphOnlyWhenChanged();
    void folders_data();
    void folders();
    void okOnAFullDisk();
    void firewallFlips();
    void forcedAddress_data();
    void forcedAddress();
    void speedUnitConvertsOnce();
    void unknownConnectionSpeed();
    void cancelThenReopen();
    void helpAndForum();

private:
    // Finds a box by its object name so that the table in numbers_data() can name it as text. The
    // result is null for a name that does not exist, and callers use it unchecked.
    QLineEdit *box(const QString &name) const { return f.dialog->findChild<QLineEdit *>(name); }
    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    OptionsFixture f;
    // Lives as long as the test object, so the folders made in it are shared by all tests, whereas
    // the fixture is started anew for each.
    QTemporaryDir m_folders;
};

void tst_OptionsApply::init()
{
    // Comes first because the controls set below are reached through the started fixture.
    f.start();
    // Two folders that pass the checks, so that only the case at hand fails.
    const QString downloads = m_folders.filePath("downloads");
    const QString temporary = m_folders.filePath("temp");
    // mkpath() also succeeds for a folder that already exists, which it does from the second test
    // on.
    QDir().mkpath(downloads);
    QDir().mkpath(temporary);
    f.c().Save_Path->setText(downloads);
    f.c().lblTempPath->setText(temporary);
}

void tst_OptionsApply::cleanup()
{
    // QTest calls cleanup() after a failed row too, so the next init() finds the fixture stopped.
    f.stop();
}

void tst_OptionsApply::numbers_data()
{
    // The columns are the box, its ini key and section, the text typed, the text in the box after
    // Apply, and the value in the file. "shown" and "stored" differ where a text is left standing
    // but not stored as it is.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");

    // Below the range: 5 is raised to the lower bound 60, and the box is rewritten to show what
    // was stored.
    QTest::newRow("retry 5") << "txtRetryDelay"
                             << "RetryDelay"
                             << "Downloads"
                             << "5"
                             << "60"
                             << "60";
    QTest::newRow("retry 20000") << "txtRetryDelay"
                                 << "RetryDelay"
                                 << "Downloads"
                                 << "20000"
                                 << "10000"
                                 << "10000";
    // 90.5 lies within the range, so the box keeps it, but a whole number is stored. A half goes
    // to the even neighbour: 90.5 gives 90, and 91.5 in the next row gives 92 and not 91.
    QTest::newRow("retry 90.5 to even") << "txtRetryDelay"
                                        << "RetryDelay"
                                        << "Downloads"
                                        << "90.5"
                                        << "90.5"
                                        << "90";
    QTest::newRow("retry 91.5 to even") << "txtRetryDelay"
                                        << "RetryDelay"
                                        << "Downloads"
                                        << "91.5"
                                        << "91.5"
                                        << "92";
    QTest::newRow("retry -7") << "txtRetryDelay"
                              << "RetryDelay"
                              << "Downloads"
                              << "-7"
                              << "60"
                              << "60";
    // A text that is no number is not corrected on screen: the box keeps 9x while 60 goes to the
    // file. The empty box in the next row behaves the same.
    QTest::newRow("retry no number") << "txtRetryDelay"
                                     << "RetryDelay"
                                     << "Downloads"
                                     << "9x"
                                     << "9x"
                                     << "60";
    QTest::newRow("retry empty") << "txtRetryDelay"
                                 << "RetryDelay"
                                 << "Downloads"
                                 << ""
                                 << ""
                                 << "60";
    QTest::newRow("push time 5") << "txtPushDelay"
                                 << "PushTime"
                                 << "Downloads"
                                 << "5"
                                 << "30"
                                 << "30";
    QTest::newRow("push time 45") << "txtPushDelay"
                                  << "PushTime"
                                  << "Downloads"
                                  << "45"
                                  << "45"
                                  << "45";
    QTest::newRow("push tries 5000") << "txt_Push_Tries"
                                     << "NumberOfPushAttempts"
                                     << "Downloads"
                                     << "5000"
                                     << "999"
                                     << "999";
    // Zero is a valid number of tries and must not be raised, unlike in the retry and push time
    // boxes.
    QTest::newRow("push tries 0") << "txt_Push_Tries"
                                  << "NumberOfPushAttempts"
                                  << "Downloads"
                                  << "0"
                                  << "0"
                                  << "0";
    QTest::newRow("hits 0") << "txt_Search_Num_To_Return"
                            << "MaxHitsReturned"
                            << "Shared"
                            << "0"
                            << "10"
                            << "10";
    // Too large a number does not go to the nearest bound here: 256 becomes 10, the same as 0
    // does. 255 in the next row is still accepted as typed.
    QTest::newRow("hits 256") << "txt_Search_Num_To_Return"
                              << "MaxHitsReturned"
                              << "Shared"
                              << "256"
                              << "10"
                              << "10";
    QTest::newRow("hits 255") << "txt_Search_Num_To_Return"
                              << "MaxHitsReturned"
                              << "Shared"
                              << "255"
                              << "255"
                              << "255";
    QTest::newRow("graph 0") << "txtGraphLimit"
                             << "GraphMaximum"
                             << "General GUI"
                             << "0"
                             << "1"
                             << "1";
    // Here the upper bound is used as in the retry box: 20001 is cut to 10000.
    QTest::newRow("graph 20001") << "txtGraphLimit"
                                 << "GraphMaximum"
                                 << "General GUI"
                                 << "20001"
                                 << "10000"
                                 << "10000";
}

void tst_OptionsApply::numbers()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, section);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    // setText() does not run a validator, so texts that typing might not allow still reach the
    // checks made by Apply.
    box(name)->setText(typed);
    click(f.c().cmdApply);
    QCOMPARE(box(name)->text(), shown);
    // stored() takes the section before the key, the reverse of the column order.
    QCOMPARE(f.stored(section, key), stored);
    // Numbers are corrected without a word to the user.
    QVERIFY(f.questions.isEmpty());
}

void tst_OptionsApply::graphMaximumCallsTheGraphOnlyWhenChanged()
{
    // The box gets the value already in force, so this Apply has nothing to change and the
    // window's graph must not be called.
    f.c().txtGraphLimit->setText(QString::number(globals().GraphMaximum));
    click(f.c().cmdApply);
    QCOMPARE(f.window->graphCalls, 0);
    f.c().txtGraphLimit->setText("40");
    click(f.c().cmdApply);
    QCOMPARE(f.window->graphCalls, 1);
    QCOMPARE(globals().GraphMaximum, 40);
    // The caption comes from the graph itself, which shows that the new maximum of 40 arrived
    // there and not just in the globals.
    QCOMPARE(f.stub->graph().maxCaption(), QStringLiteral("Max: 40 KBps"));
}

void tst_OptionsApply::folders_data()
{
    // Folders are given relative to m_folders, or as an absolute or empty text that is used as it
    // stands. "messages" lists the expected box titles in order; an empty list means that both
    // checks pass.
    QTest::addColumn<QString>("downloads");
    QTest::addColumn<QString>("temporary");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("both fine") << "downloads"
                               << "temp" << QStringList();
    // On Linux /dev/shm is normally a memory filesystem of its own, so it is not on the same one
    // as the temporary folder of the test.
    QTest::newRow("two filesystems") << "downloads"
                                     << "/dev/shm" << QStringList({"Must be on Same Filesystem"});
    // Both texts name one folder although they differ by the slash, so the comparison cannot be
    // one of plain text.
    QTest::newRow("same folder, trailing slash")
        << "downloads"
        << "downloads/" << QStringList({"Same Directories"});
    // On a case-sensitive filesystem these are two different folders, so they must not be reported
    // as the same.
    QTest::newRow("letter case differs") << "Data"
                                         << "data" << QStringList();
    // Two empty texts count as the same folder, and that is the single message expected.
    QTest::newRow("both empty") << ""
                                << "" << QStringList({"Same Directories"});
}

void tst_OptionsApply::folders()
{
    QFETCH(QString, downloads);
    QFETCH(QString, temporary);
    QFETCH(QStringList, messages);
    // An empty text must stay empty: filePath("") would turn it into the path of m_folders and the
    // "both empty" row would test something else.
    const auto path = [this](const QString &folder) {
        return folder.isEmpty() || folder.startsWith('/') ? folder : m_folders.filePath(folder);
    };
    // Values that no row types, so that the file shows plainly whether the old folders were kept
    // or the new ones written.
    globals().DownloadsDirectory = "/old/downloads";
    globals().TempDirectory = "/old/temp";
    f.c().Save_Path->setText(path(downloads));
    f.c().lblTempPath->setText(path(temporary));
    f.c().txtRetryDelay->setText("120");
    f.dialog->show();
    click(f.c().cmdOK);

    QCOMPARE(f.titles(), messages);
    // OK closes the dialog when there was nothing to complain about; after a message it stays open
    // for the folders to be corrected.
    QCOMPARE(f.dialog->isVisible(), !messages.isEmpty());
    // The rest is applied and written either way; the folders only when both checks passed.
    QCOMPARE(f.stored("Downloads", "RetryDelay"), QStringLiteral("120"));
    const bool passed = messages.isEmpty();
    QCOMPARE(f.stored("Downloads", "DownloadsDirectory"),
             passed ? path(downloads) : QStringLiteral("/old/downloads"));
    QCOMPARE(f.stored("Downloads", "TempDirectory"),
             passed ? path(temporary) : QStringLiteral("/old/temp"));
    // The boxes keep what was typed even when it was refused, so the user can mend it instead of
    // starting over.
    QCOMPARE(f.c().Save_Path->text(), path(downloads));
    for (const Prompt::Question &question : std::as_const(f.questions))
        QCOMPARE(question.icon, Prompt::Icon::Warning);
}

// Settings that cannot be stored are told in one error box, and OK leaves the dialog open
// for another try; the file keeps what it held.
void tst_OptionsApply::okOnAFullDisk()
{
    const QString disk = SmallDisk::folder();
    // With no folder to work in, the test hands over to runTestOnIt() and nothing below is run by
    // this call.
    if (disk.isEmpty())
        return SmallDisk::runTestOnIt();
    const QString ini = disk + "/corvalen.ini";
    const QByteArray before = "[Downloads]\r\nRetryDelay=90\r\n";
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    // Closing writes the buffered bytes out. This has to happen before the disk is filled, or the
    // starting content itself might not fit.
    file.close();
    // Points the settings at the file on the small disk, so that the OK below tries to write
    // there.
    cIniFile::instance().Ini_File = ini;
    QVERIFY(SmallDisk::fill(disk));
    f.c().txtRetryDelay->setText("120");
    f.dialog->show();
    click(f.c().cmdOK);

    QCOMPARE(f.titles(), QStringList{"Settings Not Saved"});
    // The message gives the file name without its folder, followed by the system's text for a full
    // disk.
    QCOMPARE(f.questions.first().text, QStringLiteral("corvalen.ini: No space left on device"));
    QCOMPARE(f.questions.first().icon, Prompt::Icon::Critical);
    QVERIFY(f.dialog->isVisible());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, line ends included: the file must still hold 90 and must
    // not have been emptied or half written by the failed attempt.
    QCOMPARE(file.readAll(), before);
}

void tst_OptionsApply::firewallFlips()
{
    Globals &g = globals();
    // The test is about the change from off to on, so it depends on starting with the switch off.
    QVERIFY(!g.Firewalled);
    f.engine->connections().setAllowIncoming(true);
    // The two boxes below are set to the opposite of what switching the firewall on must produce,
    // so the checks cannot pass by a value that was there before.
    f.c().chkFirewall->setChecked(true);
    f.c().chkIgnoreFirewall->setChecked(false);
    f.c().chkNoPush->setChecked(true);
    click(f.c().cmdApply);
    QVERIFY(g.Firewalled);
    // Switching on overrides what the two boxes said: IgnoreFirewall becomes true, TryPushes
    // false, and incoming connections are turned off. The boxes are then updated to match.
    QVERIFY(g.IgnoreFirewall);
    QVERIFY(!g.TryPushes);
    QVERIFY(f.c().chkIgnoreFirewall->isChecked());
    // Despite its name the box follows TryPushes directly: unchecked while that is false, and
    // checked again once it is true at the end of the test.
    QVERIFY(!f.c().chkNoPush->isChecked());
    QVERIFY(!f.engine->connections().AllowIncoming());
    QCOMPARE(f.stored("Searches", "IgnoreFirewall"), QStringLiteral("True"));

    // Applying again with the box as it is changes nothing.
    QSignalSpy flagsWritten(&f.engine->connections(), &cConnectionManager::connectFlagsChanged);
    // The firewall box is unchanged this time, so the unchecked box is taken as it is and not
    // overridden. The connection flags must not be written again, which the spy confirms.
    f.c().chkIgnoreFirewall->setChecked(false);
    click(f.c().cmdApply);
    QVERIFY(!g.IgnoreFirewall);
    QCOMPARE(flagsWritten.count(), 0);

    // Switching off is a change as well and reverses the set: pushes are tried again and incoming
    // connections are allowed.
    f.c().chkFirewall->setChecked(false);
    click(f.c().cmdApply);
    QVERIFY(!g.Firewalled);
    QVERIFY(g.TryPushes);
    QVERIFY(!g.IgnoreFirewall);
    QVERIFY(f.c().chkNoPush->isChecked());
    QVERIFY(f.engine->connections().AllowIncoming());
}

void tst_OptionsApply::forcedAddress_data()
{
    // "force" is the state of the box before OK and "forced" the state expected after it.
    // "storedAddress" is what the file holds, and "ownAddress" what the program reports as its
    // own.
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<QString>("storedAddress");
    QTest::addColumn<QString>("ownAddress");

    QTest::newRow("valid") << true << "8.8.4.4" << true << "8.8.4.4"
                           << "8.8.4.4";
    // A refused address leaves the earlier one in the file and the bound address in use. The next
    // row shows the same for an address that is well formed but private.
    QTest::newRow("not an address") << true << "999.1.1.1" << false << "1.2.3.4"
                                    << "127.0.0.9";
    QTest::newRow("private") << true << "192.168.1.2" << false << "1.2.3.4"
                             << "127.0.0.9";
    // With the box off the typed address is stored for later, but it does not take effect and no
    // message is shown.
    QTest::newRow("not forced") << false << "9.9.9.9" << false << "9.9.9.9"
                                << "127.0.0.9";
}

void tst_OptionsApply::forcedAddress()
{
    QFETCH(bool, force);
    QFETCH(QString, typed);
    QFETCH(bool, forced);
    QFETCH(QString, storedAddress);
    QFETCH(QString, ownAddress);
    globals().ForcedIP = "1.2.3.4";
    // This is the address the program falls back on when none is forced, so it is the expected own
    // address in three of the four rows.
    f.engine->pool().setBindAddress(QHostAddress(QStringLiteral("127.0.0.9")));
    f.c().chk_ForceIP->setChecked(force);
    f.c().txt_ForcedIP->setText(typed);
    f.dialog->show();
    click(f.c().cmdOK);

    // A refusal is a row that asked for forcing and did not get it. The "not forced" row also ends
    // unforced, but without a message and with the dialog closed.
    const bool refused = force && !forced;
    QCOMPARE(f.titles(), refused ? QStringList({"Invalid IP Entered"}) : QStringList());
    if (refused) {
        QCOMPARE(f.questions.first().text,
                 QStringLiteral("The IP entered is not valid, please correct it and try "
                                "enabling again."));
    }
    QCOMPARE(f.dialog->isVisible(), refused);
    // After a refusal the box is unchecked again, so the dialog does not claim a setting that is
    // not in force.
    QCOMPARE(f.c().chk_ForceIP->isChecked(), forced);
    QCOMPARE(globals().ForceIP, forced);
    QCOMPARE(f.stored("Network", "ForcedIP"), storedAddress);
    QCOMPARE(modMain::MyIPText(), ownAddress);
    // The label follows the address set, with no refresh of the dialog.
    QCOMPARE(f.c().label[3]->text(), QStringLiteral("Current IP: ") + ownAddress);
}

void tst_OptionsApply::speedUnitConvertsOnce()
{
    // The graph maximum is kept in KBps whichever unit is displayed; just the texts change. In
    // Kbps 20 is shown as 20 * 8 = 160.
    globals().GraphMaximum = 20;
    f.c().txtGraphLimit->setText("20");
    f.c().optSpeedDisplay[1]->setChecked(true);
    click(f.c().cmdApply);
    QCOMPARE(globals().SpeedFormat, qint16(1));
    QCOMPARE(f.window->speedCaption, QStringLiteral("Maximum upload speed [Kbps]"));
    QCOMPARE(f.window->speedText, QStringLiteral("160"));
    QCOMPARE(f.window->legend, QStringLiteral("Max: 160 Kbps"));
    // The unit has not changed since the last Apply, so the number must stay. Converting again
    // would make 1280 of it.
    click(f.c().cmdApply);
    QCOMPARE(f.window->speedText, QStringLiteral("160"));

    // Going back divides by 8, and 164 is chosen because it does not come out even: 164 / 8 =
    // 20.5.
    f.window->speedText = "164";
    f.c().optSpeedDisplay[0]->setChecked(true);
    click(f.c().cmdApply);
    QCOMPARE(globals().SpeedFormat, qint16(0));
    QCOMPARE(f.window->speedCaption, QStringLiteral("Maximum upload speed [KBps]"));
    // The box holds digits only: 20.5 is taken to the even 20, as the box's own rule does.
    QCOMPARE(f.window->speedText, QStringLiteral("20"));
    QCOMPARE(f.window->legend, QStringLiteral("Max: 20 KBps"));
    QCOMPARE(f.stored("General GUI", "SpeedFormat"), QStringLiteral("0"));
}

void tst_OptionsApply::unknownConnectionSpeed()
{
    // Settings are read when the fixture starts, so the value goes into the file and the fixture
    // is restarted to pick it up.
    writeIniValue(cIniFile::iniPathFor(f.home.path()), "Network", "ConnectionSpeed", "100");
    f.stop();
    f.start();
    QCOMPARE(globals().ConnectionSpeed, 100);
    // 100 matches no entry of the list. It is loaded as it is but shown as "Unknown", and Apply
    // then stores the value of that entry, 0, in its place.
    QCOMPARE(f.c().cmb_ConSpeed->currentText(), QStringLiteral("Unknown"));
    click(f.c().cmdApply);
    QCOMPARE(f.stored("Network", "ConnectionSpeed"), QStringLiteral("0"));

    f.c().cmb_ConSpeed->setCurrentIndex(f.c().cmb_ConSpeed->findText("T1"));
    click(f.c().cmdApply);
    // The stored figure is in kilobits, and the window shows it in bytes: 1000 / 8 = 125 KBps.
    QCOMPARE(f.stored("Network", "ConnectionSpeed"), QStringLiteral("1000"));
    // No upload has finished: the reported speed is the connection's.
    QCOMPARE(f.window->reportedSpeed, QStringLiteral("125 KBps"));
}

void tst_OptionsApply::cancelThenReopen()
{
    globals().RetryDelay = 90;
    // RefreshSettings() copies the settings into the controls, which is what the opening of the
    // dialog relies on in this test.
    f.dialog->RefreshSettings();
    f.dialog->show();
    f.c().txtRetryDelay->setText("300");
    f.c().chkIgnoreFull->setChecked(true);
    f.dialog->selectTab(6);
    f.c().txtIP[0]->setText("10.1.1.1");
    click(f.c().cmdAddNewIP[0]);
    // The host lists work on their store at once and do not wait for OK or Apply, which is why
    // Cancel cannot take this entry back.
    QCOMPARE(f.c().lstIP[0]->count(), 1);
    click(f.c().cmdCancel);
    QVERIFY(f.dialog->isHidden());
    QCOMPARE(f.c().txtRetryDelay->text(), QStringLiteral("300")); // until the next opening

    // The refresh is what throws away the cancelled edits: the 300 and the checked box are still
    // in the controls until this call.
    f.dialog->RefreshSettings();
    f.dialog->show();
    QCOMPARE(f.c().txtRetryDelay->text(), QStringLiteral("90"));
    QVERIFY(!f.c().chkIgnoreFull->isChecked());
    QCOMPARE(f.c().lstIP[0]->count(), 1); // a blocked host stays added
    QCOMPARE(globals().RetryDelay, 90);
}

void tst_OptionsApply::helpAndForum()
{
    // Without a site in the settings there is nothing to open, so both buttons start disabled.
    QVERIFY(!f.c().cmdHelp->isEnabled());
    QVERIFY(!f.c().cmdForum->isEnabled());
    f.stop();
    // The sites are written between stop() and start(), so that the starting fixture reads them
    // and enables the buttons.
    writeIniValue(cIniFile::iniPathFor(f.home.path()), "General GUI", "WebSite",
                  "http://corvalen.test");
    writeIniValue(cIniFile::iniPathFor(f.home.path()), "General GUI", "ForumSite",
                  "http://forum.corvalen.test/");
    f.start();
    QVERIFY(f.c().cmdHelp->isEnabled());
    f.dialog->show();
    // The help page depends on the tab in front: tab 5 leads to the page on search options.
    f.dialog->selectTab(5);
    click(f.c().cmdHelp);
    click(f.c().cmdForum);
    // The fixture records the addresses and the test compares them in click order. Help puts its
    // page path after the site, while the forum address is opened unchanged.
    QCOMPARE(f.opened, QList<QUrl>({QUrl("http://corvalen.test/helpfile/searchoption.phtml"),
                                    QUrl("http://forum.corvalen.test/")}));
}

// Unlike the list tests, this one shows widgets and clicks on them, so it needs the full
// application object that QTEST_MAIN creates.
QTEST_MAIN(tst_OptionsApply)
#include "tst_optionsapply.moc"
