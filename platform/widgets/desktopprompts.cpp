#include "desktopprompts.h"

#include "closeonexec.h"
#include "prompt.h"
#include "urlopener.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include <optional>
#include <utility>
#include <vector>

namespace DesktopPrompts {
namespace {

using Prompt::Answer;
using Prompt::Buttons;

std::vector<std::pair<QMessageBox::StandardButton, Answer>> buttonsOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return {{QMessageBox::Ok, Answer::Ok}};
    case Buttons::OkCancel:
        return {{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
    case Buttons::YesNo:
        return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
    case Buttons::YesNoCancel:
        return {{QMessageBox::Yes, Answer::Yes},
                {QMessageBox::No, Answer::No},
                {QMessageBox::Cancel, Answer::Cancel}};
    case Buttons::AbortRetryIgnore:
        return {{QMessageBox::Abort, Answer::Abort},
                {QMessageBox::Retry, Answer::Retry},
                {QMessageBox::Ignore, Answer::Ignore}};
    case Buttons::RetryCancel:
        return {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}};
    }
    return {{QMessageBox::Ok, Answer::Ok}};
}

QMessageBox::Icon iconOf(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::None:
        return QMessageBox::NoIcon;
    case Prompt::Icon::Information:
        return QMessageBox::Information;
    case Prompt::Icon::Question:
        return QMessageBox::Question;
    case Prompt::Icon::Warning:
        return QMessageBox::Warning;
    case Prompt::Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// A title as it is: a window title takes "[*]" for the place of its modified mark, and a
// doubled one for the text itself. A title may name what came from outside (a file's name).
QString literalTitle(QString title)
{
    return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

void showMessageBox(QWidget *parent, const Prompt::Question &question, Prompt::Reply reply)
{
    auto *box = new QMessageBox(iconOf(question.icon), literalTitle(question.title), question.text,
                                QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    const auto buttons = buttonsOf(question.buttons);
    const Answer byDefault = Prompt::defaultAnswer(question);
    for (const auto &[standard, answer] : buttons) {
        box->addButton(standard);
        if (answer == byDefault)
            box->setDefaultButton(standard);
    }
    // Escape and the close box give the last button's answer (Cancel or No where there is one).
    box->setEscapeButton(box->button(buttons.back().first));
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, reply](int) {
        const auto *clicked = box->clickedButton();
        for (const auto &[standard, answer] : buttons) {
            if (box->button(standard) == clicked) {
                reply(answer);
                return;
            }
        }
        reply(buttons.back().second);
    });
    box->open();
}

// The folder itself, else its nearest folder that exists: a missing one would open the
// chooser in the working folder.
QString existingFolder(QString folder)
{
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder || parent == QLatin1String("."))
            return QString();
        folder = parent;
    }
    return folder;
}

void showFileDialog(QWidget *parent, const Prompt::PathQuestion &question, Prompt::PathReply reply)
{
    auto *dialog = new QFileDialog(parent, question.title, existingFolder(question.folder));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    using Kind = Prompt::PathQuestion::Kind;
    if (question.kind == Kind::Folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(question.kind == Kind::SaveFile ? QFileDialog::AnyFile
                                                            : QFileDialog::ExistingFile);
        dialog->setNameFilters(question.filters);
    }
    if (question.kind == Kind::SaveFile) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (!question.fileName.isEmpty())
        dialog->selectFile(question.fileName);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            reply(chosen.first());
        else
            reply(std::nullopt);
    });
    dialog->open();
}

void showInputBox(QWidget *parent, const Prompt::TextQuestion &question, Prompt::TextReply reply)
{
    auto *box = new QInputDialog(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(literalTitle(question.title));
    box->setLabelText(question.prompt);
    box->setTextValue(question.text);
    QObject::connect(box, &QInputDialog::finished, box, [box, reply](int result) {
        if (result == QDialog::Accepted)
            reply(box->textValue());
        else
            reply(std::nullopt);
    });
    box->open();
}

void showColourDialog(QWidget *parent, const Prompt::ColourQuestion &question,
                      Prompt::ColourReply reply)
{
    // The custom colours belong to every colour dialog of the program: each question sets
    // them anew.
    for (int i = 0; i < int(question.customColours.size()); ++i)
        QColorDialog::setCustomColor(i, QColor::fromRgb(question.customColours.at(size_t(i))));
    auto *dialog = new QColorDialog(QColor::fromRgb(question.colour), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Our own dialog everywhere, so that the custom colours are the ones asked for.
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    if (!question.title.isEmpty())
        dialog->setWindowTitle(question.title);
    QObject::connect(dialog, &QColorDialog::finished, dialog, [dialog, reply](int result) {
        if (result == QDialog::Accepted)
            reply(dialog->selectedColor().rgb() & 0xFFFFFFu);
        else
            reply(std::nullopt);
    });
    dialog->open();
}

QPointer<QWidget> &mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// The window a dialog opens over when none was installed. A window-modal dialog without an
// owner blocks nothing, and X keeps it above no window of ours.
QWidget *chosenOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return mainWindow();
}

} // namespace

void install(QWidget *parent)
{
    QPointer<QWidget> installed(parent);
    const bool hadParent = parent != nullptr;
    // Nothing when the installed parent is gone: the question then goes unasked.
    const auto owner = [installed, hadParent]() -> std::optional<QWidget *> {
        if (!hadParent)
            return chosenOwner();
        if (!installed)
            return std::nullopt;
        return installed.data();
    };
    Prompt::setAsker([owner](const Prompt::Question &question, Prompt::Reply reply) {
        if (const std::optional<QWidget *> window = owner())
            showMessageBox(*window, question, std::move(reply));
        else
            reply(Prompt::defaultAnswer(question)); // the window is gone
    });
    Prompt::setPathAsker([owner](const Prompt::PathQuestion &question, Prompt::PathReply reply) {
        if (const std::optional<QWidget *> window = owner())
            showFileDialog(*window, question, std::move(reply));
        else
            reply(std::nullopt);
    });
    Prompt::setTextAsker([owner](const Prompt::TextQuestion &question, Prompt::TextReply reply) {
        if (const std::optional<QWidget *> window = owner())
            showInputBox(*window, question, std::move(reply));
        else
            reply(std::nullopt);
    });
    Prompt::setColourAsker(
        [owner](const Prompt::ColourQuestion &question, Prompt::ColourReply reply) {
            if (const std::optional<QWidget *> window = owner())
                showColourDialog(*window, question, std::move(reply));
            else
                reply(std::nullopt);
        });
    // Qt starts the desktop's opener with a plain fork that takes no child modifier: the
    // descriptors are marked before.
    UrlOpener::setHandler([](const QUrl &url) {
        CloseOnExec::markAll();
        return QDesktopServices::openUrl(url);
    });
}

void setMainWindow(QWidget *window)
{
    mainWindow() = window;
}

} // namespace DesktopPrompts
