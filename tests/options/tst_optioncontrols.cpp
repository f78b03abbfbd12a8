// The controls that act at once: the listening port and its key filters, the private network
// word on the wire, the skin folder and skins, the graph switch, folder pickers, explore
// buttons and the own web page.

#include "cgrapher.h"
#include "cskin.h"
#include "optionsfixture.h"
#include "reservedport.h"
#include "tabstrip.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The upper bound for waits on the network; a passing test moves on as soon as its condition
// holds.
constexpr int WaitMs = 20000;

} // namespace

class tst_OptionControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void port_data();
    void port();
    void closedDialogStillServesThePort();
    void keyFilters_data();
    void keyFilters();
    void networkWordOnTheWire();
    void networkWordButtons();
    void skins();
    void graphSwitch_data();
    void graphSwitch();
    void foldersAndExplore();
    void foldersRefused_data();
    void foldersRefused();
    void ownWebPage();
    void wormRuleStaysOn();

private:
    // The button's page is brought up first, so a test can click controls on different tabs
    // without choosing the tab itself.
    void click(QAbstractButton *button)
    {
        f.showPageOf(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // One fixture serves all the tests: init() starts it and cleanup() stops it, so settings,
    // dialog and recorded questions belong to a single test.
    OptionsFixture f;
};

void tst_OptionControls::init()
{
    f.start();
    // Keeps the listener on the loopback address, the same one that the tests' own sockets hold,
    // so that a port held there clashes. ownWebPage() changes it for its second half.
    f.engine->pool().setBindAddress(QHostAddress(QStringLiteral("127.0.0.1")));
}

void tst_OptionControls::cleanup()
{
    f.stop();
}

void tst_OptionControls::port_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("free") << "free";
    QTest::newRow("zero") << "zero";
    QTest::newRow("held") << "held";
    QTest::newRow("above the last port") << "above";
}

void tst_OptionControls::port()
{
    QFETCH(QString, kind);
    QTcpServer holder;
    // Holds its port for the whole test, which is what makes it unavailable in the "held" row.
    QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // The "zero" and "above" rows both get 0, so in the latter the first Update merely turns
    // listening off before the real attempt.
    const quint16 port = kind == "free"   ? reserveLoopbackPort()
                         : kind == "held" ? holder.serverPort()
                                          : 0;
    // Hidden at first, so that the checks below can tell whether Update brought the dialog back.
    f.dialog->hide();
    f.c().txt_Port->setText(QString::number(port));
    click(f.c().cmd_Update);
    if (kind == "above") {
        // Typed as it stands, refused with a word, the listener left as it was.
        const quint16 listening = f.engine->pool().listenPort();
        const qint32 setting = globals().Port;
        // Anything asked by the first Update is dropped, so the count below covers the refusal
        // alone.
        f.questions.clear();
        f.showPageOf(f.c().txt_Port);
        f.c().txt_Port->clear();
        // Typed key by key, so that the filter of the box is in play: it lets all five digits
        // through, and the range is judged only by Update.
        QTest::keyClicks(f.c().txt_Port, QStringLiteral("99999"));
        QCOMPARE(f.c().txt_Port->text(), QStringLiteral("99999"));
        click(f.c().cmd_Update);
        QCOMPARE(f.questions.size(), 1);
        QCOMPARE(f.questions.first().title, QStringLiteral("Invalid Port"));
        QVERIFY(f.questions.first().text.startsWith(QLatin1String("99999 is not a port")));
        // Neither the running listener nor the stored port may change on a refusal.
        QCOMPARE(f.engine->pool().listenPort(), listening);
        QCOMPARE(globals().Port, setting);
        return;
    }

    QLabel *label = f.c().lbl_Port;
    if (kind == "free") {
        QCOMPARE(label->text(), QStringLiteral("Current port: %1").arg(port));
        QVERIFY(!label->font().bold());
        QCOMPARE(globals().Port, qint32(port));
        QTcpSocket client;
        client.connectToHost(QStringLiteral("127.0.0.1"), port);
        // A real connection shows that the port is open, not just named in the label.
        QVERIFY(client.waitForConnected(WaitMs));
        // Success leaves a hidden dialog hidden; only the port that can't be opened calls for the
        // user.
        QVERIFY(f.dialog->isHidden());
    } else if (kind == "zero") {
        QCOMPARE(label->text(), QStringLiteral("Listening Disabled"));
        QCOMPARE(globals().Port, 0);
        QVERIFY(f.dialog->isHidden());
    } else {
        QCOMPARE(label->text(), QStringLiteral("Port unavailable, please try a different one."));
        QVERIFY(label->font().bold());
        // The dialog comes up on the page that holds the port.
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.dialog->selectedTab(), int(frmOptions::InternetConnectionTab));
        // The page itself must be usable as well, not just its tab selected.
        QVERIFY(f.c().picOptions[3]->isEnabled());
    }
}

void tst_OptionControls::closedDialogStillServesThePort()
{
    f.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
    // close() returns false because the dialog doesn't accept the close event. Its controls have
    // to go on working afterwards.
    QVERIFY(!f.dialog->close());
    const quint16 port = reserveLoopbackPort();
    f.showPageOf(f.c().txt_Port);
    f.c().txt_Port->setText(QString::number(port));
    // Enter in the box opens it as Update does.
    QTest::keyClick(f.c().txt_Port, Qt::Key_Return);
    QCOMPARE(f.engine->pool().listenPort(), port);
    QCOMPARE(f.c().lbl_Port->text(), QStringLiteral("Current port: %1").arg(port));
}

void tst_OptionControls::keyFilters_data()
{
    QTest::addColumn<QString>("name");
    // Typed text goes in as key presses and pasted text through the clipboard, since a filter that
    // watches keys alone would let a paste through.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    // The letter and the minus sign are dropped and the digits keep their order: 6a3-4 becomes
    // 634.
    QTest::newRow("port letters") << "txt_Port"
                                  << "6a3-4"
                                  << ""
                                  << "634";
    QTest::newRow("port pasted") << "txt_Port"
                                 << ""
                                 << "1x2 3"
                                 << "123";
    // The filter looks at characters, not at the value, so a number above the highest port stays
    // as typed. The refusal comes with Update, as in port().
    QTest::newRow("port above 65535") << "txt_Port"
                                      << "655369"
                                      << ""
                                      << "655369";
    QTest::newRow("port ctrl keys") << "txt_Port"
                                    << "12"
                                    << ""
                                    << "12";
    // The point goes too, so 2.5 turns into 25 and not into 2.
    QTest::newRow("hits") << "txt_Search_Num_To_Return"
                          << "2.5e"
                          << ""
                          << "25";
    // The minus sign is removed and the rest kept; the paste isn't refused as a whole.
    QTest::newRow("hits pasted") << "txt_Search_Num_To_Return"
                                 << ""
                                 << "-7"
                                 << "7";
    QTest::newRow("push tries") << "txt_Push_Tries"
                                << "+9!"
                                << ""
                                << "9";
    // Boxes without the filter take what is typed; the apply judges them.
    QTest::newRow("retry free text") << "txtRetryDelay"
                                     << "9.5x"
                                     << ""
                                     << "9.5x";
}

void tst_OptionControls::keyFilters()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    // Found by its object name, so the rows can name boxes of different pages.
    auto *box = f.dialog->findChild<QLineEdit *>(name);
    QVERIFY(box);
    box->show();
    f.showPageOf(box);
    f.dialog->show();
    box->clear();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); // selects; types nothing
    // Drops the selection made by Ctrl+A; the paste would otherwise replace the text instead of
    // adding to it.
    QTest::keyClick(box, Qt::Key_End);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        box->paste();
    }
    QCOMPARE(box->text(), shown);
    QTest::keyClick(box, Qt::Key_Backspace);
    // Backspace has to pass the filter although it is no digit: 634 becomes 63.
    QCOMPARE(box->text(), shown.chopped(1));
}

void tst_OptionControls::networkWordOnTheWire()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    f.dialog->selectTab(6);
    f.c().txt_Conn_Str->setText("abc");
    click(f.c().cmd_Apply_New_Connects);
    // The word is filled up with blanks to eight characters and a blank follows before CONNECT, so
    // "abc" is followed by six. The label shows the eight characters alone.
    QCOMPARE(globals().ConnectString, QStringLiteral("abc      CONNECT/0.4"));
    QCOMPARE(globals().ConnectOKString, QStringLiteral("abc      OK"));
    QCOMPARE(f.c().lbl_Conn_Str->text(), QStringLiteral("abc     "));

    f.engine->connections().AddNewConnection(
        QStringLiteral("127.0.0.1:%1").arg(listener.serverPort()));
    // The engine works from the event loop: wait by running it.
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingConnections(), WaitMs);
    QTcpSocket *peer = listener.nextPendingConnection();
    // The greeting on the wire is the connect string and two line feeds, without carriage returns.
    const QByteArray expected = "abc      CONNECT/0.4\n\n";
    QByteArray received;
    QDeadlineTimer deadline(WaitMs);
    // TCP may deliver the greeting in pieces, so bytes are gathered up to the expected length. On
    // time-out the comparison below fails and shows what did arrive.
    while (received.size() < expected.size() && !deadline.hasExpired()) {
        QTest::qWait(20);
        received += peer->readAll();
    }
    QCOMPARE(received, expected);
}

void tst_OptionControls::networkWordButtons()
{
    Globals &g = globals();
    cConnectionManager &connections = f.engine->connections();
    // Switched on first, so that the apply has something to switch off.
    connections.setAutoConnect(true);
    // An empty word is eight blanks; applying it switches auto-connect off.
    f.c().txt_Conn_Str->clear();
    click(f.c().cmd_Apply_New_Connects);
    // Eight blanks for the word and one before CONNECT make nine.
    QCOMPARE(g.ConnectString, QStringLiteral("         CONNECT/0.4"));
    QVERIFY(!connections.AutoConnect());

    // The same word again changes nothing.
    f.c().txt_Conn_Str->setText("abc");
    click(f.c().cmd_Apply_New_Connects);
    // A marker that no apply would write: if the next click stored the string again, it would be
    // gone.
    g.ConnectString = "changed";
    // The label holds the padded "abc     ", so the padded form has to count as the same word too.
    f.c().txt_Conn_Str->setText(f.c().lbl_Conn_Str->text());
    click(f.c().cmd_Apply_New_Connects);
    QCOMPARE(g.ConnectString, QStringLiteral("changed"));

    // Reset goes back to the public network and leaves auto-connect alone.
    connections.setAutoConnect(true);
    QSignalSpy flagsWritten(&connections, &cConnectionManager::connectFlagsChanged);
    click(f.c().cmd_Restore_Connects);
    QCOMPARE(g.ConnectString, QStringLiteral("GNUTELLA CONNECT/0.4"));
    QCOMPARE(g.ConnectOKString, QStringLiteral("GNUTELLA OK"));
    // The public word has eight letters already, so no blanks are added.
    QCOMPARE(f.c().txt_Conn_Str->text(), QStringLiteral("GNUTELLA"));
    QCOMPARE(f.c().lbl_Conn_Str->text(), QStringLiteral("GNUTELLA"));
    QVERIFY(connections.AutoConnect());
    // Not even a write of the same value: the signal must not come at all.
    QCOMPARE(flagsWritten.count(), 0);
    // The public word is in force by now, so a second Reset has nothing to do and leaves this
    // marker alone.
    g.ConnectString = "again";
    click(f.c().cmd_Restore_Connects);
    QCOMPARE(g.ConnectString, QStringLiteral("again"));
}

void tst_OptionControls::skins()
{
    QTemporaryDir skins;
    // The one real bitmap among the files. Those made below are empty and serve the listing, and
    // a.bmp also as a skin that can't be loaded.
    QImage sheet(410, 146, QImage::Format_RGB32);
    sheet.fill(Qt::darkCyan);
    QVERIFY(sheet.save(skins.filePath("Blue.BMP"), "BMP"));
    for (const char *name : {"a.bmp", "c.Bmp", "notes.txt"}) {
        QFile file(skins.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Made in reverse order, so that the sorted list can't come out right by chance.
    QDir(skins.path()).mkdir("winter");
    QDir(skins.path()).mkdir("autumn");

    // The answer that the next folder picker gets from the fixture.
    f.nextFolder = skins.path();
    click(f.c().cmd_Change_Skin);
    QCOMPARE(f.pathQuestions.last().title, QStringLiteral("Select your skins folder:"));
    // Both settings follow from the picker itself, without an apply.
    QCOMPARE(globals().SkinDirectory, skins.path());
    QCOMPARE(globals().LastBrowsedFolder, skins.path());
    const auto texts = [](const QListWidget *list) {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries.append(list->item(i)->text());
        return entries;
    };
    // The ending is matched in any case, which leaves out notes.txt. The order is by character
    // code, so the capital B comes before the small a.
    QCOMPARE(texts(f.c().file_Skin), QStringList({"Blue.BMP", "a.bmp", "c.Bmp"}));
    QCOMPARE(texts(f.c().lst_Skins), QStringList({"autumn", "winter"}));

    f.dialog->show();
    f.dialog->selectTab(4);
    QListWidget *files = f.c().file_Skin;
    // Item views take mouse events on their viewport, and visualItemRect() gives its rectangle in
    // those coordinates.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(files->item(0)).center());
    QCOMPARE(globals().SkinName, skins.filePath("Blue.BMP"));
    QCOMPARE(f.c().lblCurrentSkin->text(), QStringLiteral("Current skin: Blue.BMP"));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(files->item(1)).center());
    // The second item is a.bmp, which is empty and no image, so the skin falls back to the
    // default.
    QCOMPARE(f.c().lblCurrentSkin->text(), QStringLiteral("Current skin: Default"));

    // A new bitmap shows after Rescan Skins.
    QFile(skins.filePath("a.bmp")).copy(skins.filePath("z.bmp"));
    click(f.c().cmd_Rescan_Skins);
    // The three from before and the copy z.bmp.
    QCOMPARE(files->count(), 4);

    // The switch acts at once.
    f.c().chkSkin->setChecked(true);
    // The skin object and the stored setting must change together, in both directions.
    QVERIFY(f.stub->skin().Status());
    QVERIFY(globals().Skinning);
    f.c().chkSkin->setChecked(false);
    QVERIFY(!f.stub->skin().Status());
    QVERIFY(!globals().Skinning);
}

void tst_OptionControls::graphSwitch_data()
{
    QTest::addColumn<int>("screen");
    // The calls that the main window is expected to get, in order. On the uploads screen there are
    // none, although the switch itself still works.
    QTest::addColumn<QStringList>("shows");
    QTest::newRow("hosts screen") << 0 << QStringList({"show", "hide"});
    QTest::newRow("uploads screen") << 1 << QStringList();
}

void tst_OptionControls::graphSwitch()
{
    QFETCH(int, screen);
    QFETCH(QStringList, shows);
    f.window->screen = screen;
    f.c().chkDisplayGraph->setChecked(true);
    QVERIFY(f.stub->graph().Enabled);
    // The graph object and the setting follow the switch on either screen; only the showing
    // depends on the screen.
    QVERIFY(globals().GraphOn);
    f.c().chkDisplayGraph->setChecked(false);
    QVERIFY(!f.stub->graph().Enabled);
    QVERIFY(!globals().GraphOn);
    QCOMPARE(f.window->graphShows, shows);
}

void tst_OptionControls::foldersAndExplore()
{
    // Without a remembered folder, the picker's start can only come from the label.
    globals().LastBrowsedFolder.clear();
    // A name that looks like markup.
    const QString downloads = QStringLiteral("/srv/<b>down</b> loads");
    // No value stands for a cancelled picker, which must leave the label as it is.
    f.nextFolder = std::nullopt;
    const QString before = f.c().Save_Path->text();
    click(f.c().cmd_Save_Path);
    QCOMPARE(f.pathQuestions.last().title, QStringLiteral("Select a folder:"));
    // Each picker opens at the folder it changes.
    QVERIFY(!before.isEmpty());
    QCOMPARE(f.pathQuestions.last().folder, before);
    QCOMPARE(f.c().Save_Path->text(), before);

    f.nextFolder = downloads;
    click(f.c().cmd_Save_Path);
    QCOMPARE(f.c().Save_Path->text(), downloads);
    // Shown as it is named: drawn as the same text told to be plain.
    const QImage shown = f.c().Save_Path->grab().toImage();
    // Had the label taken the <b> as markup, the first picture would show bold text without the
    // tags and differ from this one.
    f.c().Save_Path->setTextFormat(Qt::PlainText);
    QCOMPARE(f.c().Save_Path->grab().toImage(), shown);
    f.nextFolder = "/srv/partial#1";
    const QString partial = f.c().lblTempPath->text();
    click(f.c().cmdSetTempPath);
    QCOMPARE(f.pathQuestions.last().folder, partial);
    // Again, cancelled: at the folders chosen.
    f.nextFolder = std::nullopt;
    click(f.c().cmd_Save_Path);
    QCOMPARE(f.pathQuestions.last().folder, downloads);
    click(f.c().cmdSetTempPath);
    QCOMPARE(f.pathQuestions.last().folder, QStringLiteral("/srv/partial#1"));
    QCOMPARE(f.c().lblTempPath->text(), QStringLiteral("/srv/partial#1"));
    // Nothing is stored before the apply.
    QVERIFY(globals().DownloadsDirectory != downloads);

    // The explore buttons open the folders shown, although those aren't stored yet.
    click(f.c().cmdBrowseDownloads);
    click(f.c().cmdViewTempPath);
    QCOMPARE(f.opened,
             QList<QUrl>({QUrl::fromLocalFile(downloads), QUrl::fromLocalFile("/srv/partial#1")}));
}

void tst_OptionControls::foldersRefused_data()
{
    QTest::addColumn<bool>("download");   // else the temporary folder
    QTest::addColumn<bool>("offered");    // the folder is the data folder, its default offered
    // Raw bytes and not a QString, because a name that isn't valid UTF-8 would not survive the
    // conversion.
    QTest::addColumn<QByteArray>("name"); // as the filesystem holds it
    QTest::addColumn<QString>("words");

    QTest::newRow("download, line break")
        << true << false << QByteArray("new\nline")
        << "cannot be the download folder: its name holds a line break";
    // The byte E9 opens a three-byte sequence in UTF-8, and here the name ends right after it.
    QTest::newRow("download, not UTF-8")
        << true << false << QByteArray("caf\xE9")
        << "cannot be the download folder: its name is not valid UTF-8";
    // A lone carriage return counts as a line break just as a line feed does.
    QTest::newRow("temporary, carriage return")
        << false << false << QByteArray("new\rline")
        << "cannot be the temporary folder: its name holds a line break";
    QTest::newRow("temporary, not UTF-8")
        << false << false << QByteArray("caf\xE9")
        << "cannot be the temporary folder: its name is not valid UTF-8";
    // The folder at fault is the data folder, and the default below it inherits the line feed in
    // its path.
    QTest::newRow("temporary offered in the data folder, line break")
        << false << true << QByteArray("data\nfolder")
        << "cannot be the temporary folder: its name holds a line break";
}

// The settings would bring such a folder back as another, or as none: refused as the picker
// gives it, told once, OK storing the folder shown before; or refused by OK as offered, and
// left out of the settings, whose next load offers it again.
void tst_OptionControls::foldersRefused()
{
    QFETCH(bool, download);
    QFETCH(bool, offered);
    QFETCH(QByteArray, name);
    QFETCH(QString, words);
    const QByteArray folder = QFile::encodeName(f.home.path()) + '/' + name;
    // The system call takes the bytes as they are, so the folder gets exactly the name of the row.
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    // Removed by hand: Qt's recursive removal does not see a name that is not UTF-8.
    const auto removeFolder = qScopeGuard([&] { ::rmdir(folder.constData()); });
    QLabel *shown = download ? f.c().Save_Path : f.c().lblTempPath;
    // What the settings must hold after OK: the folder shown before the refused choice, unless the
    // offered branch below replaces it.
    QString kept = shown->text();
    const QString key = download ? "DownloadsDirectory" : "TempDirectory";

    if (offered) {
        // Settings that leave the temporary folder to its default, in the data folder.
        IniFile settings(cIniFile::iniPathFor(f.home.path()));
        // An empty value makes the load fall back on the default folder. It has to be saved before
        // the load below, which reads the file.
        settings.setValue("Downloads", key, "");
        QVERIFY(settings.save());
        globals().ProgramFolder = QFile::decodeName(folder);
        cIniFile::instance().Get_Ini_File();
        f.dialog->RefreshSettings();
        QCOMPARE(shown->text(), QFile::decodeName(folder) + "/temp");
        // Stands for a key that isn't in the settings: OK leaves the refused default out instead
        // of writing it.
        kept = "<none>";
    } else {
        f.nextFolder = QFile::decodeName(folder);
        click(download ? f.c().cmd_Save_Path : f.c().cmdSetTempPath);
        // The picker's choice is refused on the spot, before OK, and the label keeps the old
        // folder.
        QCOMPARE(f.titles(), QStringList{"Invalid Folder"});
        QCOMPARE(shown->text(), kept);
    }
    f.dialog->show();
    click(f.c().cmdOK);
    // Still one question in all: a folder refused by the picker isn't complained about again,
    // while an offered one is first refused here.
    QCOMPARE(f.titles(), QStringList{"Invalid Folder"});
    QVERIFY2(f.questions.first().text.contains(words), qPrintable(f.questions.first().text));
    QCOMPARE(f.stored("Downloads", key), kept);
}

void tst_OptionControls::ownWebPage()
{
    f.engine->pool().listenOnFreePort();
    const quint16 port = f.engine->pool().listenPort();
    click(f.c().cmdViewWebInterface);
    // The address is built from the port really in use, which the system chose, and the address
    // the pool is bound to.
    QCOMPARE(f.opened, QList<QUrl>({QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port))}));

    // Listening on every address: the own address.
    f.opened.clear();
    // A null address stands for listening everywhere. It can't be put into a URL, so the page is
    // opened at the address set below.
    f.engine->pool().setBindAddress(QHostAddress());
    modMain::SetMyIP("10.20.30.40");
    click(f.c().cmdViewWebInterface);
    // value(0) gives an empty URL if nothing was opened, so the test fails with a comparison
    // instead of reading past the list.
    QCOMPARE(f.opened.value(0).host(), QStringLiteral("10.20.30.40"));
}

void tst_OptionControls::wormRuleStaysOn()
{
    f.dialog->show();
    f.dialog->selectTab(5);
    // It has to be on beforehand, or the check after the click would prove nothing.
    QVERIFY(f.c().chkMandragore->isChecked());
    click(f.c().chkMandragore);
    QVERIFY(f.c().chkMandragore->isChecked());
}

// Widgets need a full QApplication, so the variant without a GUI won't do here.
QTEST_MAIN(tst_OptionControls)
#include "tst_optioncontrols.moc"
