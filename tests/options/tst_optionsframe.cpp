// The options dialog's frame: its pages and controls, the tab keys, closing and cancelling.

#include "cnetworkengine.h"
#include "frmoptions.h"
#include "globals.h"
#include "optionspages.h"
#include "tabstrip.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Drives the dialog with synthetic mouse and key events and reads the outcome back through
// controls(), selectedTab() and the state of the widgets. init() builds a fresh engine and dialog
// before each test function and each data row, and cleanup() takes them down again, so no test
// depends on the page or visibility another one left. The functions ending in _data fill the rows
// that the test of the same name fetches. What does carry over is the temporary home folder and
// the process-wide globals, which init() resets.
class tst_OptionsFrame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pagesAndScreenshots();
    void controlsAreNamed_data();
    void controlsAreNamed();
    void tabKeys_data();
    void tabKeys();
    void closingHides();

private:
    // Lives as long as the test object, so the tests share one folder. Being declared first, it
    // also outlives the engine and the dialog.
    QTemporaryDir m_home;
    std::unique_ptr<cNetworkEngine> m_engine;
    // Declared after the engine it is built on, so it is destroyed first even if cleanup() did not
    // run.
    std::unique_ptr<frmOptions> m_dialog;
};

void tst_OptionsFrame::init()
{
    // The globals belong to the whole process, so a value left by one test would reach the next.
    // The program folder is set before the two constructors run, so both already see it.
    resetGlobals();
    globals().ProgramFolder = m_home.path();
    m_engine = std::make_unique<cNetworkEngine>();
    m_dialog = std::make_unique<frmOptions>(*m_engine);
}

void tst_OptionsFrame::cleanup()
{
    // Reverse order of init(): the dialog was constructed with a reference to the engine.
    m_dialog.reset();
    m_engine.reset();
}

void tst_OptionsFrame::pagesAndScreenshots()
{
    const OptionsControls &c = m_dialog->controls();
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Configuration"));
    QCOMPARE(c.tbsOptions->count(), 7);
    // Tab numbers count from 0, so this is the fifth tab.
    QCOMPARE(c.tbsOptions->tabToolTip(4),
             QStringLiteral("Change skins and other display options here"));
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));

    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    for (int tab = 0; tab < 7; ++tab) {
        QCOMPARE(c.tbsOptions->tabText(tab), QString::fromLatin1(OptionsPages::TabCaptions[tab]));
        // A click in the middle of the tab takes the user's way to a page; selectTab() would
        // bypass the tab strip.
        QTest::mouseClick(c.tbsOptions, Qt::LeftButton, {}, c.tbsOptions->tabRect(tab).center());
        QCOMPARE(m_dialog->selectedTab(), tab);
        for (int page = 0; page < 7; ++page) {
            QWidget *p = c.picOptions[size_t(page)];
            // Pages that are not in front are disabled and lie outside the dialog's rectangle, but
            // they are not hidden. With tab 2 selected, page 2 alone is enabled and intersects the
            // dialog, while isHidden() is false for all seven.
            QCOMPARE(p->isEnabled(), page == tab);
            QCOMPARE(m_dialog->rect().intersects(p->geometry()), page == tab);
            QVERIFY(!p->isHidden());
        }
        // Captions that do not fit their controls would be cut.
        QStringList cut;
        for (auto *control : c.picOptions[size_t(tab)]->findChildren<QWidget *>()) {
            auto *box = qobject_cast<QAbstractButton *>(control);
            auto *text = qobject_cast<QLabel *>(control);
            // Check boxes and radio buttons count as one line. Push buttons are left out, as are
            // labels that wrap or are empty.
            const bool oneLine = (box && !qobject_cast<QPushButton *>(box)) ||
                                 (text && !text->wordWrap() && !text->text().isEmpty());
            // A control that wants 180 pixels and has 150 is noted as "name 180>150". Noting them
            // first and testing after the loop puts every cut caption of the page into one failure
            // message.
            if (oneLine && !control->isHidden() && control->sizeHint().width() > control->width())
                cut.append(QStringLiteral("%1 %2>%3")
                               .arg(control->objectName())
                               .arg(control->sizeHint().width())
                               .arg(control->width()));
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
        const QString shot = folder + QStringLiteral("/options-%1.png").arg(tab);
        QVERIFY(m_dialog->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }
}

// Pairs an object name with its caption. The index in brackets is part of the name, "&" marks the
// shortcut letter and is part of the text, and the trailing blanks in "Apply " and "Look up
// hostnames " count in the comparison.
void tst_OptionsFrame::controlsAreNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const char *const rows[][2] = {
        {"cmdForum", "Forums"},
        {"cmdOK", "&OK"},
        {"cmdCancel", "&Cancel"},
        {"cmdApply", "&Apply"},
        {"cmdHelp", "&Help"},
        {"chkAutoUpdate", "Automatically check for updates"},
        {"cmdNews", "Get Latest News"},
        {"label(20)", "Corvalen Version"},
        {"cmd_Save_Path", "Change Folder"},
        {"cmdViewTempPath", "View Folder Contents"},
        {"label(21)", "This must be on the same drive as the download directory."},
        {"chkNoPush", "Send push requests to firewalled servers"},
        {"label(23)", "Time between retry attempts (seconds)"},
        {"cmd_Rescan", "Rescan"},
        {"lbl_Files_Scanned", "Files scanned: 0"},
        {"chkMonitorFiles", "Watch my files for changes"},
        {"chk_Scan_All", "Share all types of files"},
        {"cmdViewWebInterface", "View My Webpage"},
        {"cmdLog(0)", "Reset Logfile"},
        {"cmdLog(1)", "Analyze Logfile"},
        {"cmdLog(2)", "View Log Analysis"},
        {"chk_ForceIP", "Force local IP to:"},
        {"label(3)", "Current IP: "},
        {"cmd_Update", "Update"},
        {"lbl_Port", "Current port:"},
        {"chkFirewall", "Firewalled"},
        {"cmd_Change_Skin", "Change Skin Folder"},
        {"cmdGetSKinFromWeb", "Get More Skins"},
        {"lblCurrentSkin", "Current skin:"},
        {"chkDoDNS", "Look up hostnames "},
        {"label(24)", "Maximum [KBps]"},
        {"optSpeedDisplay(1)", "Bits per second (bps) 8 bits in a byte"},
        {"optFileSize(2)", "Megabytes"},
        {"chkIgnoreExtensions", "Ignore results with these extensions"},
        {"chkMandragore", "Ignore known virii"},
        {"cmd_Apply_New_Connects", "Apply "},
        {"cmd_Restore_Connects", "Reset"},
        {"label(17)", "Current network"},
        {"cmdAddNewIP(0)", "Add"},
        {"cmdClearIP(2)", "Clear"},
        {"cmdRemoveSpam", "Remove"},
    };
    // The object name doubles as the row's tag, so a failure report says which control it was.
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

void tst_OptionsFrame::controlsAreNamed()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    const QList<QWidget *> found = m_dialog->findChildren<QWidget *>(name);
    // Two controls with one name fail here as well as none. The macro leaves the function on
    // failure, so first() below is not reached with an empty list. Rows may name buttons and
    // labels only, because whatever is not a button is read as a label.
    QCOMPARE(found.size(), 1);
    // A caption too long for one line breaks where a blank was.
    if (auto *button = qobject_cast<QAbstractButton *>(found.first()))
        QCOMPARE(button->text().replace(u'\n', u' '), caption);
    else
        QCOMPARE(qobject_cast<QLabel *>(found.first())->text(), caption);
}

// Where "to" equals "from", the key must leave the page alone. Keys and modifiers travel as int
// and are cast back in tabKeys().
void tst_OptionsFrame::tabKeys_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");
    QTest::newRow("ctrl+tab") << 2 << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 3;
    // Tab 6 is the last, so the step forward comes round to 0.
    QTest::newRow("last wraps to About") << 6 << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 0;
    // Qt reports Tab with Shift held as Key_Backtab, hence the different key code.
    QTest::newRow("ctrl+shift+tab")
        << 2 << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 2;
    QTest::newRow("tab") << 2 << int(Qt::Key_Tab) << int(Qt::NoModifier) << 2;
    QTest::newRow("alt+tab") << 2 << int(Qt::Key_Tab) << int(Qt::AltModifier) << 2;
}

void tst_OptionsFrame::tabKeys()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    m_dialog->selectTab(from);
    // Wherever the focus is on the page, the dialog sees the key first.
    QWidget *target = m_dialog->controls().picOptions[size_t(from)]->findChild<QLineEdit *>();
    // findChild() gives null on a page without a line edit; the tab strip then takes the key.
    if (!target)
        target = m_dialog->controls().tbsOptions;
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_dialog->selectedTab(), to);
}

// Closing, Cancel and Escape must each hide the dialog and leave the object alive, so that it can
// be shown again.
void tst_OptionsFrame::closingHides()
{
    // Turns null if the dialog is deleted, so "dialog &&" stops the checks below before they touch
    // a dead object.
    QPointer<frmOptions> dialog = m_dialog.get();
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // False means the close event was refused, although the dialog has gone from view.
    QVERIFY(!m_dialog->close());
    QVERIFY(dialog && m_dialog->isHidden());

    // Shown again before each way out; a dialog still hidden would pass the next check without
    // doing anything.
    m_dialog->show();
    QTest::mouseClick(m_dialog->controls().cmdCancel, Qt::LeftButton);
    QVERIFY(dialog && m_dialog->isHidden());
    m_dialog->show();
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QVERIFY(dialog && m_dialog->isHidden());
}

QTEST_MAIN(tst_OptionsFrame)
#include "tst_optionsframe.moc"
