/*
 * Checks that texts fit their controls in the main window, the options dialog and the setup
 * wizard. Each test builds its window with very wide values in the settings, walks through its
 * screens or pages, saves a picture of each, and collects the misfits as lines of text. The
 * general measuring comes from textMisfits(); the helpers here add labels that leave their group
 * box and captions that run under a neighbouring control. Faults are gathered over the whole walk
 * and fail the test once at its end, so a single run names them together.
 */
#include "cnetworkengine.h"
#include "cskin.h"
#include "cstat.h"
#include "frm_main.h"
#include "frm_setup.h"
#include "frmoptions.h"
#include "globals.h"
#include "graphframe.h"
#include "mainwindowoptionslink.h"
#include "optionscontrols.h"
#include "prompt.h"
#include "screenshotpath.h"
#include "skinbutton.h"
#include "skinsheet.h"
#include "statsframe.h"
#include "tabstrip.h"
#include "textfits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The widest figure a statistics cell must show whole, by the kind of cell.
const QString WidestCount = QStringLiteral("999,999,999,999");
const QString WidestShare = QStringLiteral("100%");
// Counts and speeds are both tried in the same cell, because which of the two is wider depends on
// the font.
const QString WidestSpeed = QStringLiteral("999.9 MBps");

// The share cells of the statistics screen; every other cell shows counts, sizes or rates.
bool isShare(int index)
{
    // Both ends of each range belong to it: cell 59 shows a share, cell 60 does not. A cell moved
    // in the statistics frame must be moved here too, or it is measured with the wrong figure.
    return (index >= 31 && index <= 36) || (index >= 43 && index <= 48) ||
           (index >= 55 && index <= 59) || index == 66 || index == 82 || index == 88;
}

// The room a line edit gives its text, as QLineEdit lays it out.
QRect lineEditRoom(const QLineEdit &box)
{
    // Asks the style for the contents area with the same kind of option the control fills in
    // itself, so the result follows the style in use.
    QStyleOptionFrame option;
    option.initFrom(&box);
    // A box without a frame gets width 0, otherwise room would be taken off for a border that is
    // not drawn.
    option.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    const QMargins margins = box.textMargins();
    // QLineEdit keeps two pixels on each side of its text.
    return contents.marginsRemoved(margins).adjusted(2, 1, -2, -1);
}

// Where a plain label draws its text, in its parent's coordinates.
QRect labelTextRect(const QLabel &label)
{
    // With this flag the & of a shortcut is not measured, so "&Name" is as wide as "Name".
    const QSize text = QFontMetrics(label.font()).size(Qt::TextShowMnemonic, label.text());
    const int margin = label.margin();
    const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    // The rectangle keeps the full size of the text even when the label is smaller, so it can
    // stick out of the label. That is what the callers look for.
    return QStyle::alignedRect(Qt::LeftToRight, label.alignment(), text, room)
        .translated(label.pos());
}

// A visible label of a group box that runs into the box's title or out of its frame.
QStringList outsideTheirFrames(const QWidget &root)
{
    QStringList faults;
    for (const QGroupBox *box : root.findChildren<QGroupBox *>()) {
        if (!box->isVisibleTo(&root) || box->title().isEmpty())
            continue;
        // The option is filled by hand with frame and title, so that the style puts the contents
        // area below the title and inside the border.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        const QRect inside = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                          QStyle::SC_GroupBoxContents, box);
        // Direct children only: labelTextRect() answers in the coordinates of the label's parent,
        // and these match the contents area only when that parent is the box.
        for (const QLabel *label : box->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            // Wrapped and rich text is laid out differently from the single plain measurement,
            // which would give false faults.
            if (label->isVisibleTo(&root) && !label->text().isEmpty() && !label->wordWrap() &&
                !Qt::mightBeRichText(label->text()) && !inside.contains(labelTextRect(*label)))
                faults << QStringLiteral("\"%1\" at %2,%3 %4x%5 out of \"%6\" %7,%8 %9x%10")
                              .arg(label->text())
                              .arg(labelTextRect(*label).x())
                              .arg(labelTextRect(*label).y())
                              .arg(labelTextRect(*label).width())
                              .arg(labelTextRect(*label).height())
                              .arg(box->title())
                              .arg(inside.x())
                              .arg(inside.y())
                              .arg(inside.width())
                              .arg(inside.height());
        }
    }
    return faults;
}

// A visible caption (label, check box, radio button) whose text runs under a box or button
// beside it on the same parent.
QStringList runIntoNeighbours(const QWidget &root)
{
    QStringList faults;
    QList<const QWidget *> captions;
    QList<const QWidget *> boxes;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&root))
            continue;
        if (qobject_cast<const QLabel *>(widget) || qobject_cast<const QCheckBox *>(widget) ||
            qobject_cast<const QRadioButton *>(widget))
            captions << widget;
        else if (qobject_cast<const QLineEdit *>(widget) ||
                 qobject_cast<const QComboBox *>(widget) ||
                 qobject_cast<const QPushButton *>(widget) ||
                 qobject_cast<const SkinButton *>(widget))
            boxes << widget;
    }
    for (const QWidget *caption : captions) {
        QString text;
        // Check boxes and radio buttons count with their whole area; for labels this is narrowed
        // to the text below.
        QRect used = caption->geometry();
        if (const auto *label = qobject_cast<const QLabel *>(caption)) {
            text = label->text();
            if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text))
                continue;
            // The label's text, however wide the label.
            used = labelTextRect(*label);
        } else {
            // The cast holds because the list contains just labels, check boxes and radio buttons,
            // and labels took the other branch.
            text = static_cast<const QAbstractButton *>(caption)->text();
            if (text.isEmpty())
                continue;
        }
        for (const QWidget *box : boxes) {
            // Rectangles are comparable only under the same parent, as each is given in its
            // parent's coordinates. Text from x 10 with width 90 ends at 99, so a box starting at
            // 100 is clear of it and one at 99 is not.
            if (box->parentWidget() == caption->parentWidget() && used.intersects(box->geometry()))
                faults << QStringLiteral("\"%1\" (%2,%3 %4x%5) runs under %6 (%7,%8)")
                              .arg(text)
                              .arg(used.x())
                              .arg(used.y())
                              .arg(used.width())
                              .arg(used.height())
                              .arg(box->objectName())
                              .arg(box->x())
                              .arg(box->y());
        }
    }
    return faults;
}

} // namespace

// Every text of Corvalen's windows inside its control at the default font: each screen of the
// main window in both looks, each page of the options dialog and of the setup wizard, the
// skin's own captions, the widest values of the number boxes and of the statistics cells.
class tst_TextFits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mainWindowScreens_data();
    void mainWindowScreens();
    void statisticsCellsShowTheWidestFigures();
    void skinSheetCaptionsFit();
    void optionsPages();
    void wizardPages();

private:
    void loadWindow(bool skinned);
    // The misfits of the shown screen, with the main window's own checks.
    QStringList screenMisfits();

    std::unique_ptr<QTemporaryDir> m_home;
    // Declared before the window, which is built on a reference to the engine: members are
    // destroyed in reverse order, so the window goes first.
    std::unique_ptr<cNetworkEngine> m_engine;
    std::unique_ptr<frm_Main> m_window;
};

void tst_TextFits::initTestCase()
{
    // Answers No to whatever is asked, so that no message box stops the run.
    Prompt::setAsker([](const Prompt::Question &, const Prompt::Reply &reply) {
        if (reply)
            reply(Prompt::Answer::No);
    });
}

void tst_TextFits::init()
{
    // Settings and statistics are process-wide, so both are put back before each row as well as
    // after it.
    resetGlobals();
    cStat::instance().reset();
    m_home = std::make_unique<QTemporaryDir>();
    cNetworkEngine::loadSettings(m_home->path());
    Globals &g = globals();
    // Set after loadSettings(), which would otherwise replace these values with the defaults of
    // the empty folder.
    g.AutoConnect = false;
    g.GraphOn = true;
    // The widest values the boxes take.
    g.MaximumUploadSpeed = 2000000000;
    g.MaximumTotalUploads = 1000;
    g.MaximumPerHostUploads = 1000;
    g.MaximumTotalDownloads = 100;
    // Meant to be longer than the connect box, for the check that the box then shows the start of
    // the name.
    g.DefaultHostCache = QStringLiteral("a-rather-long-host-name.cache.example.net:6346");
}

void tst_TextFits::cleanup()
{
    // The window holds a reference to the engine and has to go before it.
    m_window.reset();
    m_engine.reset();
    resetGlobals();
    cStat::instance().reset();
}

void tst_TextFits::loadWindow(bool skinned)
{
    // The look is chosen before the window is built and loaded, so that it comes up in that look.
    globals().Skinning = skinned;
    m_engine = std::make_unique<cNetworkEngine>();
    m_window = std::make_unique<frm_Main>(*m_engine);
    m_window->Load();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

QStringList tst_TextFits::screenMisfits()
{
    QStringList faults;
    // Takes the general check first; the steps after it cover what that check is not asked about
    // here.
    const QString found = describeMisfits(textMisfits(m_window.get()));
    if (!found.isEmpty())
        faults << found;
    faults << outsideTheirFrames(*m_window);
    faults << runIntoNeighbours(*m_window);
    // The skin's buttons paint their captions from the sheet: the shown one must fit.
    for (int e = SkinSheet::ScreenButton0; e <= SkinSheet::Downloads2; ++e) {
        const auto element = SkinSheet::Element(e);
        const SkinButton &button = m_window->skinButton(element);
        const QString caption = SkinSheet::caption(element);
        if (!button.isVisible() || caption.isEmpty())
            continue;
        // Font and room are asked for separately in each state, so a caption may fit in one and
        // not in the other.
        for (const bool pressed : {false, true}) {
            if (const auto misfit =
                    textMisfit(&button, caption, SkinSheet::captionFont(element, pressed),
                               SkinSheet::captionRoom(element, pressed)))
                faults << describeMisfits({*misfit});
        }
    }
    // The number boxes at their widest values.
    for (const QLineEdit *box : m_window->findChildren<QLineEdit *>()) {
        // Only boxes placed directly on the window. The edit field inside the connect box has the
        // combo box as its parent and is left out, as its long host name is allowed to be cut.
        if (!box->isVisible() || box->text().isEmpty() || box->parent() != m_window.get())
            continue;
        if (const auto misfit = textMisfit(box, box->text(), box->font(), lineEditRoom(*box)))
            faults << describeMisfits({*misfit});
    }
    return faults;
}

void tst_TextFits::mainWindowScreens_data()
{
    QTest::addColumn<bool>("skinned");
    QTest::newRow("skinned") << true;
    QTest::newRow("plain") << false;
}

void tst_TextFits::mainWindowScreens()
{
    QFETCH(bool, skinned);
    loadWindow(skinned);
    QCOMPARE(m_window->skin().Status(), skinned);
    // A host name longer than the connect box shows its start.
    QCOMPARE(m_window->cmb_New_Connection().lineEdit()->cursorPosition(), 0);
    const QString look = skinned ? QStringLiteral("skinned") : QStringLiteral("plain");
    QStringList faults;
    // Runs once per screen and puts the screen's name before each fault, so the joined message
    // tells where it was found.
    const auto walk = [&](const QString &name) {
        m_window->repaint();
        m_window->grab().save(screenshotPath(QStringLiteral("textfits-%1-%2.png").arg(look, name)));
        for (const QString &fault : screenMisfits())
            faults << name + QStringLiteral(": ") + fault;
    };
    for (int screen = 0; screen <= 5; ++screen) {
        m_window->ShowScreen(screen);
        QCOMPARE(m_window->CurrentScreen(), screen);
        walk(QString::number(screen));
    }
    // The search screen's spy has controls of its own.
    m_window->ShowScreen(frm_Main::SearchScreenIndex);
    // Found by its object name; clicking it switches the search screen over to the spy before the
    // extra round.
    auto *spy = m_window->findChild<QRadioButton *>(QStringLiteral("opt_Search(3)"));
    QVERIFY(spy);
    spy->click();
    walk(QStringLiteral("spy"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void tst_TextFits::statisticsCellsShowTheWidestFigures()
{
    loadWindow(false);
    m_window->ShowScreen(frm_Main::StatsScreenIndex);
    QStringList faults;
    // Indexes without a cell give null and are skipped, so the 90 is an upper bound rather than a
    // number of cells.
    for (int index = 0; index < 90; ++index) {
        QLabel *cell = m_window->fraStats().value(index);
        if (!cell)
            continue;
        QStringList widest{isShare(index) ? WidestShare : WidestCount};
        if (!isShare(index))
            widest << WidestSpeed;
        for (const QString &figure : widest) {
            const int margin = cell->margin();
            // The same room labelTextRect() uses, but in the cell's own coordinates. The widest
            // figure is measured without being put into the cell.
            const QRect room = cell->contentsRect().adjusted(margin, margin, -margin, -margin);
            if (const auto misfit = textMisfit(cell, figure, cell->font(), room))
                faults << describeMisfits({*misfit});
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void tst_TextFits::skinSheetCaptionsFit()
{
    // Also the buttons the walk above did not show at once.
    QStringList faults;
    // Never shown; it only serves as the widget that textMisfit() is given, since no real button
    // is involved here.
    QWidget owner;
    for (int e = SkinSheet::ScreenButton0; e <= SkinSheet::Downloads2; ++e) {
        const auto element = SkinSheet::Element(e);
        for (const bool pressed : {false, true}) {
            if (const auto misfit = textMisfit(&owner, SkinSheet::caption(element),
                                               SkinSheet::captionFont(element, pressed),
                                               SkinSheet::captionRoom(element, pressed)))
                faults << describeMisfits({*misfit});
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void tst_TextFits::optionsPages()
{
    loadWindow(true);
    // Made before the dialog, which keeps working through it, and so destroyed after it.
    MainWindowOptionsLink link(*m_window);
    frmOptions dialog(*m_engine, &link);
    // Brings the settings into the controls before they are measured, with the wide values from
    // init().
    dialog.RefreshSettings();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList faults;
    for (int tab = 0; tab < dialog.controls().tbsOptions->count(); ++tab) {
        dialog.selectTab(tab);
        dialog.repaint();
        dialog.grab().save(screenshotPath(QStringLiteral("textfits-options-%1.png").arg(tab)));
        const QString found = describeMisfits(textMisfits(&dialog));
        if (!found.isEmpty())
            faults << QStringLiteral("page %1: ").arg(tab) + found;
        for (const QString &fault : outsideTheirFrames(dialog) + runIntoNeighbours(dialog))
            faults << QStringLiteral("page %1: ").arg(tab) + fault;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void tst_TextFits::wizardPages()
{
    Globals &g = globals();
    const QDir home(m_home->path());
    // The folders are made beforehand, because a question about creating them would be answered No
    // here.
    QVERIFY(home.mkpath(QStringLiteral("Downloads")) && home.mkpath(QStringLiteral("Temp")));
    g.DownloadsDirectory = home.filePath(QStringLiteral("Downloads"));
    g.TempDirectory = home.filePath(QStringLiteral("Temp"));
    frm_Setup wizard;
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    auto *next = wizard.findChild<QPushButton *>(QStringLiteral("cmd_Next"));
    QVERIFY(next);
    QStringList faults;
    // The pages in the order the wizard shows them. The step is compared before measuring, so a
    // click that failed to move on is noticed at once instead of one page being measured twice.
    for (const char *step : {"license", "conn", "down", "up", "done"}) {
        QCOMPARE(wizard.step(), QLatin1String(step));
        wizard.repaint();
        wizard.grab().save(screenshotPath(QStringLiteral("textfits-wizard-%1.png").arg(step)));
        const QString found = describeMisfits(textMisfits(&wizard));
        if (!found.isEmpty())
            faults << QLatin1String(step) + QStringLiteral(": ") + found;
        for (const QString &fault : outsideTheirFrames(wizard) + runIntoNeighbours(wizard))
            faults << QLatin1String(step) + QStringLiteral(": ") + fault;
        // The last page is not clicked, since the same button would complete the wizard there.
        if (QLatin1String(step) != QLatin1String("done"))
            QTest::mouseClick(next, Qt::LeftButton);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_TextFits)
#include "tst_textfits.moc"
