#include "frmoptions.h"
#include "preferences.h"
#include "prompt.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>

// The Preferences dialog on the offscreen platform.
class TestPreferences : public QObject
{
    Q_OBJECT

    Preferences m_prefs;
    // Written by the dialog: true after an accepted OK, false after Cancel or Escape.
    bool m_ok = false;
    // Turns null if the dialog is deleted on closing, so cleanup() never deletes it twice.
    QPointer<frmOptions> m_dialog;
    QList<Prompt::Question> m_asked;

    // The dialog works on m_prefs and m_ok themselves, so both must be set up before this call.
    // The reference may dangle once the dialog has closed; after a closing click, tests look at
    // the members instead.
    frmOptions &open(bool boxPlugin = false)
    {
        m_dialog = new frmOptions(m_prefs, boxPlugin, m_ok);
        m_dialog->show();
        return *m_dialog;
    }
    static QColor colour(QLabel *label) { return label->palette().color(QPalette::WindowText); }
    static void enter(QWidget *widget)
    {
        QEvent event(QEvent::Enter);
        QCoreApplication::sendEvent(widget, &event);
    }
    // Takes a point in the frame's own coordinates and delivers the move straight to the frame,
    // even where a child control lies under that point.
    static void moveOver(QWidget *frame, QPoint at)
    {
        QMouseEvent event(QEvent::MouseMove, at, frame->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &event);
    }

private slots:
    void initTestCase()
    {
        // Set once for all tests. A question may come without a reply callback, so it is checked
        // before the call.
        Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
            m_asked.append(question);
            if (reply)
                reply(Prompt::Answer::Ok);
        });
    }
    void init()
    {
        m_prefs = Preferences();
        m_ok = false;
        m_asked.clear();
    }
    void cleanup() { delete m_dialog; }

    void opensWithTheDefaults()
    {
        frmOptions &d = open();
        QCOMPARE(d.windowTitle(), QStringLiteral("Preferences"));
        QCOMPARE(d.size(), QSize(343, 405));
        QCOMPARE(d.sldSmart->value(), 12);
        QCOMPARE(d.txtLimitNum->text(), QStringLiteral("3"));
        QVERIFY(!d.chkSmart->isChecked());
        QVERIFY(!d.sldSmart->isEnabled() && !d.chkSafeMode->isEnabled());
        QVERIFY(!d.txtLimitNum->isEnabled() && !d.txtHomePage->isEnabled());
        QVERIFY(!d.txtCustomIETitle->isEnabled() && !d.cmdDefault->isEnabled());
        QVERIFY(d.chkAutoStart->isChecked() && d.chkShowIcon->isChecked() &&
                d.chkShowTabsText->isChecked() && d.chkSound->isChecked());
        // tabText() returns the raw text, in which a doubled ampersand stands for one shown on the
        // tab.
        QCOMPARE(d.tsOptions->tabText(1), QStringLiteral("Look && Feel"));
        QCOMPARE(colour(d.lblSmart), frmOptions::greyText());
        const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
        QDir().mkpath(folder);
        for (int tab = 0; tab < 3; ++tab) {
            d.tsOptionsClick(tab);
            const QString shot = folder + QStringLiteral("/swatwing-preferences-%1.png").arg(tab);
            QVERIFY(d.grab().save(shot));
            qInfo("screenshot: %s", qPrintable(shot));
        }
    }

    // Smart! governs whether its slider and the safe mode box can be used, not what they hold:
    // both values survive being disabled and are saved on OK.
    void enableRulesKeepTicks()
    {
        m_prefs.SafeSmart = true;
        frmOptions &d = open();
        QVERIFY(d.chkSafeMode->isChecked() && !d.chkSafeMode->isEnabled());
        d.chkSmart->setChecked(true);
        QVERIFY(d.sldSmart->isEnabled() && d.chkSafeMode->isEnabled());
        d.sldSmart->setValue(20);
        d.chkSmart->setChecked(false);
        QVERIFY(!d.sldSmart->isEnabled() && d.chkSafeMode->isChecked());
        d.cmdOK->click();
        QVERIFY(m_ok);
        QVERIFY(!m_prefs.Smart && m_prefs.SafeSmart);
        // Saved although Smart! is off: position 20 times 10000.
        QCOMPARE(m_prefs.SmartSens, 200000);
    }

    // The position is the stored value divided by 10000, rounded half to even and kept within 1 to
    // 35: 125000 gives 12.5 and so 12, 135000 gives 13.5 and so 14, 900000 gives 90 and so 35.
    void slider_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("position");
        QTest::newRow("default") << 120000 << 12;
        QTest::newRow("half goes even, down") << 125000 << 12;
        QTest::newRow("half goes even, up") << 135000 << 14;
        QTest::newRow("end") << 350000 << 35;
        QTest::newRow("past the end") << 900000 << 35;
        QTest::newRow("below the start") << 0 << 1;
    }
    void slider()
    {
        QFETCH(int, stored);
        m_prefs.SmartSens = stored;
        frmOptions &d = open();
        QTEST(d.sldSmart->value(), "position");
    }

    void sliderEndSaves()
    {
        frmOptions &d = open();
        d.sldSmart->setValue(35);
        d.cmdOK->click();
        QCOMPARE(m_prefs.SmartSens, 350000);
    }

    // Whole numbers from 0 to 32767 are taken; other text leaves the stored limit as it was.
    void limitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::newRow("number") << "7" << 7;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("largest") << "32767" << 32767;
        QTest::newRow("too large") << "32768" << 5;
        QTest::newRow("negative") << "-1" << 5;
        QTest::newRow("not a number") << "abc" << 5;
        QTest::newRow("fraction") << "2.5" << 5;
        QTest::newRow("empty") << "" << 5;
    }
    void limitText()
    {
        QFETCH(QString, text);
        // Differs from the default of 3, so a rejected text that reset the limit to the default
        // would show.
        m_prefs.LimitWindows = 5;
        frmOptions &d = open();
        d.chkLimit->setChecked(true);
        d.txtLimitNum->setText(text);
        d.cmdOK->click();
        QTEST(int(m_prefs.LimitWindows), "limit");
        QVERIFY(m_prefs.LimitMode);
    }

    // OK copies the settings one after another and stops at the empty title: Flash has been copied
    // by then, the title option and DisableWC have not. Cancel does not take the copied part back.
    void emptyCustomTitleIsRefused()
    {
        m_prefs.DisableWC = false;
        frmOptions &d = open();
        d.chkCustomTitle->setChecked(true);
        d.chkFlashIcon->setChecked(true);
        d.chkDisWildCards->setChecked(true);
        d.cmdOK->click();
        // The refusal leaves the dialog open, and a second try asks again.
        d.cmdOK->click();
        QCOMPARE(m_asked.size(), 2);
        QCOMPARE(m_asked[0].title, QStringLiteral("Invalid Parameters"));
        QCOMPARE(m_asked[0].text, QStringLiteral("The \"Custom Internet Explorer Title\" field "
                                                 "cannot be left empty"));
        QCOMPARE(m_asked[0].icon, Prompt::Icon::Information);
        QVERIFY(d.isVisible());
        QVERIFY(m_prefs.Flash && !m_prefs.UseCustomIETitle && !m_prefs.DisableWC);
        d.cmdCancel->click();
        QVERIFY(!m_ok);
        QVERIFY(m_prefs.Flash); // copied by the refused OK, kept
        QVERIFY(m_dialog.isNull() || !m_dialog->isVisible());
    }

    void defaultTitle()
    {
        frmOptions &d = open();
        d.chkCustomTitle->setChecked(true);
        d.cmdDefault->click();
        QCOMPARE(d.txtCustomIETitle->text(), QStringLiteral("Microsoft Internet Explorer"));
        d.cmdOK->click();
        QVERIFY(m_ok && m_prefs.UseCustomIETitle);
        QCOMPARE(m_prefs.CustomIETitle, QStringLiteral("Microsoft Internet Explorer"));
    }

    void escapeCancels()
    {
        // Starts as true, so that false at the end can only come from the dialog.
        m_ok = true;
        frmOptions &d = open();
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!m_ok);
    }

    void boxPluginOption_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("no plug-in") << false;
        QTest::newRow("plug-in") << true;
    }
    void boxPluginOption()
    {
        QFETCH(bool, loaded);
        m_prefs.Bcul = true;
        frmOptions &d = open(loaded);
        // Without the plug-in the box is disabled but still shows the stored tick.
        QCOMPARE(d.chkBoxcull->isEnabled(), loaded);
        QVERIFY(d.chkBoxcull->isChecked());
        QCOMPARE(d.chkBoxcull->text(), QStringLiteral("GeoCities BOX Support"));
    }

    // Entering a control with help turns its label black and the one before it grey, so the
    // highlight stays until another such control or the frame's empty area is reached.
    void hoverHelp()
    {
        frmOptions &d = open();
        d.tsOptionsClick(2);
        enter(d.sldSmart);
        QCOMPARE(colour(d.lblSmart), QColor(Qt::black));
        QCOMPARE(colour(d.lblLimitMode), frmOptions::greyText());
        enter(d.chkDisWildCards); // no help text: nothing changes
        QCOMPARE(colour(d.lblSmart), QColor(Qt::black));
        enter(d.cmdDefault);
        QCOMPARE(colour(d.lblCustomIETitle), QColor(Qt::black));
        QCOMPARE(colour(d.lblSmart), frmOptions::greyText());
        // Over a control the frame's move changes nothing; over its empty area all turn grey.
        moveOver(d.frameDetection, d.chkLimit->geometry().center());
        QCOMPARE(colour(d.lblCustomIETitle), QColor(Qt::black));
        // Two pixels in from the right edge and two down, clear of the controls.
        moveOver(d.frameDetection, QPoint(d.frameDetection->width() - 2, 2));
        QCOMPARE(colour(d.lblCustomIETitle), frmOptions::greyText());
    }
};

// Widgets need a QApplication, which this macro creates when QtWidgets is in use.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
