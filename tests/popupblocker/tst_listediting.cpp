/*
 * Runs list commands against a frmMain and its PopupEngine and compares what the views show and
 * what the list files hold afterwards. Before each test init writes three small list files into a
 * new folder, builds engine and window on them, stops the engine and fills the log and the
 * detected list; cleanup takes engine and window down again. A test then acts through menu
 * actions, keys, mouse or drag events, while ScriptedPrompts answers the boxes and records what
 * was asked. Lists are compared as strings: rowsOf joins the first column with bars, selectionOf
 * joins row numbers with commas.
 */
#include "frmaddpopup.h"
#include "frmmain.h"
#include "listviewhandlers.h"
#include "nowindows.h"
#include "popupengine.h"
#include "scriptedprompts.h"
#include "swatwingsettings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using Prompt::Answer;

namespace {

// Opened without the Text flag, so the CRLF ends and 0xff bytes reach the file as given. The file
// is closed when the function returns, before the engine loads it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened gives "<missing>", so a comparison can tell it from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The first column of every row of the view, "|" between them.
QString rowsOf(const QTableView *view)
{
    QStringList rows;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        rows.append(view->model()->index(row, 0).data().toString());
    return rows.join(u'|');
}

// The numbers are sorted as text, because selectedRows promises no order. With more than ten rows
// "10" would come before "2".
QString selectionOf(const QTableView *view)
{
    QStringList rows;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        rows.append(QString::number(index.row()));
    rows.sort();
    return rows.join(u',');
}

// Puts the view in a known state: rows such as "0,2,4" selected, and a current entry that need not
// be one of them, as NoUpdate sets it without selecting it. With current at -1 there is none,
// since clear() drops the old one.
void select(QTableView *view, const QString &rows, int current)
{
    view->selectionModel()->clear();
    if (current >= 0)
        view->selectionModel()->setCurrentIndex(view->model()->index(current, 0),
                                                QItemSelectionModel::NoUpdate);
    // SkipEmptyParts makes "" select nothing; without it the one empty part would turn into row 0.
    for (const QString &row : rows.split(u',', Qt::SkipEmptyParts))
        view->selectionModel()->select(view->model()->index(row.toInt(), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QPoint rowCentre(const QTableView *view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}

} // namespace

// Editing the lists from the main window: the PopUp menu, the list events, the Add PopUp
// dialog. The window runs on the offscreen platform over an engine without windows.
class TestListEditing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    NoWindows m_windows;
    std::unique_ptr<SwatwingSettings> m_settings;
    std::unique_ptr<PopupEngine> m_engine;
    // Declared below the engine and the settings it is built on, so that destruction in reverse
    // order takes the window first.
    std::unique_ptr<frmMain> m_window;
    std::unique_ptr<ScriptedPrompts> m_prompts;

    QString file(const QString &name) const { return m_dir->filePath(name); }
    // Names as used in the data tables. A name other than the three tested for, "monitor" among
    // them, gives the detected list.
    QTableView *view(const QString &name) const
    {
        if (name == QLatin1String("titles"))
            return m_window->lvTitles;
        if (name == QLatin1String("exclude"))
            return m_window->lvExclude;
        if (name == QLatin1String("log"))
            return m_window->lvLog;
        return m_window->lvMonitor;
    }
    void showTab(const char *key)
    {
        m_window->tsPanels->setCurrentIndex(m_window->tabIndex(QString::fromLatin1(key)));
    }
    // Add, Ban it!, Exclude, Edit, Remove, Find.
    QString entryStates() const
    {
        // One digit per entry in the order above, 1 for enabled: "100111" means that Ban it! and
        // Exclude are off and the other four on.
        QString states;
        for (const QAction *entry :
             {m_window->mnuItmAdd, m_window->mnuItmBanIt, m_window->mnuItmExclude,
              m_window->mnuItmEdit, m_window->mnuItmRemove, m_window->mnuItmFind})
            states += entry->isEnabled() ? u'1' : u'0';
        return states;
    }
    static void saveShot(QWidget *widget, const QString &name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
        QDir().mkpath(folder);
        const QString shot = folder + "/swatwing-" + name + ".png";
        QVERIFY(widget->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }

private slots:
    // Runs before any window or settings exist, so that whatever follows XDG_CONFIG_HOME lands in
    // a temporary folder and not in the user's own configuration.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
    // Gives each test and each data row the same start. The order matters: the files come before
    // the engine and window that load them, and the flags are cleared after everything that may
    // set them.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Each line is a title, the byte 0xff and a digit. The literals are cut after \xff because
        // a hex escape takes in every hex digit that follows: "\xff1" would be one escape. Great
        // Offer in row 2 is the one entry with 0, and listEvents checks it.
        writeFile(file("popups.ini"), "Daily Paper\xff"
                                      "1\r\nfree*\xff"
                                      "1\r\nGreat Offer\xff"
                                      "0\r\nTop News\xff"
                                      "1\r\nBank of Mars\xff"
                                      "1\r\n");
        // bank* covers Bank of Mars in the black list as well, which one of the Exclude rows
        // relies on.
        writeFile(file("expopups.ini"), "bank*\xff"
                                        "0\r\nLogin\xff"
                                        "0\r\n");
        // One title a line, without the 0xff and digit. The pattern covers Virus Alert in the log,
        // so banning that title is refused.
        writeFile(file("banned.ini"), "virus*\r\n");
        m_settings = std::make_unique<SwatwingSettings>(m_dir->path(),
                                                        QStringLiteral("/opt/swatwing/swatwing"));
        m_engine = std::make_unique<PopupEngine>(m_windows, m_dir->path(), file("swatwing.ini"));
        m_window = std::make_unique<frmMain>(*m_engine, *m_settings,
                                             SwatwingCommandLine(QStringLiteral("/adm")));
        m_window->FormLoad();
        // From here on no tick can change the lists, the log or the flags in the middle of a test.
        m_engine->stop();
        m_window->mnuOpOpenClick();
        PopupLog &log = m_engine->log();
        // rowFor gives the place of a title's row, adding it when it is new; rowWritten follows
        // once the fields are set. Casino Royale becomes row 0 and Virus Alert row 1.
        for (const char *title : {"Casino Royale", "Virus Alert"}) {
            const qsizetype row = log.rowFor(QString::fromLatin1(title));
            log.row(row).engine = PopupEngine::EngineSmart;
            log.rowWritten(row);
        }
        m_engine->MarkDetected(QStringLiteral("Cheap Flights"), 7);
        m_engine->tray().setInfoVisible(false); // as the scan pass does
        // Cleared late, so a test that finds a flag set knows that its own action set it.
        m_engine->BlackListChanged = false;
        m_engine->CheckPending = false;
        m_prompts = std::make_unique<ScriptedPrompts>();
    }
    // The window goes before the engine it is built on. Folder and settings stay until the next
    // init replaces them.
    void cleanup()
    {
        m_prompts.reset();
        m_window.reset();
        m_engine.reset();
    }

    void menuStates_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("list"); // right-clicked; empty: the tab alone
        QTest::addColumn<QString>("states");
        // The first four rows show what a tab alone gives. The Exclusions tab leaves everything
        // off until its list is right-clicked.
        QTest::newRow("PopUps tab") << "tsPopUps"
                                    << ""
                                    << "111111";
        QTest::newRow("Log tab") << "tsLog"
                                 << ""
                                 << "111000";
        QTest::newRow("Exclusions tab") << "tsExclusions"
                                        << ""
                                        << "000000";
        QTest::newRow("Synchronize tab") << "tsSync"
                                         << ""
                                         << "000000";
        // A right-click replaces the tab's states: on the black list Add goes off, on the detected
        // list just Add stays on.
        QTest::newRow("black list") << "tsPopUps"
                                    << "titles"
                                    << "011111";
        QTest::newRow("detected list") << "tsPopUps"
                                       << "monitor"
                                       << "100000";
        QTest::newRow("exclusion list") << "tsExclusions"
                                        << "exclude"
                                        << "100111";
        QTest::newRow("log") << "tsLog"
                             << "log"
                             << "111000";
    }
    void menuStates()
    {
        QFETCH(QString, tab);
        QFETCH(QString, list);
        showTab(tab.toLatin1().constData());
        if (!list.isEmpty()) {
            QTableView *clicked = view(list);
            QTest::mouseClick(clicked->viewport(), Qt::RightButton, {}, rowCentre(clicked, 0));
            QTRY_VERIFY(m_window->mnuItm->isVisible());
            if (list == QLatin1String("titles"))
                saveShot(m_window->mnuItm, QStringLiteral("popup-menu"));
            // An open menu grabs mouse and keyboard. Hiding it leaves the states alone, and they
            // are compared after it.
            m_window->mnuItm->hide();
            // The detected list keeps its selection; the others select the entry clicked.
            QCOMPARE(selectionOf(clicked), QString(list == QLatin1String("monitor") ? "" : "0"));
        }
        QTEST(entryStates(), "states");
    }

    // The entries keep their states, so the shortcut keys follow them.
    void editOffAfterRightClickOnTheDetectedList()
    {
        // Shortcut keys reach the window's actions only while it is active, so the test waits for
        // that before the first key.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        select(m_window->lvTitles, "1", 1);
        m_window->lvTitles->setFocus();
        QTest::keyClick(m_window->lvTitles, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(m_prompts->textsAsked.size(), 1); // Edit asks on the PopUps tab
        QTest::mouseClick(m_window->lvMonitor->viewport(), Qt::RightButton);
        m_window->mnuItm->hide();
        m_window->lvTitles->setFocus();
        QTest::keyClick(m_window->lvTitles, Qt::Key_E, Qt::ControlModifier);
        // Still one: the second Ctrl+E met a disabled Edit, and a disabled action ignores its
        // shortcut.
        QCOMPARE(m_prompts->textsAsked.size(), 1);
    }

    // Each row sets up one list and one command, then gives the contents expected in all four
    // lists. Those the command must leave alone appear with their start contents, so side effects
    // show up too.
    void commands_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("typed"); // the input box's answer; "-": cancelled
        QTest::addColumn<QString>("black");
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<QString>("banned");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<QString>("message");

        // The lists as init sets them up; a change there has to be made here and in addDialog_data
        // too.
        const QString black = "Daily Paper|free*|Great Offer|Top News|Bank of Mars";
        const QString excluded = "bank*|Login";
        const QString log = "Casino Royale|Virus Alert";
        QTest::newRow("Delete on the last entry")
            << "tsPopUps"
            << "titles"
            << "4" << 4 << "delete"
            << ""
            << "Daily Paper|free*|Great Offer|Top News" << excluded << "virus*" << log << ""
            << "";
        // The entry behind the deleted one moves up and is selected: free* leaves row 1, Great
        // Offer takes it.
        QTest::newRow("Delete on a middle entry")
            << "tsPopUps"
            << "titles"
            << "1" << 1 << "delete"
            << ""
            << "Daily Paper|Great Offer|Top News|Bank of Mars" << excluded << "virus*" << log << "1"
            << "";
        // The next entry goes as well, so Delete has nothing to select, although Top News now
        // stands in row 1.
        QTest::newRow("Delete with the next entry selected too")
            << "tsPopUps"
            << "titles"
            << "1,2" << 1 << "delete"
            << ""
            << "Daily Paper|Top News|Bank of Mars" << excluded << "virus*" << log << ""
            << "";
        QTest::newRow("Delete on the last exclusion entry") << "tsExclusions"
                                                            << "exclude"
                                                            << "1" << 1 << "delete"
                                                            << "" << black << "bank*"
                                                            << "virus*" << log << ""
                                                            << "";
        QTest::newRow("Delete on the exclusion list") << "tsExclusions"
                                                      << "exclude"
                                                      << "0" << 0 << "delete"
                                                      << "" << black << "Login"
                                                      << "virus*" << log << "0"
                                                      << "";
        // Rows 0, 2 and 4 go, rows 1 and 3 stay. Unlike Delete on a middle entry, Remove selects
        // nothing in their place.
        QTest::newRow("Remove three") << "tsPopUps"
                                      << "titles"
                                      << "0,2,4" << 2 << "remove"
                                      << ""
                                      << "free*|Top News" << excluded << "virus*" << log << ""
                                      << "";
        // Remove is off on the Log tab, and trigger() does nothing on a disabled action: the row
        // and its selection stay.
        QTest::newRow("Remove on the Log tab") << "tsLog"
                                               << "log"
                                               << "0" << 0 << "remove"
                                               << "" << black << excluded << "virus*" << log << "0"
                                               << "";
        QTest::newRow("Exclude every selected entry") << "tsPopUps"
                                                      << "titles"
                                                      << "0,3" << 3 << "exclude"
                                                      << ""
                                                      << "free*|Great Offer|Bank of Mars"
                                                      << "bank*|Login|Daily Paper|Top News"
                                                      << "virus*" << log << ""
                                                      << "";
        // bank* covers Bank of Mars, so that entry stays in the black list and stays selected.
        // With Great Offer gone from above it, its row number falls from 4 to 3.
        QTest::newRow("Exclude keeps what the exclusion list covers")
            << "tsPopUps"
            << "titles"
            << "2,4" << 4 << "exclude"
            << ""
            << "Daily Paper|free*|Top News|Bank of Mars"
            << "bank*|Login|Great Offer"
            << "virus*" << log << "3"
            << "";
        QTest::newRow("Exclude from the log") << "tsLog"
                                              << "log"
                                              << "0" << 0 << "exclude"
                                              << "" << black << "bank*|Login|Casino Royale"
                                              << "virus*"
                                              << "Virus Alert"
                                              << ""
                                              << "";
        // A banned title leaves the list it was taken from and goes to the end of the banned list.
        QTest::newRow("Ban it! on the black list") << "tsPopUps"
                                                   << "titles"
                                                   << "2" << 2 << "ban"
                                                   << ""
                                                   << "Daily Paper|free*|Top News|Bank of Mars"
                                                   << excluded << "virus*|Great Offer" << log << ""
                                                   << "";
        QTest::newRow("Ban it! on the log") << "tsLog"
                                            << "log"
                                            << "0" << 0 << "ban"
                                            << "" << black << excluded << "virus*|Casino Royale"
                                            << "Virus Alert"
                                            << ""
                                            << "";
        // virus* covers Virus Alert. The log keeps its row and the user gets one message, written
        // here as title, colon and text.
        QTest::newRow("Ban it! refused for a banned title")
            << "tsLog"
            << "log"
            << "1" << 1 << "ban"
            << "" << black << excluded << "virus*" << log << "1"
            << "Unable to add popup: The Selected PopUp cannot be added because is a banned "
               "popup";
        // A list file holds one entry a line, so the line break typed into the title has to become
        // a space.
        QTest::newRow("Edit the black list") << "tsPopUps"
                                             << "titles"
                                             << "2" << 2 << "edit"
                                             << "Great\nDeal"
                                             << "Daily Paper|free*|Great Deal|Top News|Bank of Mars"
                                             << excluded << "virus*" << log << "2"
                                             << "";
        // An empty answer is not a cancelled box, but has the same result: the entry keeps its
        // title.
        QTest::newRow("Edit answered empty") << "tsPopUps"
                                             << "titles"
                                             << "2" << 2 << "edit"
                                             << "" << black << excluded << "virus*" << log << "2"
                                             << "";
        QTest::newRow("Edit cancelled") << "tsPopUps"
                                        << "titles"
                                        << "2" << 2 << "edit"
                                        << "-" << black << excluded << "virus*" << log << "2"
                                        << "";
        QTest::newRow("Edit the exclusion list") << "tsExclusions"
                                                 << "exclude"
                                                 << "1" << 1 << "edit"
                                                 << "Log In" << black << "bank*|Log In"
                                                 << "virus*" << log << "1"
                                                 << "";
        // Find ignores case and starts below the current entry: from row 0 it passes rows 1 and 2
        // and stops at Top News in row 3.
        QTest::newRow("Find goes on after the current entry")
            << "tsPopUps"
            << "titles"
            << "0" << 0 << "find"
            << "NEWS" << black << excluded << "virus*" << log << "3"
            << "";
        // The current entry is looked at last: from row 3 the search goes through 4, 0, 1 and 2
        // before it comes back to 3.
        QTest::newRow("Find wraps to the current entry")
            << "tsPopUps"
            << "titles"
            << "3" << 3 << "find"
            << "news" << black << excluded << "virus*" << log << "3"
            << "";
        // Bank of Mars has an "a" too, but as the current entry it would come last; the search
        // starts at row 0 and Daily Paper matches.
        QTest::newRow("Find from the last entry starts at the top")
            << "tsPopUps"
            << "titles"
            << "4" << 4 << "find"
            << "a" << black << excluded << "virus*" << log << "0"
            << "";
        QTest::newRow("Find without a hit")
            << "tsPopUps"
            << "titles"
            << "1" << 1 << "find"
            << "lottery" << black << excluded << "virus*" << log << "1"
            << "";
        QTest::newRow("Find on the exclusion list")
            << "tsExclusions"
            << "exclude"
            << "" << -1 << "find"
            << "login" << black << excluded << "virus*" << log << "1"
            << "";
    }
    // Runs one command on a prepared list and compares all lists, then makes the checks that
    // belong to that command alone. The tab comes first because it sets the menu states, and a
    // disabled action would ignore trigger().
    void commands()
    {
        QFETCH(QString, tab);
        QFETCH(QString, list);
        QFETCH(QString, selected);
        QFETCH(int, current);
        QFETCH(QString, command);
        QFETCH(QString, typed);
        showTab(tab.toLatin1().constData());
        QTableView *acted = view(list);
        select(acted, selected, current);
        acted->setFocus();
        // The Exclusions tab offers the PopUp menu only through a right-click on its list.
        if (tab == QLatin1String("tsExclusions"))
            m_window->listHandlers->setMenuStates(acted);
        // No value stands for a cancelled box, a string for the text entered, an empty one
        // included. Commands that open no input box leave the answer unused.
        if (!typed.isEmpty())
            m_prompts->texts = {typed == QLatin1String("-") ? std::nullopt
                                                            : std::optional<QString>(typed)};
        else
            m_prompts->texts = {QString()};
        const QByteArray bannedBefore = readFile(file("banned.ini"));

        // Delete goes through the list's own key handling; the other commands go through their
        // menu entries, and so depend on the states set above.
        if (command == QLatin1String("delete"))
            QTest::keyClick(acted, Qt::Key_Delete);
        else if (command == QLatin1String("remove"))
            m_window->mnuItmRemove->trigger();
        else if (command == QLatin1String("exclude"))
            m_window->mnuItmExclude->trigger();
        else if (command == QLatin1String("ban"))
            m_window->mnuItmBanIt->trigger();
        else if (command == QLatin1String("edit"))
            m_window->mnuItmEdit->trigger();
        else if (command == QLatin1String("find"))
            m_window->mnuItmFind->trigger();

        QTEST(rowsOf(m_window->lvTitles), "black");
        QTEST(rowsOf(m_window->lvExclude), "excluded");
        QTEST(rowsOf(m_window->lvBanned), "banned");
        QTEST(rowsOf(m_window->lvLog), "log");
        QTEST(selectionOf(acted), "selectedAfter");
        // Delete leaves no entry marked as current but the one it selects.
        if (command == QLatin1String("delete"))
            QTEST(acted->currentIndex().isValid() ? QString::number(acted->currentIndex().row())
                                                  : QString(),
                  "selectedAfter");
        QFETCH(QString, message);
        QCOMPARE(m_prompts->messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(m_window->pSelPopUps->text(),
                 QString::number(m_engine->blackList().count()) + QStringLiteral(" PopUps"));

        // Ban it! saves at once, with CRLF after the last title too: virus* and Great Offer give
        // "virus*\r\nGreat Offer\r\n". A refused ban leaves the one line, which fits the same
        // comparison.
        if (command == QLatin1String("ban")) {
            QStringList banned;
            for (const TitleEntry &entry : m_engine->bannedList().entries())
                banned.append(entry.text);
            QCOMPARE(readFile(file("banned.ini")), banned.join("\r\n").toUtf8() + "\r\n");
        } else {
            QCOMPARE(readFile(file("banned.ini")), bannedBefore);
        }
        if (command == QLatin1String("edit")) {
            QCOMPARE(m_prompts->textsAsked.size(), 1);
            QCOMPARE(m_prompts->textsAsked.first().title, QStringLiteral("Edit PopUp"));
            QCOMPARE(m_prompts->textsAsked.first().prompt,
                     QStringLiteral("Enter the new name for the selected popup"));
            QCOMPARE(m_prompts->textsAsked.first().text,
                     m_engine->blackList().count() == 5 && list == QLatin1String("titles")
                         ? QStringLiteral("Great Offer")
                         : m_prompts->textsAsked.first().text);
            // Both lists written, and marked for the next check.
            m_engine->LoadBlackList();
            m_engine->LoadExclusions();
            // The lists now come from the files, so this second comparison covers what was saved,
            // where the first covered memory.
            QTEST(rowsOf(m_window->lvTitles), "black");
            QTEST(rowsOf(m_window->lvExclude), "excluded");
            QVERIFY(m_engine->CheckPending);
        }
        if (command == QLatin1String("find")) {
            QCOMPARE(m_prompts->textsAsked.first().title, QStringLiteral("Find PopUp Title"));
            QCOMPARE(m_prompts->textsAsked.first().prompt,
                     QStringLiteral("Enter a text string to look for"));
            QCOMPARE(m_window->listHandlers->commands().FindText, typed.toLower());
        }
        // Taking entries out of the exclusion list has to set this flag too. The log is let off,
        // as Remove is off on its tab and changes nothing.
        if (command == QLatin1String("remove") || command == QLatin1String("delete") ||
            (command == QLatin1String("exclude") && tab == QLatin1String("tsPopUps")))
            QVERIFY(m_engine->BlackListChanged || acted == m_window->lvLog);
    }

    // Two searches in a row. The first selects Top News and keeps its text in lower case; the
    // second opens with that text and is cancelled.
    void findOffersTheLastText()
    {
        showTab("tsPopUps");
        m_prompts->texts = {QStringLiteral("Top"), std::nullopt};
        m_window->mnuItmFind->trigger();
        m_window->mnuItmFind->trigger();
        QCOMPARE(m_prompts->textsAsked.size(), 2);
        QCOMPARE(m_prompts->textsAsked.last().text, QStringLiteral("top"));
        // Cancelled: nothing found, and the text is gone.
        QCOMPARE(selectionOf(m_window->lvTitles), QStringLiteral("3"));
        QCOMPARE(m_window->listHandlers->commands().FindText, QString());
    }

    void addDialog_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("toBlackList");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QString>("black");
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<QString>("message");

        const QString black = "Daily Paper|free*|Great Offer|Top News|Bank of Mars";
        const QString excluded = "bank*|Login";
        const QString refusal = "Unable to add popup: The Selected PopUp cannot be added because ";
        QTest::newRow("new title")
            << "Win a Prize" << true << QList<Answer>{} << black + "|Win a Prize" << excluded << "";
        // free* covers Free Gift: patterns ignore case, and the star stands for the rest of the
        // title.
        QTest::newRow("covered by the black list")
            << "Free Gift" << true << QList<Answer>{} << black << excluded
            << refusal + "already exists in the Black List";
        QTest::newRow("banned to the black list")
            << "Virus found" << true << QList<Answer>{} << black << excluded
            << refusal + "is a banned popup";
        QTest::newRow("longer than a list file keeps")
            << QString(5000, u'x') << true << QList<Answer>{} << black << excluded
            << refusal + "its title is longer than 4096 characters";
        // Only with Yes does the title move: Login leaves the exclusion list and the black list
        // gets it as typed, "login".
        QTest::newRow("exclusion entry moved")
            << "login" << true << QList<Answer>{Answer::Yes} << black + "|login"
            << "bank*"
            << "Confirm Add PopUp: The PopUp login is already listed in the Exclusion list. Are "
               "you sure you want to add it to the black list and remove it from the Exclusion "
               "list?";
        QTest::newRow("exclusion entry kept")
            << "login" << true << QList<Answer>{Answer::No} << black << excluded
            << "Confirm Add PopUp: The PopUp login is already listed in the Exclusion list. Are "
               "you sure you want to add it to the black list and remove it from the Exclusion "
               "list?";
        // A title that the exclusion list covers is passed over without a word, where the black
        // list answers with a message.
        QTest::newRow("covered by the exclusion list")
            << "Bank Account" << false << QList<Answer>{} << black << excluded << "";
        // virus* matches "virus" itself, so the star may stand for nothing. Banned titles are
        // refused for both lists.
        QTest::newRow("banned to the exclusion list")
            << "virus" << false << QList<Answer>{} << black << excluded
            << refusal + "is a banned popup";
        QTest::newRow("new exclusion")
            << "Mail" << false << QList<Answer>{} << black << excluded + "|Mail"
            << "";
        // The same move the other way round: great offer matches Great Offer without regard to
        // case, and the new entry keeps the typed spelling.
        QTest::newRow("black-list entry moved")
            << "great offer" << false << QList<Answer>{Answer::Yes}
            << "Daily Paper|free*|Top News|Bank of Mars" << excluded + "|great offer"
            << "Confirm Add PopUp: The PopUp great offer is already listed in the black list. "
               "Are you sure you want to add it to the Exclusion list and remove it from the "
               "black list?";
        // Adds an entry without text, which shows as a bar at the end and has to survive the save
        // and reload.
        QTest::newRow("empty title")
            << "" << true << QList<Answer>{} << black + "|" << excluded << "";
        // Tab, CR and LF each become one space, so the CRLF leaves two between Big and Now.
        QTest::newRow("control characters") << "Win\tBig\r\nNow" << true << QList<Answer>{}
                                            << black + "|Win Big  Now" << excluded << "";
    }
    // Opens the dialog through the Add entry, fills it in and presses Add, then compares the lists
    // twice: in memory, and again as reloaded from their files.
    void addDialog()
    {
        QFETCH(QString, title);
        QFETCH(bool, toBlackList);
        QFETCH(QList<Answer>, answers);
        m_prompts->answers = answers;
        showTab(toBlackList ? "tsPopUps" : "tsExclusions");
        // The Exclusions tab alone leaves Add off; the list's own states switch it on, otherwise
        // trigger() would open nothing.
        if (!toBlackList)
            m_window->listHandlers->setMenuStates(m_window->lvExclude);
        m_window->mnuItmAdd->trigger();
        frmAddPopUp *dialog = m_window->listHandlers->addDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The tab picks the option beforehand: 0 is the black list, 1 the exclusion list. The test
        // doesn't click either.
        QCOMPARE(dialog->opList[0]->isChecked(), toBlackList);
        QCOMPARE(dialog->opList[1]->isChecked(), !toBlackList);
        dialog->txtLabel->setText(title);
        dialog->cmdAdd->click();
        // The dialog may go away only once the event loop runs, so nothing is compared before
        // addDialog() gives null.
        QTRY_VERIFY(!m_window->listHandlers->addDialog());

        QTEST(rowsOf(m_window->lvTitles), "black");
        QTEST(rowsOf(m_window->lvExclude), "excluded");
        QFETCH(QString, message);
        QCOMPARE(m_prompts->messages(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            // Questions and refusals use different boxes: Yes and No with a question icon, or OK
            // and Cancel with an information icon.
            const bool question = message.startsWith(QLatin1String("Confirm"));
            QCOMPARE(m_prompts->asked.first().icon,
                     question ? Prompt::Icon::Question : Prompt::Icon::Information);
            QCOMPARE(m_prompts->asked.first().buttons,
                     question ? Prompt::Buttons::YesNo : Prompt::Buttons::OkCancel);
        }
        // Saved when the dialog closed, and marked for the next check.
        m_engine->LoadBlackList();
        m_engine->LoadExclusions();
        QTEST(rowsOf(m_window->lvTitles), "black");
        QTEST(rowsOf(m_window->lvExclude), "excluded");
        // Both flags are expected for each row, also where the title was refused and no list
        // changed.
        QVERIFY(m_engine->CheckPending);
        QVERIFY(m_engine->BlackListChanged);
    }

    void addDialogTakesTheSelectedTitle_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("toBlackList");
        QTest::newRow("PopUps tab: the detected entry") << "tsPopUps"
                                                        << "Cheap Flights" << true;
        QTest::newRow("Log tab: the log entry") << "tsLog"
                                                << "Virus Alert" << true;
    }
    void addDialogTakesTheSelectedTitle()
    {
        QFETCH(QString, tab);
        // Both lists get a selection, so the title in the dialog shows that the tab decides which
        // one is used.
        select(m_window->lvMonitor, "0", 0);
        select(m_window->lvLog, "1", 1);
        showTab(tab.toLatin1().constData());
        m_window->mnuItmAdd->trigger();
        frmAddPopUp *dialog = m_window->listHandlers->addDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add PopUp"));
        QTEST(dialog->txtLabel->text(), "title");
        QTEST(dialog->opList[0]->isChecked(), "toBlackList");
        QVERIFY(dialog->cmdAdd->isDefault());
        QCOMPARE(dialog->lblTitle->text(), QStringLiteral("PopUp Title"));
        if (tab == QLatin1String("tsPopUps"))
            saveShot(dialog, QStringLiteral("add-popup"));
        const QByteArray before = readFile(file("popups.ini"));
        // Cleared so that closing finds the black list unchanged and leaves popups.ini alone. The
        // last check then shows that closing sets the flag again.
        m_engine->BlackListChanged = false;
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!m_window->listHandlers->addDialog());
        // Cancelled: nothing added, the unchanged black list not written, the exclusion list
        // written.
        QCOMPARE(m_engine->blackList().count(), 5);
        QCOMPARE(readFile(file("popups.ini")), before);
        QVERIFY(m_engine->CheckPending && m_engine->BlackListChanged);
    }

    // The steps build on each other: five entries become six with the double-click and seven with
    // the drops, and the log is cleared last.
    void listEvents()
    {
        // Double-click on a detected entry: the press selects it, the double-click adds it.
        QTest::mouseClick(m_window->lvMonitor->viewport(), Qt::LeftButton, {},
                          rowCentre(m_window->lvMonitor, 0));
        QTest::mouseDClick(m_window->lvMonitor->viewport(), Qt::LeftButton, {},
                           rowCentre(m_window->lvMonitor, 0));
        QCOMPARE(m_engine->blackList().entries().last().text, QStringLiteral("Cheap Flights"));
        QVERIFY(m_engine->blackList().entries().last().checked);
        QVERIFY(m_engine->CheckPending && m_engine->BlackListChanged);
        QCOMPARE(m_window->pSelPopUps->text(), QStringLiteral("6 PopUps"));

        // Text dropped on the black list, then text the lists cover. A drop goes to the widget
        // that took the drag when it entered.
        for (const QString &text : {QStringLiteral("Win\tNow"), QStringLiteral("Free Beer")}) {
            QMimeData data;
            data.setText(text);
            // Sent straight to the viewport, so no real drag runs. The data outlives both events,
            // since sendEvent returns only when an event has been handled.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(m_window->lvTitles->viewport(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_window->lvTitles->viewport(), &drop);
            QVERIFY(drop.isAccepted());
        }
        // The tab in Win\tNow arrives as a space. Free Beer was accepted as a drop, but free*
        // covers it, so it adds no row.
        QCOMPARE(rowsOf(m_window->lvTitles),
                 QStringLiteral("Daily Paper|free*|Great Offer|Top News|Bank of Mars|"
                                "Cheap Flights|Win Now"));

        // The user's check marks the black list changed.
        m_engine->BlackListChanged = false;
        // Sets the check through the model, in the role a view uses for a click on the box. Row 2,
        // Great Offer, was loaded with 0.
        QAbstractItemModel *titles = m_window->lvTitles->model();
        QVERIFY(titles->setData(titles->index(2, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(m_engine->blackList().at(2).checked);
        QVERIFY(m_engine->BlackListChanged);

        // Clear empties the log.
        showTab("tsLog");
        m_window->cmdClear->click();
        QCOMPARE(m_window->lvLog->model()->rowCount(), 0);
        QCOMPARE(m_engine->log().count(), 0);
    }

    void blackListMenus_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("asked"); // the first question or file dialog's title
        for (const bool tray : {false, true}) {
            const char *const prefix = tray ? "tray " : "menu ";
            QTest::addRow("%sLoad", prefix)
                << QString(tray ? "mnuOpBLLoad" : "mntBLLoad") << "Confirm Overwrite: Loading";
            QTest::addRow("%sMerge", prefix)
                << QString(tray ? "mnuOpBLMerge" : "mntBLMerge") << "Merge Black List";
            QTest::addRow("%sSave As", prefix)
                << QString(tray ? "mnuOpBLSaveAs" : "mntBLSaveAs") << "Save Black List As";
            QTest::addRow("%sWipe", prefix)
                << QString(tray ? "mnuOpBLWipe" : "mntBLWipe") << "Confirm Overwrite: Wiping";
        }
    }
    void blackListMenus()
    {
        QFETCH(QString, entry);
        // The data function runs before init has built a window, so the rows carry names, and they
        // are turned into this window's actions here.
        const QHash<QString, QAction *> entries{
            {"mntBLLoad", m_window->mntBLLoad},         {"mntBLMerge", m_window->mntBLMerge},
            {"mntBLSaveAs", m_window->mntBLSaveAs},     {"mntBLWipe", m_window->mntBLWipe},
            {"mnuOpBLLoad", m_window->mnuOpBLLoad},     {"mnuOpBLMerge", m_window->mnuOpBLMerge},
            {"mnuOpBLSaveAs", m_window->mnuOpBLSaveAs}, {"mnuOpBLWipe", m_window->mnuOpBLWipe}};
        // Load and Wipe ask first and get No. Merge and Save As ask nothing and open a file
        // dialog, whose title is checked instead.
        m_prompts->answers = {Answer::No};
        entries.value(entry)->trigger();
        QFETCH(QString, asked);
        // value(0) gives an empty record when no dialog was opened, so the check below fails
        // instead of reading past the end.
        const QString first = m_prompts->asked.isEmpty() ? m_prompts->pathsAsked.value(0).title
                                                         : m_prompts->messages().first();
        QVERIFY2(first.startsWith(asked), qPrintable(first));
        QCOMPARE(m_engine->blackList().count(), 5);
    }

    void logSortsByTheClickedColumn_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("order");
        QTest::addColumn<Qt::SortOrder>("indicator");
        // Case is ignored, or Beta would come before alpha.
        QTest::newRow("title") << QList<int>{0} << "alpha|Beta|gamma" << Qt::AscendingOrder;
        QTest::newRow("title twice")
            << QList<int>{0, 0} << "gamma|Beta|alpha" << Qt::DescendingOrder;
        // A click on another column starts ascending again. alpha and gamma tie at "9" and keep
        // the order the title sort gave them.
        QTest::newRow("title, count")
            << QList<int>{0, 2} << "Beta|alpha|gamma" << Qt::AscendingOrder;
        // Ascending, descending, ascending. The tied rows keep the order in which they were added,
        // gamma before alpha, because no title sort came before.
        QTest::newRow("count thrice")
            << QList<int>{2, 2, 2} << "Beta|gamma|alpha" << Qt::AscendingOrder;
    }
    void logSortsByTheClickedColumn()
    {
        PopupLog &log = m_engine->log();
        // Removes the two rows from init, so the order depends on the three below alone.
        log.clear();
        // The count sorts as text: "10" before "9".
        for (const auto &[title, count] :
             {std::pair("gamma", "9"), std::pair("Beta", "10"), std::pair("alpha", "9")}) {
            const qsizetype row = log.rowFor(QString::fromLatin1(title));
            log.row(row).count = QString::fromLatin1(count);
            log.rowWritten(row);
        }
        showTab("tsLog");
        QFETCH(QList<int>, clicks);
        QHeaderView *header = m_window->lvLog->horizontalHeader();
        for (const int column : clicks)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, 5));
        QTEST(rowsOf(m_window->lvLog), "order");
        QTEST(header->sortIndicatorOrder(), "indicator");
        QCOMPARE(header->sortIndicatorSection(), clicks.last());
    }

    // Follows one selected row through an insertion and two changes of sort text. The selection
    // has to be tied to the entry and not to the row number: Virus Alert goes from row 1 to 2 and
    // back to 1.
    void logKeepsItsOrderAndSelection()
    {
        PopupLog &log = m_engine->log();
        showTab("tsLog");
        log.sortBy(PopupLog::TitleColumn);
        select(m_window->lvLog, "1", 1); // Virus Alert
        const qsizetype added = log.rowFor(QStringLiteral("Adverts"));
        log.rowWritten(added);
        // Adverts is sorted in at the top and not appended, which pushes Virus Alert down to row
        // 2.
        QCOMPARE(rowsOf(m_window->lvLog), QStringLiteral("Adverts|Casino Royale|Virus Alert"));
        // A row whose sort text changes moves, and the selection moves with it.
        log.sortBy(PopupLog::CountColumn);
        QCOMPARE(rowsOf(m_window->lvLog), QStringLiteral("Adverts|Casino Royale|Virus Alert"));
        // Found without regard to case. A row number holds only until the rows move again, so each
        // is looked up just before it is used.
        const qsizetype virus = log.indexOf(QStringLiteral("virus alert"));
        log.row(virus).count = QStringLiteral("1");
        log.rowWritten(virus);
        QCOMPARE(rowsOf(m_window->lvLog), QStringLiteral("Adverts|Casino Royale|Virus Alert"));
        const qsizetype adverts = log.indexOf(QStringLiteral("Adverts"));
        // "2" sorts after "1", so Adverts passes both other rows and goes to the end.
        log.row(adverts).count = QStringLiteral("2");
        log.rowWritten(adverts);
        QCOMPARE(rowsOf(m_window->lvLog), QStringLiteral("Casino Royale|Virus Alert|Adverts"));
        QCOMPARE(selectionOf(m_window->lvLog), QStringLiteral("1"));
    }
};

// Widgets need a full QApplication; the QCoreApplication of a guiless test would not do.
QTEST_MAIN(TestListEditing)
#include "tst_listediting.moc"
