/*
 * Checks which icon number, tool tip and shown flag cTrayIcons gives its slots for a table of
 * mailboxes. With tray type 0 slot 0 speaks for all mailboxes, with type 1 a mailbox has its own
 * slot, and with type 2 slot 0 stays as it was. A cTrayIcons object keeps its blink flag,
 * animation frame and shown flags between calls, so the number and order of updates in a test
 * matter to the values expected. One test goes on through cTrayShell to the tip of a real
 * QSystemTrayIcon.
 */
#include "clanguagetexts.h"
#include "ctrayicons.h"
#include "ctrayshell.h"
#include "mailcheckerfixture.h"

#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using Mailboxes = std::array<Mailbox, cTrayIcons::SlotCount + 1>;

namespace {

// The text a tool tip shows: Qt draws a tip that looks like markup as rich text.
QString shownText(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    // Parsing turns an escaped less-than sign back into the sign itself, while a raw bold tag
    // would vanish, so a name that was not escaped would no longer match what was typed.
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

class TestTrayIcons : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    cLanguageTexts m_texts;
    const QDateTime m_checked{QDate(2026, 12, 14), QTime(10, 30, 15)};

    Mailboxes named()
    {
        Mailboxes boxes;
        // The array has one entry more than there are slots; that last entry keeps its default
        // name.
        for (int i = 0; i < cTrayIcons::SlotCount; ++i)
            boxes[i].Name = QStringLiteral("Box%1").arg(i);
        return boxes;
    }
    // The date is formatted by the class under test, so the comparisons pin where it stands in a
    // tip, not how it is written.
    QString date() const { return cTrayIcons::dateText(m_checked); }

private slots:
    void initTestCase()
    {
        // Fixes the default locale for the whole run, so that text formatted through it does not
        // vary with the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        m_texts.load(m_dir.path(), cLanguageTexts::EnglishBase);
    }

    void countIcons_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("icon");
        // The icon is 103 plus the count up to 20 messages, and stays at 123 beyond: 19 gives 122,
        // while 20, 21 and 99 all give 123.
        QTest::newRow("1") << 1 << 104;
        QTest::newRow("19") << 19 << 122;
        QTest::newRow("20") << 20 << 123;
        QTest::newRow("21") << 21 << 123;
        QTest::newRow("99") << 99 << 123;
    }
    void countIcons()
    {
        QFETCH(int, count);
        Mailboxes boxes = named();
        boxes[0].NewCount = qint16(count);
        boxes[0].LastCheck = m_checked;
        cTrayIcons tray;
        tray.UpdateTrayIcons(boxes, 0, m_texts);
        QTEST(tray.slot(0).icon, "icon");
        const QString tip = count == 1 ? QStringLiteral("There is one new message!")
                                       : QStringLiteral("There are %1 new messages!").arg(count);
        QCOMPARE(tray.slot(0).tip, date() + QStringLiteral(" - ") + tip);
    }

    void singleIcon()
    {
        Mailboxes boxes = named();
        cTrayIcons tray;
        // Nothing checked yet: midnight alone and the product name.
        tray.UpdateTrayIcons(boxes, 0, m_texts);
        QCOMPARE(tray.slot(0).icon, 101);
        QCOMPARE(tray.slot(0).tip, cTrayIcons::dateText({}) + QStringLiteral(" - Tarnbell"));
        QVERIFY(tray.slot(0).shown);

        // Three mailboxes have errors but no check date, and mailbox 4 has a date but no error, so
        // the tip has to take its parts from different mailboxes.
        for (int i : {2, 5, 7})
            boxes[i].StatusText = QStringLiteral("fault %1").arg(i);
        boxes[4].LastCheck = m_checked;
        tray.UpdateTrayIcons(boxes, 0, m_texts);
        QCOMPARE(tray.slot(0).icon, 103);
        // The error comes from the lowest faulty mailbox, 2, and the date from mailbox 4.
        QCOMPARE(tray.slot(0).tip, date() + QStringLiteral(" - Box2: fault 2"));

        // New mail anywhere: no error is mentioned.
        boxes[6].NewCount = 2;
        boxes[8].NewCount = 1;
        tray.UpdateTrayIcons(boxes, 0, m_texts);
        // The counts of all mailboxes are added before the icon is chosen: 2 + 1 = 3, and 103 + 3
        // = 106.
        QCOMPARE(tray.slot(0).icon, 106);
        QCOMPARE(tray.slot(0).tip, date() + QStringLiteral(" - There are 3 new messages!"));
        for (int i = 1; i < cTrayIcons::SlotCount; ++i)
            QVERIFY(!tray.slot(i).shown);
    }

    void animationFramesAndPollingLeavesShownFlags()
    {
        Mailboxes boxes = named();
        boxes[3].NewCount = 1;
        cTrayIcons tray;
        tray.UpdateTrayIcons(boxes, 1, m_texts);
        // This type 1 update sets the flags that the polling calls below must leave alone: slot 3
        // on, slot 0 off.
        QVERIFY(tray.slot(3).shown);
        QVERIFY(!tray.slot(0).shown);
        // Switched to one icon while mailbox 5 is polled: the shown flags stay.
        boxes[5].State = MailboxState::UidlSent;
        QList<int> frames;
        for (int i = 0; i < 5; ++i) {
            tray.UpdateTrayIcons(boxes, 0, m_texts);
            frames.append(tray.slot(0).icon);
        }
        // Each call moves the animation on by one frame and wraps from 137 to 134; the first call
        // gives 135, so it takes five calls to see the wrap and the restart.
        QCOMPARE(frames, (QList<int>{135, 136, 137, 134, 135}));
        QCOMPARE(tray.slot(0).tip, QStringLiteral("Box5 Checking...."));
        // Slot 0 got the animation icon and tip, yet it stays hidden and slot 3 stays shown, as in
        // the last update before polling.
        QVERIFY(tray.slot(3).shown);
        QVERIFY(!tray.slot(0).shown);
        // QuitSent no longer counts as polling, so the next update brings the flags in line with
        // the single icon.
        boxes[5].State = MailboxState::QuitSent;
        tray.UpdateTrayIcons(boxes, 0, m_texts);
        QVERIFY(tray.slot(0).shown);
        QVERIFY(!tray.slot(3).shown);
    }

    void perMailbox()
    {
        Mailboxes boxes = named();
        cTrayIcons tray;
        // This first call already turns the blink flag from 0 to 1, which is why the next one
        // gives the count.
        tray.UpdateTrayIcons(boxes, 1, m_texts);
        // With nothing to report in any mailbox, slot 0 is shown alone, so the tray is not left
        // without an icon.
        QVERIFY(tray.slot(0).shown);
        QCOMPARE(tray.slot(0).icon, 101);
        for (int i = 1; i < cTrayIcons::SlotCount; ++i)
            QVERIFY(!tray.slot(i).shown);

        boxes[1].NewCount = 4;
        boxes[1].LastCheck = m_checked;
        boxes[2].StatusText = QStringLiteral("Password is wrong!");
        boxes[2].LastCheck = m_checked;
        // The second call: the blink flag flipped back to 0 gives the count, the third the
        // mailbox's own icon.
        tray.UpdateTrayIcons(boxes, 1, m_texts);
        // The count icon follows the same rule as in single-icon mode: 103 + 4 = 107.
        QCOMPARE(tray.slot(1).icon, 107);
        QCOMPARE(tray.slot(1).tip, date() + QStringLiteral(" - Box1 has 4 new message(s)!"));
        tray.UpdateTrayIcons(boxes, 1, m_texts);
        QCOMPARE(tray.slot(1).icon, 125);
        QCOMPARE(tray.slot(2).icon, 103);
        QVERIFY(tray.slot(2).tip.endsWith(QStringLiteral("Password is wrong!")));
        QVERIFY(!tray.slot(0).shown); // idle mailbox 0 while others show
        QVERIFY(tray.slot(1).shown && tray.slot(2).shown);

        // Mailbox 0 polled while another slot shows: still hidden.
        boxes[0].State = MailboxState::ConnectRequested;
        tray.UpdateTrayIcons(boxes, 1, m_texts);
        QVERIFY(!tray.slot(0).shown);
        // Mailbox 0 with an error: shown.
        boxes[0].State = MailboxState::Idle;
        boxes[0].StatusText = QStringLiteral("x");
        tray.UpdateTrayIcons(boxes, 1, m_texts);
        QVERIFY(tray.slot(0).shown);
    }

    // A mailbox name is the user's text: the tip shows it as typed, markup and all.
    void markupInANameIsShownAsTyped()
    {
        MailCheckerFixture files;
        cMailChecker &checker = files.start();
        // Type 0 puts the name of the faulty mailbox into the tip of slot 0, which is what carries
        // the markup to the tray.
        checker.General.TrayType = 0;
        checker.Mailboxes[0].Name = QStringLiteral("<b>Home</b> & co");
        checker.Mailboxes[0].StatusText = QStringLiteral("Password is wrong!");
        cTrayShell shell(checker);
        checker.UpdateTrayIcons();
        const QString tip = checker.Tray().slot(0).tip;
        // The slot itself holds the name unescaped; any escaping may only appear in the tip given
        // to Qt.
        QVERIFY(tip.endsWith(QStringLiteral(" - <b>Home</b> & co: Password is wrong!")));
        const auto icons = shell.findChildren<QSystemTrayIcon *>(Qt::FindDirectChildrenOnly);
        // The shell holds an icon object for each slot, whether shown or not; the first is taken
        // as that of slot 0.
        QCOMPARE(icons.size(), cTrayIcons::SlotCount);
        QCOMPARE(shownText(icons.first()->toolTip()), tip);
    }

    void otherTrayTypeChangesNothing()
    {
        Mailboxes boxes = named();
        boxes[0].NewCount = 3;
        cTrayIcons tray;
        tray.UpdateTrayIcons(boxes, 2, m_texts);
        // The blink flag flips on this call too, from 0 to 1, although the slot keeps its icon
        // number 0 and stays hidden.
        QCOMPARE(tray.TrayBlink(), qint16(1));
        QCOMPARE(tray.slot(0).icon, 0);
        QVERIFY(!tray.slot(0).shown);
    }
};

QTEST_MAIN(TestTrayIcons)
#include "tst_trayicons.moc"
