/*
 * Puts questions through the Prompt functions and collects the replies their callbacks receive.
 * Some tests leave the askers empty or set one by hand, and see what comes back without a dialog.
 * The others call DesktopPrompts::install first, ask, fetch the open dialog with
 * QApplication::activeModalWidget, compare its settings with the question, then accept, reject or
 * click it. The askers are shared by the whole process, so cleanup empties them between tests. A
 * dialog's reply comes through the event loop, so the tests poll for it instead of reading it
 * straight after the call.
 */
#include "desktopprompts.h"
#include "prompt.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using Prompt::Answer;
using Prompt::Buttons;

class TestPrompt : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row. Without it, a test that
    // expects a default or cancelled reply would find the dialogs installed by an earlier one, and
    // would open a window that nobody closes.
    void cleanup()
    {
        Prompt::setAsker({});
        Prompt::setPathAsker({});
        Prompt::setTextAsker({});
        Prompt::setColourAsker({});
    }

    // The first three button sets fall back to Yes, Abort and Retry, or Ok where it stands alone.
    // The last row names No for a Yes/No/Cancel question, so the given default must win over the
    // fallback.
    void withoutAskerTakesTheDefault_data()
    {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<std::optional<Answer>>("given");
        QTest::addColumn<Answer>("expected");
        QTest::newRow("ok") << Buttons::Ok << std::optional<Answer>() << Answer::Ok;
        QTest::newRow("yes no") << Buttons::YesNo << std::optional<Answer>() << Answer::Yes;
        QTest::newRow("abort retry ignore")
            << Buttons::AbortRetryIgnore << std::optional<Answer>() << Answer::Abort;
        QTest::newRow("retry cancel")
            << Buttons::RetryCancel << std::optional<Answer>() << Answer::Retry;
        QTest::newRow("given default")
            << Buttons::YesNoCancel << std::optional<Answer>(Answer::No) << Answer::No;
    }
    void withoutAskerTakesTheDefault()
    {
        QFETCH(Buttons, buttons);
        QFETCH(std::optional<Answer>, given);
        QFETCH(Answer, expected);
        QList<Answer> replies;
        Prompt::ask(
            {QStringLiteral("T"), QStringLiteral("text"), buttons, Prompt::Icon::None, given},
            [&replies](Answer a) { replies.append(a); });
        // Compared with no event loop run in between: with no asker the reply comes before ask
        // returns, and exactly once.
        QCOMPARE(replies, QList<Answer>{expected});
    }

    // The asker moves the reply function out and returns without calling it. The question then
    // stays open until the test calls the held function, which must lead to the callback given to
    // ask.
    void askerMayAnswerLater()
    {
        Prompt::Reply held;
        QString asked;
        Prompt::setAsker([&](const Prompt::Question &q, Prompt::Reply reply) {
            asked = q.text;
            held = std::move(reply);
        });
        QList<Answer> replies;
        Prompt::ask({QStringLiteral("T"), QStringLiteral("Resume?"), Buttons::YesNo},
                    [&replies](Answer a) { replies.append(a); });
        QCOMPARE(asked, QStringLiteral("Resume?"));
        QVERIFY(replies.isEmpty());
        held(Answer::No);
        QCOMPARE(replies, QList<Answer>{Answer::No});
    }

    void messageBoxAnswersWithTheClickedButton_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("click");
        QTest::addColumn<Answer>("expected");
        QTest::newRow("abort") << QMessageBox::Abort << Answer::Abort;
        QTest::newRow("retry") << QMessageBox::Retry << Answer::Retry;
        QTest::newRow("ignore") << QMessageBox::Ignore << Answer::Ignore;
    }
    void messageBoxAnswersWithTheClickedButton()
    {
        QFETCH(QMessageBox::StandardButton, click);
        QFETCH(Answer, expected);
        DesktopPrompts::install();
        QList<Answer> replies;
        // The title names a file from outside: it is shown as it is.
        const QString title = QStringLiteral("Download Resume Problem - a[*]b <i>c</i>.mp3");
        Prompt::ask({title, QStringLiteral("The last 10 bytes differ."), Buttons::AbortRetryIgnore,
                     Prompt::Icon::Warning},
                    [&replies](Answer a) { replies.append(a); });
        QMessageBox *box = nullptr;
        // The macro evaluates the expression again and again while events run, so box is set
        // afresh on each try and is not null once the check passes.
        QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())));
        QCOMPARE(box->text(), QStringLiteral("The last 10 bytes differ."));
        // Read from the native window, not from the widget: QWidget treats [*] in a window title
        // as the place of its modified mark, and windowTitle() would give back the raw text even
        // if the shown title had lost it.
        QCOMPARE(box->windowHandle()->title(), title);
        QVERIFY(replies.isEmpty()); // the box does not block the caller
        box->button(click)->click();
        QTRY_COMPARE(replies, QList<Answer>{expected});
    }

    void withoutChooserThePathIsCancelled()
    {
        QList<std::optional<QString>> replies;
        Prompt::choosePath({}, [&replies](const std::optional<QString> &p) { replies.append(p); });
        QCOMPARE(replies, QList<std::optional<QString>>{std::nullopt});
    }

    // Two questions in a row from one PathQuestion: a file that is accepted, then a folder that is
    // cancelled. The filters of the first stay set for the second.
    void fileDialogAnswersWithThePathOrNothing()
    {
        DesktopPrompts::install();
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("bell.wav"));
        QFile file(chosen);
        // The file has to exist: in ExistingFile mode QFileDialog does not accept a name it cannot
        // find, and the dialog would stay open.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QList<std::optional<QString>> replies;
        const auto collect = [&replies](const std::optional<QString> &p) { replies.append(p); };

        Prompt::PathQuestion question;
        question.folder = dir.path();
        question.filters = {QStringLiteral("Sounds (*.wav)")};
        Prompt::choosePath(question, collect);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())));
        QCOMPARE(dialog->directory().absolutePath(), dir.path());
        QCOMPARE(dialog->nameFilters(), question.filters);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QVERIFY(replies.isEmpty()); // the dialog does not block the caller
        dialog->selectFile(chosen);
        // The call is virtual, so QFileDialog's own accept still runs and checks the selection.
        static_cast<QDialog *>(dialog)->accept(); // public there, protected here
        QTRY_COMPARE(replies, QList<std::optional<QString>>{chosen});

        question.kind = Prompt::PathQuestion::Kind::Folder;
        question.title = QStringLiteral("Pick a folder:");
        Prompt::choosePath(question, collect);
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())));
        QCOMPARE(dialog->windowTitle(), question.title);
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
        dialog->reject();
        QTRY_COMPARE(replies.size(), 2);
        // A cancelled dialog still replies, with an empty optional; the count alone would not tell
        // it from a chosen path.
        QCOMPARE(replies.last(), std::optional<QString>());
    }

    void missingFolderOpensAtItsNearestParent()
    {
        DesktopPrompts::install();
        QTemporaryDir dir;
        Prompt::PathQuestion question;
        question.kind = Prompt::PathQuestion::Kind::Folder;
        // Two levels are missing, so the search has to climb twice: from "not yet/made" to "not
        // yet", then to the temporary folder, which exists.
        question.folder = dir.filePath(QStringLiteral("not yet/made"));
        QList<std::optional<QString>> replies;
        Prompt::choosePath(question,
                           [&replies](const std::optional<QString> &p) { replies.append(p); });
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())));
        QCOMPARE(dialog->directory().absolutePath(), dir.path());
        dialog->reject();
        // The callback holds a reference to the local list, so the reply is awaited before the
        // list goes out of scope.
        QTRY_COMPARE(replies.size(), 1);
    }

    void colourDialogIsModalToTheActiveWindowOnly()
    {
        DesktopPrompts::install();
        QWidget owner;
        QWidget other;
        owner.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner) && QTest::qWaitForWindowExposed(&other));
        // With two windows open, the dialog can find its owner only by which one is active, so
        // that is settled before the question is asked.
        QApplication::setActiveWindow(&owner);
        QTRY_COMPARE(QApplication::activeWindow(), &owner);
        std::optional<quint32> reply;
        Prompt::chooseColour({}, [&reply](const std::optional<quint32> &c) { reply = c; });
        QColorDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())));
        QCOMPARE(dialog->parentWidget(), &owner);
        // Window modality blocks the parent window and its ancestors, so the second window stays
        // usable.
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        dialog->reject();
    }

    void saveDialogOffersTheNameAndReplacesWithoutAsking()
    {
        DesktopPrompts::install();
        QTemporaryDir dir;
        QList<std::optional<QString>> replies;
        Prompt::PathQuestion question;
        question.kind = Prompt::PathQuestion::Kind::SaveFile;
        question.folder = dir.path();
        question.fileName = QStringLiteral("popups.ini");
        question.filters = {QStringLiteral("Black List (*.ini)")};
        Prompt::choosePath(question,
                           [&replies](const std::optional<QString> &p) { replies.append(p); });
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog->nameFilters(), question.filters);
        // Nothing is selected first: the reply must come from the offered folder and file name
        // alone. AnyFile mode lets a name through that does not exist yet.
        static_cast<QDialog *>(dialog)->accept();
        QTRY_COMPARE(replies, QList<std::optional<QString>>{dir.filePath("popups.ini")});
    }

    void inputBoxAnswersWithTheTextOrNothing()
    {
        QList<std::optional<QString>> replies;
        const auto collect = [&replies](const std::optional<QString> &t) { replies.append(t); };
        const Prompt::TextQuestion question{QStringLiteral("Edit PopUp"),
                                            QStringLiteral("Enter the new name"),
                                            QStringLiteral("Free Offer")};
        Prompt::askText(question, collect); // nobody to ask: cancelled
        QCOMPARE(replies, QList<std::optional<QString>>{std::nullopt});

        DesktopPrompts::install();
        for (const bool accept : {true, false}) {
            Prompt::askText(question, collect);
            QInputDialog *box = nullptr;
            QTRY_VERIFY((box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())));
            QCOMPARE(box->windowTitle(), question.title);
            QCOMPARE(box->labelText(), question.prompt);
            QCOMPARE(box->textValue(), question.text);
            // Changed in both rounds, so the cancelled round shows that edited text is dropped and
            // not returned.
            box->setTextValue(QStringLiteral("Free Gift"));
            if (accept)
                box->accept();
            else
                box->reject();
            // The cancelled reply from before the install counts as the first, so accepting makes
            // two and rejecting makes three. Waiting here also ends one round before the next box
            // opens.
            QTRY_COMPARE(replies.size(), accept ? 2 : 3);
        }
        QCOMPARE(replies.mid(1),
                 (QList<std::optional<QString>>{QStringLiteral("Free Gift"), std::nullopt}));
    }

    void colourDialogOffersTheColourAndABlackTable()
    {
        QList<std::optional<quint32>> replies;
        const auto collect = [&replies](const std::optional<quint32> &c) { replies.append(c); };
        Prompt::ColourQuestion question;
        // Red is the high byte. The three bytes differ, so a swap of red and blue would show, as
        // 0xA86745.
        question.colour = 0x4567A8;
        Prompt::chooseColour(question, collect); // nobody to ask: cancelled
        QCOMPARE(replies, QList<std::optional<quint32>>{std::nullopt});

        DesktopPrompts::install();
        for (const bool accept : {true, false}) {
            // A colour the user added last time is gone from the table.
            QColorDialog::setCustomColor(3, Qt::yellow);
            Prompt::chooseColour(question, collect);
            QColorDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())));
            // rgb() carries the alpha in its top byte: an opaque 0x4567A8 reads 0xFF4567A8, and
            // the mask takes it back to 0x4567A8.
            QCOMPARE(dialog->currentColor().rgb() & 0xFFFFFFu, question.colour);
            // The custom colours are static, shared by the colour dialogs of the process. The
            // yellow put in slot 3 before each round must be black again by the time the dialog is
            // open.
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                QCOMPARE(QColorDialog::customColor(i), QColor(Qt::black));
            QVERIFY(replies.size() == (accept ? 1 : 2)); // the dialog does not block the caller
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
            if (accept)
                dialog->accept();
            else
                dialog->reject();
            QTRY_COMPARE(replies.size(), accept ? 2 : 3);
        }
        // The first reply, from before the install, is skipped. QColor(0x12, 0x34, 0x56) comes
        // back as 0x123456, and the rejected round gives nothing although its colour was changed
        // too.
        QCOMPARE(replies.mid(1), (QList<std::optional<quint32>>{0x123456u, std::nullopt}));
    }
};

QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
