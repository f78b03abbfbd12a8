/*
 * Routes four kinds of question (message box, path, text, colour) to whichever handler is
 * installed for that kind. Each kind has one process-wide slot, written by its setter and read at
 * every question, so a handler must be set before the first question meant for it. With an empty
 * slot the question is logged and the reply runs before the call returns: message boxes get their
 * default answer, the others nullopt.
 */
#include "prompt.h"

#include <QDebug>

namespace Prompt {
namespace {

Asker &asker()
{
    // Built at the first call, so a setter works even when run during static initialisation.
    static Asker installed;
    return installed;
}

PathAsker &pathAsker()
{
    static PathAsker installed;
    return installed;
}

Answer firstButton(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
        return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::Yes;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    case Buttons::RetryCancel:
        return Answer::Retry;
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return Answer::Ok;
}

TextAsker &textAsker()
{
    static TextAsker installed;
    return installed;
}

ColourAsker &colourAsker()
{
    static ColourAsker installed;
    return installed;
}

} // namespace

Answer defaultAnswer(const Question &question)
{
    // YesNo with No as its default gives No; with none set it gives Yes.
    return question.defaultAnswer.value_or(firstButton(question.buttons));
}

QString answerName(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QStringLiteral("OK");
    case Answer::Cancel:
        return QStringLiteral("Cancel");
    case Answer::Yes:
        return QStringLiteral("Yes");
    case Answer::No:
        return QStringLiteral("No");
    case Answer::Abort:
        return QStringLiteral("Abort");
    case Answer::Retry:
        return QStringLiteral("Retry");
    case Answer::Ignore:
        return QStringLiteral("Ignore");
    }
    return {};
}

void ask(const Question &question, Reply reply)
{
    // Calling an empty std::function throws, so a missing reply becomes one that does nothing, and
    // neither the asker nor the code below has to check.
    if (!reply)
        reply = [](Answer) {};
    if (asker()) {
        asker()(question, std::move(reply));
        return;
    }
    const Answer answer = defaultAnswer(question);
    qInfo().noquote() << question.title + QStringLiteral(": ") + question.text
                      << QStringLiteral("->") << answerName(answer);
    reply(answer);
}

void setAsker(Asker newAsker)
{
    // An empty function uninstalls the asker, and questions take their default answer again.
    asker() = std::move(newAsker);
}

void choosePath(const PathQuestion &question, PathReply reply)
{
    if (!reply)
        reply = [](const std::optional<QString> &) {};
    if (pathAsker()) {
        pathAsker()(question, std::move(reply));
        return;
    }
    qInfo().noquote() << QStringLiteral("choose") << question.title << question.folder
                      << QStringLiteral("-> cancelled");
    // The caller sees the same as when a user cancels.
    reply(std::nullopt);
}

void setPathAsker(PathAsker newAsker)
{
    pathAsker() = std::move(newAsker);
}

void askText(const TextQuestion &question, TextReply reply)
{
    if (!reply)
        reply = [](const std::optional<QString> &) {};
    if (textAsker()) {
        textAsker()(question, std::move(reply));
        return;
    }
    qInfo().noquote() << question.title + QStringLiteral(": ") + question.prompt
                      << QStringLiteral("-> cancelled");
    // Kept apart from an empty string, which is a text a user can enter.
    reply(std::nullopt);
}

void setTextAsker(TextAsker newAsker)
{
    textAsker() = std::move(newAsker);
}

void chooseColour(const ColourQuestion &question, ColourReply reply)
{
    if (!reply)
        reply = [](const std::optional<quint32> &) {};
    if (colourAsker()) {
        colourAsker()(question, std::move(reply));
        return;
    }
    qInfo().noquote() << QStringLiteral("choose colour") << question.title
                      << QStringLiteral("-> cancelled");
    // Not 0, which would be black, a colour that can be chosen.
    reply(std::nullopt);
}

void setColourAsker(ColourAsker newAsker)
{
    colourAsker() = std::move(newAsker);
}

} // namespace Prompt
