/*
 * Drives the setup wizard from the agreement through the connection, downloads and sharing pages
 * to the done page, and checks what it asks, shows and stores. Before a test runs, init makes a
 * fresh folder, puts scripted askers in place of the real dialogs and starts a wizard on that
 * folder. The askers log what they are asked and take their replies from shared lists, so a test
 * must fill those lists before the click that raises the question. The wizard's two signals are
 * counted, and the ini file in the test's folder shows what was saved.
 */
#include "cinifile.h"
#include "frm_setup.h"
#include "globals.h"
#include "inifile.h"
#include "prompt.h"
#include "urlopener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using Prompt::Answer;

// The setup wizard driven through its own buttons, its questions answered as scripted.
class tst_SetupWizard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void doneWritesTheWizardKeys_data();
    void doneWritesTheWizardKeys();
    void foldersRefused_data();
    void foldersRefused();
    void missingFolders_data();
    void missingFolders();
    void downloadFolderSharedOnce();
    void chosenFoldersRefused_data();
    void chosenFoldersRefused();
    void pickersStartAtTheFolderShown();
    void extensions();
    void sharingChoice();
    void cannotBeClosed();
    void declining();
    void onlineHelp();

private:
    frm_Setup &wizard() { return *m_wizard; }
    // Looks a control up by object name and type together; a wrong type counts as not found.
    // qFatal ends the whole run, so callers use the result without a null check.
    template <typename T = QWidget> T *control(const QString &name)
    {
        T *widget = m_wizard->findChild<T *>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    // The button reacts before mouseClick returns, and the scripted askers reply in place, so a
    // caller can check the outcome on its next line.
    void click(const QString &name)
    {
        QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton);
    }
    // From the agreement to the downloads page.
    void toDownloads()
    {
        // The first click accepts the agreement, the second leaves the connection page with its
        // settings as they are.
        click("cmd_Next");
        click("cmd_Next");
        QCOMPARE(wizard().step(), QStringLiteral("down"));
    }
    // Writes straight into the two labels, bypassing the folder pickers. This works because Next
    // and the pickers take the folders from the label texts.
    void setFolders(const QString &download, const QString &temporary)
    {
        control<QLabel>("lbl_Download_Path")->setText(download);
        control<QLabel>("lblTempPath")->setText(temporary);
    }
    // Gives the entries in row order and keeps empty ones, so comparisons also cover order and
    // blanks.
    QStringList items(const QString &list)
    {
        QStringList texts;
        const QListWidget *widget = control<QListWidget>(list);
        for (int i = 0; i < widget->count(); ++i)
            texts.append(widget->item(i)->text());
        return texts;
    }
    QString ini() const { return m_dir->filePath("corvalen.ini"); }
    // A first start on the data folder: the wizard offers the temporary folder in it, and the
    // download folder in the test's folder (the desktop's is not the test's).
    void startOn(const QString &dataFolder)
    {
        // Clears what an earlier test or an earlier start left behind, before the new data folder
        // is set.
        resetGlobals();
        Globals &g = globals();
        g.ProgramFolder = dataFolder;
        // The path must be set before the load. No file exists there yet, which is what makes this
        // a first start and turns RunSetupWizard on.
        cIniFile::instance().Ini_File = ini();
        cIniFile::instance().Get_Ini_File();
        QVERIFY(g.RunSetupWizard);
        // Set after the load, which could otherwise replace it, and before the wizard is built,
        // which shows it.
        g.DownloadsDirectory = m_dir->filePath("Corvalen Downloads");
        // On a second start within one test this also deletes the wizard that init made, and its
        // signal connections go with it.
        m_wizard = std::make_unique<frm_Setup>();
        // Counted rather than flagged, so that a signal sent twice fails the comparison with 1.
        connect(m_wizard.get(), &frm_Setup::declined, this, [this] { ++m_declined; });
        connect(m_wizard.get(), &frm_Setup::completed, this, [this] { ++m_completed; });
        m_wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_wizard.get()));
    }
    QString saveScreenshot(const QString &name)
    {
        // The picture goes to the working directory, not the test's folder, so it outlives
        // cleanup. Data rows use the same names, so a later row overwrites the pictures of an
        // earlier one.
        const QString path = QDir::current().filePath(name + ".png");
        m_wizard->grab().save(path);
        return path;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frm_Setup> m_wizard;
    // Each question in the order it was asked; tests clear it to leave out questions raised on the
    // way to the step they check.
    QList<Prompt::Question> m_asked;
    QList<Answer> m_answers; // taken in turn; Yes or OK when used up
    // Taken in turn by the folder pickers; once used up, a picker gets no folder, as if cancelled.
    QList<QString> m_chosenFolders;
    QStringList m_startFolders; // where each folder picker opened
    int m_declined = 0;
    int m_completed = 0;
};

// QtTest calls this before each test function and again before each data row, so rows share no
// folder, answers or wizard.
void tst_SetupWizard::init()
{
    // The X's are replaced to give a unique name. The folder lies under the working directory
    // rather than the system's temporary one, which may itself be in shared memory and would make
    // foldersRefused skip a row.
    m_dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + "/wizard-XXXXXX");
    QVERIFY(m_dir->isValid());
    m_asked.clear();
    m_answers.clear();
    m_chosenFolders.clear();
    m_startFolders.clear();
    m_declined = m_completed = 0;
    // Both askers are installed before startOn, so no real dialog can block the run.
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_asked.append(question);
        // An answer is used up even when the question carries no reply function, so m_answers
        // needs one entry for each question, notices included, up to the last one that matters.
        const Answer answer =
            m_answers.isEmpty() ? Prompt::defaultAnswer(question) : m_answers.takeFirst();
        if (reply)
            reply(answer);
    });
    Prompt::setPathAsker([this](const Prompt::PathQuestion &question, Prompt::PathReply reply) {
        m_startFolders.append(question.folder);
        // The explicit optional gives both branches a common type; nullopt and a plain QString
        // have none.
        reply(m_chosenFolders.isEmpty() ? std::nullopt
                                        : std::optional<QString>(m_chosenFolders.takeFirst()));
    });
    startOn(m_dir->path());
}

// Runs after a failed test too. The wizard goes first, while the askers and the folder still
// exist. The URL handler must be dropped because the one in onlineHelp refers to a local list of
// that test.
void tst_SetupWizard::cleanup()
{
    m_wizard.reset();
    Prompt::setAsker({});
    Prompt::setPathAsker({});
    UrlOpener::setHandler({});
    m_dir.reset();
}

void tst_SetupWizard::doneWritesTheWizardKeys_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<bool>("firewalled");
    // ConnectionSpeed, GraphMaximum, MaximumHosts, MaximumTotalUploads,
    // MaximumPerHostUploads, MaximumUploadSpeed, MaximumTotalDownloads
    QTest::addColumn<QStringList>("figures");

    // No row uses Modem, the speed selected at the start, so a row passes only if its own choice
    // reached the file.
    QTest::newRow("Unknown, open")
        << "Unknown" << false << QStringList{"0", "50", "4", "2", "1", "30", "2"};
    QTest::newRow("T3/LAN, firewalled")
        << "T3/LAN" << true << QStringList{"10000", "500", "10", "6", "1", "200", "6"};
    QTest::newRow("ISDN, firewalled")
        << "ISDN" << true << QStringList{"64", "100", "6", "3", "1", "50", "3"};
}

// Goes through the pages once, then checks the saved file twice: first that it holds exactly the
// expected keys, then that the values follow from the choices made.
void tst_SetupWizard::doneWritesTheWizardKeys()
{
    QFETCH(QString, speed);
    QFETCH(bool, firewalled);
    QFETCH(QStringList, figures);

    QCOMPARE(control<QComboBox>("cmb_Speed")->currentText(), QStringLiteral("Modem"));
    click("cmd_Next");
    QCOMPARE(wizard().step(), QStringLiteral("conn"));
    QCOMPARE(control<QPushButton>("cmd_Next")->text(), QStringLiteral("Next"));
    QCOMPARE(control<QPushButton>("cmdBad")->text(), QStringLiteral("Back"));
    control<QComboBox>("cmb_Speed")->setCurrentText(speed);
    // The check box may be wider than its box and text, and a click at its centre could then miss.
    // This one lands 8 pixels from the left edge at half height, on the box itself.
    if (firewalled)
        QTest::mouseClick(control<QCheckBox>("chkFirewall"), Qt::LeftButton, {},
                          QPoint(8, control<QCheckBox>("chkFirewall")->height() / 2));
    QCOMPARE(control<QCheckBox>("chkFirewall")->isChecked(), firewalled);
    saveScreenshot("wizard-connection");
    click("cmd_Next");
    saveScreenshot("wizard-downloads");
    // Both folders are missing: each is made on Yes.
    click("cmd_Next");
    // One click raises both questions, the download folder's first. m_answers is empty here, so
    // both get the default answer, Yes.
    QCOMPARE(m_asked.size(), 2);
    QCOMPARE(m_asked.at(0).title, QStringLiteral("Directory Does Not Exist"));
    QVERIFY(m_asked.at(0).text.contains("download directory"));
    QVERIFY(m_asked.at(1).text.contains("temporary directory"));
    QVERIFY(QFileInfo(m_dir->filePath("Corvalen Downloads")).isDir());
    QVERIFY(QFileInfo(m_dir->filePath("temp")).isDir());
    QCOMPARE(wizard().step(), QStringLiteral("up"));
    saveScreenshot("wizard-shared");
    click("cmd_Next");
    QCOMPARE(control<QPushButton>("cmd_Next")->text(), QStringLiteral("Done"));
    saveScreenshot("wizard-done");
    QVERIFY(!QFile::exists(ini())); // nothing is written before Done
    click("cmd_Next");

    QCOMPARE(m_completed, 1);
    QVERIFY(!wizard().isVisible());
    IniFile file;
    QVERIFY(file.load(ini()));
    QStringList keys;
    QString section;
    // Collects "section/key" names. For "[Network]" the bracket closes at index 8, so 7 characters
    // are taken; a following "Firewalled=True" then gives "Network/Firewalled". Lines with neither
    // form are skipped.
    for (const QString &line : file.lines()) {
        if (line.startsWith(u'['))
            section = line.mid(1, line.indexOf(u']') - 1);
        else if (line.contains(u'='))
            keys.append(section + "/" + line.left(line.indexOf(u'=')));
    }
    // Both lists are sorted, so the order in the file does not matter, but an extra, missing or
    // repeated key still fails.
    keys.sort();
    QStringList expected{"General GUI/Version",
                         "Network/ConnectionSpeed",
                         "Hosts/AllowIncoming",
                         "Network/Firewalled",
                         "Downloads/TryPushes",
                         "Searches/IgnoreFirewall",
                         "Shared/SharedDirectories",
                         "Shared/ShareAllFileTypes",
                         "Shared/SharedExtensions",
                         "Downloads/DownloadsDirectory",
                         "Downloads/TempDirectory",
                         "General GUI/GraphMaximum",
                         "Hosts/MaximumHosts",
                         "Uploads/MaximumTotalUploads",
                         "Uploads/MaximumPerHostUploads",
                         "Uploads/MaximumUploadSpeed",
                         "Downloads/MaximumTotalDownloads"};
    expected.sort();
    QCOMPARE(keys, expected);

    // An absent key yields a visible text, so it cannot be mistaken for a key stored empty.
    const auto value = [&](const char *section, const char *key) {
        return file.value(section, key).value_or("(missing)");
    };
    QCOMPARE(value("General GUI", "Version"), QStringLiteral("1.0.5"));
    // The order here must match that of the figures column.
    QCOMPARE((QStringList{value("Network", "ConnectionSpeed"), value("General GUI", "GraphMaximum"),
                          value("Hosts", "MaximumHosts"), value("Uploads", "MaximumTotalUploads"),
                          value("Uploads", "MaximumPerHostUploads"),
                          value("Uploads", "MaximumUploadSpeed"),
                          value("Downloads", "MaximumTotalDownloads")}),
             figures);
    const QString yes = QStringLiteral("True"), no = QStringLiteral("False");
    // Firewalled and IgnoreFirewall follow the check box; AllowIncoming and TryPushes are its
    // opposite.
    QCOMPARE(value("Network", "Firewalled"), firewalled ? yes : no);
    QCOMPARE(value("Hosts", "AllowIncoming"), firewalled ? no : yes);
    QCOMPARE(value("Downloads", "TryPushes"), firewalled ? no : yes);
    QCOMPARE(value("Searches", "IgnoreFirewall"), firewalled ? yes : no);
    // The download folder is shared although the test added nothing on the sharing page.
    QCOMPARE(value("Shared", "SharedDirectories"), m_dir->filePath("Corvalen Downloads"));
    QCOMPARE(value("Shared", "ShareAllFileTypes"), no);
    QCOMPARE(value("Shared", "SharedExtensions"), globals().SharedExtensions);
    QCOMPARE(value("Downloads", "TempDirectory"), m_dir->filePath("temp"));
}

void tst_SetupWizard::foldersRefused_data()
{
    QTest::addColumn<QString>("download"); // "@" stands for the test's folder
    QTest::addColumn<QString>("temporary");
    QTest::addColumn<QString>("title");

    QTest::newRow("empty temporary folder") << "@/d"
                                            << ""
                                            << "Download Path Required";
    // Both name one directory once the trailing slash is ignored, so a plain text comparison would
    // not catch it.
    QTest::newRow("same folder, trailing slash") << "@/d/"
                                                 << "@/d"
                                                 << "Same Directories";
    QTest::newRow("two filesystems") << "@/d"
                                     << "/dev/shm/corvalen-temp"
                                     << "Must be on Same Filesystem";
}

void tst_SetupWizard::foldersRefused()
{
    QFETCH(QString, download);
    QFETCH(QString, temporary);
    QFETCH(QString, title);
    // The row needs two filesystems. It is skipped when /dev/shm is not a mount of its own, or
    // when the test's folder lies on it as well.
    if (temporary.startsWith("/dev/shm") && (QStorageInfo("/dev/shm").rootPath() != "/dev/shm" ||
                                             QStorageInfo(m_dir->path()).rootPath() == "/dev/shm"))
        QSKIP("no shared-memory filesystem beside the build folder");

    toDownloads();
    setFolders(download.replace("@", m_dir->path()), temporary.replace("@", m_dir->path()));
    click("cmd_Next");
    // A single warning and no question about a missing folder: the paths are checked before
    // anything is offered to be made.
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().title, title);
    QCOMPARE(m_asked.first().icon, Prompt::Icon::Warning);
    QCOMPARE(wizard().step(), QStringLiteral("down"));
    QVERIFY(!QFile::exists(m_dir->filePath("d"))); // nothing made
}

void tst_SetupWizard::missingFolders_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("blockTemporary"); // a plain file where the temporary folder goes
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("step");

    const QString exists = "Directory Does Not Exist";
    // The first answer is for the download folder, the second for the temporary one. A No ends the
    // checks, so this row expects one title and the next row two.
    QTest::newRow("no to the download folder")
        << QList<Answer>{Answer::No} << false << QStringList{exists} << "down";
    QTest::newRow("yes, then no to the temporary folder")
        << QList<Answer>{Answer::Yes, Answer::No} << false << QStringList{exists, exists} << "down";
    QTest::newRow("both made") << QList<Answer>{} << false << QStringList{exists, exists} << "up";
    // Yes to both questions, but the second folder cannot be made, which adds a third message and
    // keeps the page.
    QTest::newRow("temporary folder cannot be made")
        << QList<Answer>{} << true << QStringList{exists, exists, "Cannot Create Directory"}
        << "down";
}

void tst_SetupWizard::missingFolders()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, blockTemporary);
    QFETCH(QStringList, titles);
    QFETCH(QString, step);

    // With blockTemporary the path runs through "file", a plain file made just below, so creating
    // "temp" under it must fail.
    const QString temporary = m_dir->filePath(blockTemporary ? "file/temp" : "temp");
    if (blockTemporary) {
        QFile file(m_dir->filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    toDownloads();
    setFolders(m_dir->filePath("Corvalen Downloads") + "/", temporary);
    m_answers = answers;
    click("cmd_Next");
    QStringList asked;
    for (const Prompt::Question &q : std::as_const(m_asked))
        asked.append(q.title);
    QCOMPARE(asked, titles);
    QCOMPARE(wizard().step(), step);
    // The message ends with the system's own text for ENOTDIR, the error for a path that has a
    // plain file where a directory is needed.
    if (blockTemporary)
        QCOMPARE(m_asked.last().text, "The temporary directory could not be created: " +
                                          QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    // A download folder made before a refusal stays made.
    QCOMPARE(QFileInfo(m_dir->filePath("Corvalen Downloads")).isDir(),
             answers.value(0, Answer::Yes) == Answer::Yes);
    if (step == "up") // shared as it was shown, with its slash
        QCOMPARE(items("lstShare").last(), m_dir->filePath("Corvalen Downloads") + "/");
}

void tst_SetupWizard::downloadFolderSharedOnce()
{
    // Set before a new wizard is built, since it fills its list from the settings. The empty entry
    // between the two semicolons is kept as a row.
    globals().SharedDirectories = "/srv/music;;/srv/films";
    m_wizard = std::make_unique<frm_Setup>();
    m_wizard->show();
    QCOMPARE(items("lstShare"), (QStringList{"/srv/music", "", "/srv/films"}));

    toDownloads();
    click("cmd_Next");
    QCOMPARE(wizard().step(), QStringLiteral("up"));
    click("cmdBad");
    QCOMPARE(wizard().step(), QStringLiteral("down"));
    // Second time past the downloads page; the third follows after going back from the done page.
    // The download folder must still appear once.
    click("cmd_Next");
    click("cmd_Next"); // to the done page
    click("cmdBad");
    click("cmdBad");
    click("cmd_Next");
    QCOMPARE(wizard().step(), QStringLiteral("up"));
    const QString download = m_dir->filePath("Corvalen Downloads");
    QCOMPARE(items("lstShare"), (QStringList{"/srv/music", "", "/srv/films", download}));

    // A chosen folder is added once too, one whose name holds ";" not at all (the settings
    // join the folders with it); Remove takes the selected entries.
    m_asked.clear();
    m_chosenFolders = {"/srv/books", "/srv/books", "/srv/pub;lic"};
    click("cmd_Add_Share_Folder");
    click("cmd_Add_Share_Folder");
    click("cmd_Add_Share_Folder");
    // Just the third pick is reported; the repeated "/srv/books" is left out without a message.
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().title, QStringLiteral("Invalid Folder"));
    QListWidget *list = control<QListWidget>("lstShare");
    // Two music and film folders, the empty entry, the download folder and one "/srv/books". Rows
    // 1 and 2, removed next, are the empty entry and "/srv/films".
    QCOMPARE(list->count(), 5);
    list->item(1)->setSelected(true);
    list->item(2)->setSelected(true);
    click("cmdRemoveSharedDirectory");
    QCOMPARE(items("lstShare"), (QStringList{"/srv/music", download, "/srv/books"}));
}

void tst_SetupWizard::chosenFoldersRefused_data()
{
    QTest::addColumn<QString>("button");  // none: the folder is the data folder
    // Bytes rather than QString, because the lone byte E9 is not valid UTF-8 and the name must
    // reach the disk unchanged.
    QTest::addColumn<QByteArray>("name"); // as the filesystem holds it
    QTest::addColumn<QString>("words");

    const QString download = "cannot be the download folder: ";
    const QString temporary = "cannot be the temporary folder: ";
    const QString shared = "cannot be shared: ";
    const QString lineBreak = "its name holds a line break";
    const QString notUtf8 = "its name is not valid UTF-8";
    QTest::newRow("download, line break")
        << "cmd_download" << QByteArray("new\nline") << download + lineBreak;
    QTest::newRow("download, not UTF-8")
        << "cmd_download" << QByteArray("caf\xE9") << download + notUtf8;
    QTest::newRow("temporary, line break")
        << "cmdSetTempPath" << QByteArray("new\nline") << temporary + lineBreak;
    QTest::newRow("temporary, not UTF-8")
        << "cmdSetTempPath" << QByteArray("caf\xE9") << temporary + notUtf8;
    QTest::newRow("shared, line break")
        << "cmd_Add_Share_Folder" << QByteArray("new\nline") << shared + lineBreak;
    QTest::newRow("shared, not UTF-8")
        << "cmd_Add_Share_Folder" << QByteArray("caf\xE9") << shared + notUtf8;
    QTest::newRow("temporary offered in the data folder, line break")
        << QString() << QByteArray("data\nfolder") << temporary + lineBreak;
}

// The settings would bring such a folder back as another, or as none: refused as the picker
// gives it, or as Next finds it offered, told once; Done stores the folders shown before, or
// the one picked in place of the offered one.
void tst_SetupWizard::chosenFoldersRefused()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, name);
    QFETCH(QString, words);
    // Joined as bytes and made with mkdir, so that no text conversion touches the name.
    const QByteArray folder = QFile::encodeName(m_dir->path()) + '/' + name;
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    // Removed by hand: Qt's recursive removal does not see a name that is not UTF-8.
    const auto removeFolder = qScopeGuard([&] { ::rmdir(folder.constData()); });
    const bool offered = button.isEmpty();
    // Replaces init's wizard by one whose data folder has the bad name, so the temporary folder
    // offered inside it has it too. The download folder stays in the test's folder.
    if (offered)
        startOn(QFile::decodeName(folder));

    toDownloads();
    // The share button is on the next page. Getting there asks about the missing folders, which is
    // why m_asked is cleared afterwards.
    if (button == "cmd_Add_Share_Folder")
        click("cmd_Next");
    m_asked.clear();
    // Taken before the refused step, to prove that the labels keep their texts and to compare with
    // the saved values at the end.
    QStringList shown{control<QLabel>("lbl_Download_Path")->text(),
                      control<QLabel>("lblTempPath")->text()};
    const QStringList shared = items("lstShare");
    if (!offered)
        m_chosenFolders = {QFile::decodeName(folder)};
    click(offered ? "cmd_Next" : button);
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().title, QStringLiteral("Invalid Folder"));
    QVERIFY2(m_asked.first().text.contains(words), qPrintable(m_asked.first().text));
    QCOMPARE((QStringList{control<QLabel>("lbl_Download_Path")->text(),
                          control<QLabel>("lblTempPath")->text()}),
             shown);
    QCOMPARE(items("lstShare"), shared);
    if (offered) {
        // The page stays, nothing made; the user picks another.
        QCOMPARE(wizard().step(), QStringLiteral("down"));
        QVERIFY(!QFileInfo::exists(shown.at(1)));
        shown[1] = m_dir->filePath("temp");
        m_chosenFolders = {shown.at(1)};
        click("cmdSetTempPath");
    }

    // From the downloads page it takes three clicks to finish, from the sharing page two; the
    // count of completed stops the loop in the second case.
    for (int page = 0; page < 3 && m_completed == 0; ++page)
        click("cmd_Next");
    QCOMPARE(m_completed, 1);
    QCOMPARE(readIniValue(ini(), "Downloads", "DownloadsDirectory", {}), shown.at(0));
    QCOMPARE(readIniValue(ini(), "Downloads", "TempDirectory", {}), shown.at(1));
    // The download folder alone is shared, so a refused folder did not slip into the saved list.
    QCOMPARE(readIniValue(ini(), "Shared", "SharedDirectories", {}), shown.at(0));
}

void tst_SetupWizard::pickersStartAtTheFolderShown()
{
    toDownloads();
    setFolders(QStringLiteral("/srv/complete"), QStringLiteral("/srv/partial"));
    // No folder is scripted, so both pickers come back empty-handed; what matters is where they
    // opened. The paths need not exist.
    click("cmd_download");
    click("cmdSetTempPath");
    QCOMPARE(m_startFolders, QStringList({"/srv/complete", "/srv/partial"}));
}

void tst_SetupWizard::extensions()
{
    toDownloads();
    click("cmd_Next");
    // The list has entries from the start, so the checks look only at what comes after them.
    const int before = items("lstExt").size();
    QVERIFY(items("lstExt").contains("mp3"));
    // In turn: a duplicate, empty, blank, "MP3" added, ".flac" added without its space, "MP3"
    // again, "flac" added, and "mp3" once trimmed. Three of the eight remain.
    const QStringList typed{"mp3", "", "   ", "MP3", ".flac ", "MP3", "   flac", " mp3 "};
    for (const QString &text : typed) {
        control<QLineEdit>("txt_Ext")->setText(text);
        click("cmdAddExt");
    }
    // Kept without the spaces around them: the duplicates (also once trimmed), the empty and
    // the blank one are left out, the case variant added.
    const QStringList added{"MP3", ".flac", "flac"};
    QCOMPARE(items("lstExt").mid(before), added);
    click("cmd_Next");
    click("cmd_Next");
    QCOMPARE(m_completed, 1);
    // The setting joins the entries with ";" in list order, so the same offset finds the added
    // ones.
    QCOMPARE(globals().SharedExtensions.split(u';').mid(before), added);
}

void tst_SetupWizard::sharingChoice()
{
    QLineEdit *typeBox = control<QLineEdit>("txt_Ext");
    QVERIFY(control<QRadioButton>("opt_share(1)")->isChecked());
    QVERIFY(typeBox->isEnabled());
    // click() acts on the radio button directly, so the test need not go to the sharing page
    // first. Choice 0 turns off the box for typing extensions but leaves the list enabled.
    control<QRadioButton>("opt_share(0)")->click();
    QVERIFY(!typeBox->isEnabled());
    QVERIFY(control<QListWidget>("lstExt")->isEnabled());
    control<QRadioButton>("opt_share(1)")->click();
    QVERIFY(typeBox->isEnabled());
}

void tst_SetupWizard::cannotBeClosed()
{
    // close() returns false when the window refuses the close event. Escape is tried as well
    // because it would dismiss an ordinary QDialog.
    QVERIFY(!wizard().close());
    QTest::keyClick(&wizard(), Qt::Key_Escape);
    QVERIFY(wizard().isVisible());
    QCOMPARE(m_declined + m_completed, 0);
}

void tst_SetupWizard::declining()
{
    // Going on and back first shows that the captions, "Next" and "Back" on the connection page,
    // return to those of the agreement. The same cmdBad button then declines instead of going
    // back.
    click("cmd_Next");
    click("cmdBad");
    QCOMPARE(wizard().step(), QStringLiteral("license"));
    QCOMPARE(control<QPushButton>("cmd_Next")->text(), QStringLiteral("I Accept"));
    QCOMPARE(control<QPushButton>("cmdBad")->text(), QStringLiteral("I Don't Accept"));
    saveScreenshot("wizard-license");
    click("cmdBad");
    QCOMPARE(m_declined, 1);
    QVERIFY(!QFile::exists(ini()));
}

void tst_SetupWizard::onlineHelp()
{
    QVERIFY(!control<QPushButton>("cmdGotoSite")->isEnabled());
    QCOMPARE(frm_Setup::helpUrl(""), QUrl());
    QCOMPARE(frm_Setup::helpUrl("http://corvalen.example"),
             QUrl("http://corvalen.example/helpfile/index.phtml"));
    // The site's own path is kept and its trailing slash is not doubled.
    QCOMPARE(frm_Setup::helpUrl("https://example.org/corvalen/"),
             QUrl("https://example.org/corvalen/helpfile/index.phtml"));

    // The site must be known before the wizard is built; the button, disabled in init's wizard, is
    // enabled in this one.
    globals().WebSite = "http://corvalen.example";
    m_wizard = std::make_unique<frm_Setup>();
    m_wizard->show();
    QList<QUrl> opened;
    // Records the address instead of starting a browser; true reports it as opened.
    UrlOpener::setHandler([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    toDownloads();
    click("cmd_Next");
    click("cmd_Next");
    QVERIFY(control<QPushButton>("cmdGotoSite")->isEnabled());
    click("cmdGotoSite");
    QCOMPARE(opened, QList<QUrl>{QUrl("http://corvalen.example/helpfile/index.phtml")});
}

// Supplies main with a QApplication, which widgets need. The moc file is included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_SetupWizard)
#include "tst_setupwizard.moc"
