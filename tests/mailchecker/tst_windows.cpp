/*
 * Checks what the windows show: the status tree built from the mailbox table, the texts of the
 * about box, and the tray pictures. One test fills the table by hand and opens a status window on
 * it; others let PopUpFixture announce messages and then look at the window held by the tray
 * shell. The tree is read by position, from mailbox to new-message node to message to header line,
 * so a change in the order of nodes breaks these index chains.
 */
#include "caboutbox.h"
#include "cstatuswindow.h"
#include "mailcheckerfixture.h"
#include "popupfixture.h"
#include "screenshotpath.h"
#include "traypictures.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>

class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    // The date expected below is written day first, as the British locale gives it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void statusTree()
    {
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        const QDateTime checked(QDate(2026, 12, 14), QTime(9, 5, 0));
        Mailbox &home = checker.Mailboxes[0];
        home.Enabled = true;
        home.Name = QStringLiteral("Home");
        // A fresh mailbox: zero counts, no messages, no error, the zero date.
        Mailbox &work = checker.Mailboxes[7];
        work.Enabled = true;
        work.Name = QStringLiteral("Work");
        work.LastCheck = checked;
        work.MessageCount = 5;
        work.NewCount = 2;
        // Entry 0 is a blank filler, so the two new messages sit at indexes 1 and 2.
        work.Headers = {MailHeader(),
                        {QStringLiteral("a@x"), QStringLiteral("me@x"), QStringLiteral("Urgent"),
                         QStringLiteral("1"), QStringLiteral("Mon, 14 Dec 2026")},
                        {QStringLiteral("b@x"), QStringLiteral("me@x"), QStringLiteral("Later"),
                         QStringLiteral("3 (Normal)"), QStringLiteral("Sun, 13 Dec 2026")}};
        work.StatusText = QStringLiteral("Password is wrong!");
        checker.Mailboxes[3].NewCount = 4; // disabled: no node

        cStatusWindow window(checker);
        QTreeWidget *tree = window.tree();
        QCOMPARE(window.windowTitle(), QStringLiteral("Status"));
        // Only mailboxes 0 and 7 are enabled, so a node's position is not its mailbox index: the
        // second node stands for mailbox 7.
        QCOMPARE(tree->topLevelItemCount(), 2);
        const QTreeWidgetItem *first = tree->topLevelItem(0);
        QCOMPARE(first->text(0),
                 QStringLiteral("Home 0 new message(s) - ") + cTrayIcons::dateText({}));
        QCOMPARE(childTexts(first), (QStringList{QStringLiteral("0 new message(s)"),
                                                 QStringLiteral("0 message(s) in mailbox"),
                                                 QStringLiteral("no Error")}));
        // Without new messages the count node is a leaf.
        QCOMPARE(first->child(0)->childCount(), 0);

        QTreeWidgetItem *second = tree->topLevelItem(1);
        QCOMPARE(second->text(0),
                 QStringLiteral("Work 2 new message(s) - ") + cTrayIcons::dateText(checked));
        // The other comparisons use dateText on both sides, so this line is the one that pins the
        // format itself.
        QVERIFY(cTrayIcons::dateText(checked).startsWith(QStringLiteral("14/12/2026 09:05:00")));
        const QTreeWidgetItem *fresh = second->child(0);
        // The numbers run down while the headers run up: entry 1, Urgent, is Message 2 and entry
        // 2, Later, is Message 1. They count the 2 new messages, not the 5 in the mailbox.
        QCOMPARE(childTexts(fresh),
                 (QStringList{QStringLiteral("Message 2"), QStringLiteral("Message 1")}));
        QCOMPARE(childTexts(fresh->child(0)),
                 (QStringList{QStringLiteral("From: a@x"), QStringLiteral("To: me@x"),
                              QStringLiteral("Subject: Urgent"),
                              QStringLiteral("Date: Mon, 14 Dec 2026"),
                              QStringLiteral("Priority: Very High")}));
        // The bare value 1 was put into words above, while a value such as this one is shown as
        // the header gave it.
        QCOMPARE(fresh->child(1)->child(4)->text(0), QStringLiteral("Priority: 3 (Normal)"));
        // Very high priority is magenta, an error dark red, and the error wins.
        QCOMPARE(fresh->foreground(0).color(), QColor(128, 0, 128));
        // The magenta climbs from the urgent message to the new-message node and stops at the
        // mailbox node, where the error's colour takes its place.
        QCOMPARE(fresh->child(0)->foreground(0).color(), QColor(128, 0, 128));
        QCOMPARE(second->foreground(0).color(), QColor(128, 0, 0));
        QCOMPARE(second->child(2)->text(0), QStringLiteral("Password is wrong!"));
        QCOMPARE(second->child(2)->foreground(0).color(), QColor(128, 0, 0));

        // Expand and collapse rewrite the mailbox node from the table as it is now.
        second->setExpanded(true);
        // An open node drops the count from its title; the child below still shows it.
        QCOMPARE(second->text(0), QStringLiteral("Work - ") + cTrayIcons::dateText(checked));
        // Changed behind the window's back, so the collapse shows whether the title is read from
        // the table again.
        work.NewCount = 0;
        second->setExpanded(false);
        QVERIFY(second->text(0).startsWith(QStringLiteral("Work 0 new message(s) - ")));
        // Only the title is rewritten: the two message nodes made for the old count stay, although
        // the title now says 0.
        QCOMPARE(fresh->childCount(), 2);

        tree->expandAll();
        window.show();
        QVERIFY(window.grab().save(screenshotPath(QStringLiteral("tarnbell-status.png"))));
    }

    // The status window that announced one new message, left open, shows the second one
    // when that is announced.
    void openStatusWindowShowsTheNextNewMail()
    {
        PopUpFixture popUp;
        popUp.announceFirstMessage();
        cTrayShell &shell = popUp.shell();
        // A QPointer turns null if the window is deleted, so the checks below fail cleanly instead
        // of reading a dead object.
        const QPointer<cStatusWindow> window = shell.statusWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->tree()->topLevelItem(0)->child(0)->text(0),
                 QStringLiteral("1 new message(s)"));

        popUp.announceSecondMessage();
        // The same window object must still be there: the second message refreshes it rather than
        // opening another.
        QCOMPARE(shell.statusWindow(), window.get());
        QVERIFY(window->isVisible());
        // The nodes are looked up again, since a refresh may replace the items read before.
        const QTreeWidgetItem *fresh = window->tree()->topLevelItem(0)->child(0);
        QCOMPARE(fresh->text(0), QStringLiteral("2 new message(s)"));
        QCOMPARE(childTexts(fresh),
                 (QStringList{QStringLiteral("Message 2"), QStringLiteral("Message 1")}));
    }

    // A header's encoded words may decode to a line break: the header is still shown on one
    // line, or a second one would pass for a header of its own.
    void headerShownOnOneLine()
    {
        PopUpFixture popUp;
        // In the encoded word =0D=0A stands for a carriage return and a line feed, and the
        // underscore for a space. The reply has to be set before the first message is announced,
        // as that is when the header is fetched.
        popUp.server().setReply("TOP", {"+OK\r\nFrom: =?UTF-8?Q?From=0D=0AInjected:_yes?=\r\n"
                                        "Subject: Hello\r\n\r\n.\r\n"});
        popUp.announceFirstMessage();
        const QPointer<cStatusWindow> window = popUp.shell().statusWindow();
        QVERIFY(window);
        const QTreeWidgetItem *message = window->tree()->topLevelItem(0)->child(0)->child(0);
        // Both line break characters become a space, hence the two spaces before Injected. The
        // reply has no To header, so that line stays empty after its label, and mid leaves out the
        // lines after the subject.
        QCOMPARE(childTexts(message).mid(0, 3),
                 (QStringList{QStringLiteral("From: From  Injected: yes"), QStringLiteral("To: "),
                              QStringLiteral("Subject: Hello")}));
    }

    void aboutBox()
    {
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        cAboutBox about(checker.Texts());
        QCOMPARE(about.windowTitle(), QStringLiteral("About ..."));
        // The version is written out in full, so this text has to change together with the one in
        // the about box.
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("Version 1.2.6"));
        about.show();
        QVERIFY(about.grab().save(screenshotPath(QStringLiteral("tarnbell-about.png"))));
    }

    void trayPictures()
    {
        // Number 102 is not in the list. These 2 and the 34 from 104 to 137 make 36 pictures,
        // which fill the sheet's 12 columns and 3 rows exactly.
        QList<int> numbers = {101, 103};
        for (int number = 104; number <= 137; ++number)
            numbers.append(number);
        // A cell is 36 pixels wide and high, which leaves 4 pixels between pictures of 32.
        QPixmap sheet(12 * 36, 3 * 36);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            const QPixmap picture = TrayPictures::pixmap(numbers[i]);
            QCOMPARE(picture.size(), QSize(32, 32));
            // The remainder gives the column and the quotient the row: picture 13 goes to column
            // 1, row 1, at 36, 36.
            painter.drawPixmap(int(i % 12) * 36, int(i / 12) * 36, picture);
        }
        // Painting has to end before the sheet is read for saving.
        painter.end();
        QVERIFY(sheet.save(screenshotPath(QStringLiteral("tarnbell-icons.png"))));
    }
};

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
