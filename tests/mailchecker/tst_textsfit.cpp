/*
 * Opens the configuration dialog and the about box once per language and fails where a text does
 * not fit, and checks that the status window can show a long subject in full. The languages are
 * read from the resource directory, so a further language file there gets its own test row. The
 * layout checks go through verifyLayout, which gathers the faults of a window into one failure
 * message. The screenshots are by-products: a failed save does not fail the test.
 */
#include "caboutbox.h"
#include "cconfigdialog.h"
#include "cstatuswindow.h"
#include "mailcheckerfixture.h"
#include "screenshotpath.h"
#include "textfits.h"

#include <QDirIterator>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Every language Tarnbell ships: one file per language base.
QList<qint16> shippedLanguageBases()
{
    QList<qint16> bases;
    // The base is the file name up to its first dot, read as a number; a name that is not a number
    // would count as 0.
    for (QDirIterator it(QStringLiteral(":/tarnbell/languages"), {QStringLiteral("*.ini")});
         it.hasNext();)
        bases << qint16(QFileInfo(it.next()).baseName().toInt());
    // QDirIterator promises no order, so sorting keeps the test rows in the same order from run to
    // run.
    std::sort(bases.begin(), bases.end());
    return bases;
}

// Every text fits its control, no control crosses its frame, no text breaks before its colon.
void verifyLayout(const QWidget &window, const QString &where)
{
    const QList<TextMisfit> misfits = textMisfits(&window);
    QStringList faults = frameCrossings(&window) + colonsAlone(&window);
    if (!misfits.isEmpty())
        faults.prepend(describeMisfits(misfits));
    // A failure returns from this function only: the test is marked failed, but the caller goes on
    // with its next tab or window.
    QVERIFY2(faults.isEmpty(), qPrintable(where + u'\n' + faults.join(u'\n')));
}

} // namespace

class TestTextsFit : public QObject
{
    Q_OBJECT

private slots:
    // When this fails QtTest skips the other tests, so a resource directory without its files is
    // reported once and plainly.
    void initTestCase() { QVERIFY(shippedLanguageBases().size() >= 10); }

    void dialogsInEveryLanguage_data()
    {
        QTest::addColumn<qint16>("languageBase");
        for (qint16 base : shippedLanguageBases())
            QTest::newRow(qPrintable(QString::number(base))) << base;
    }
    void dialogsInEveryLanguage()
    {
        QFETCH(qint16, languageBase);
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        checker.LoadSettings(languageBase);
        // The largest port has five digits; it is set before the dialog is made and measured in
        // its box after the tab loop.
        checker.Mailboxes[0].RemotePort = 65535;

        auto *dialog = new cConfigDialog(checker);
        dialog->show();
        auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("TabStrip1"));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            // A QTabWidget shows one page at a time, so each page has to come to the front before
            // it is checked and grabbed.
            tabs->setCurrentIndex(tab);
            verifyLayout(*dialog, QStringLiteral("configuration, tab %1").arg(tab + 1));
            dialog->grab().save(screenshotPath(
                QStringLiteral("tarnbell-config-%1-%2.png").arg(languageBase).arg(tab)));
        }
        // The highest port shows whole in its box.
        const auto port =
            lineEditMisfit(dialog->findChild<QLineEdit *>(QStringLiteral("RemotePort")));
        // The message may be built even when the check passes, so port is tested before it is
        // dereferenced.
        QVERIFY2(!port, qPrintable(port ? describeMisfits({*port}) : QString()));
        dialog->close();

        cAboutBox about(checker.Texts());
        about.show();
        verifyLayout(about, QStringLiteral("about box"));
    }

    // A long subject scrolls into sight instead of being cut.
    void statusWindowShowsLongLinesWhole()
    {
        MailCheckerFixture fixture;
        cMailChecker &checker = fixture.start();
        Mailbox &box = checker.Mailboxes[0];
        box.Enabled = true;
        box.Name = QStringLiteral("Home");
        box.NewCount = 1;
        box.MessageCount = 1;
        const QString subject = QStringLiteral("A subject far longer than the window is wide, "
                                               "as mailing lists and newsletters write them");
        // Entry 0 is a blank filler: the tree reads the headers from index 1.
        box.Headers = {MailHeader(),
                       {QStringLiteral("a@x"), QStringLiteral("me@x"), subject, QString(),
                        QStringLiteral("Mon, 14 Dec 2026")}};
        cStatusWindow window(checker);
        window.tree()->expandAll();
        window.show();
        // The path runs from the mailbox to its new-message node, the first message and that
        // message's third line, the subject.
        QTreeWidgetItem *subjectNode = window.tree()->topLevelItem(0)->child(0)->child(0)->child(2);
        const QRect shown = window.tree()->visualItemRect(subjectNode);
        const int needed = window.tree()->fontMetrics().horizontalAdvance(subjectNode->text(0));
        // The text starts at its indentation, not at the column's edge: from 80 in a column 700
        // wide, it could need at most 620.
        QVERIFY2(window.tree()->columnWidth(0) - shown.left() >= needed,
                 qPrintable(QStringLiteral("column %1, text from %2 needs %3")
                                .arg(window.tree()->columnWidth(0))
                                .arg(shown.left())
                                .arg(needed)));
        window.grab().save(screenshotPath(QStringLiteral("tarnbell-status-long.png")));
    }
};

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
