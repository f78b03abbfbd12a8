#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Questions and message boxes. Logic asks through Prompt and goes on when the reply comes,
// which may be at once or later: it never waits in a nested event loop. The window layer
// installs message boxes (platform/widgets), tests install an asker that answers as they
// script it, and a program without either takes the default answer and logs the question.
namespace Prompt {

enum class Buttons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    AbortRetryIgnore,
    RetryCancel
};
enum class Icon
{
    None,
    Information,
    Question,
    Warning,
    Critical
};
enum class Answer
{
    Ok,
    Cancel,
    Yes,
    No,
    Abort,
    Retry,
    Ignore
};

struct Question
{
    QString title;
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    // The answer Enter gives, and the one taken without an asker; unset: the first button.
    std::optional<Answer> defaultAnswer = std::nullopt;
};

using Reply = std::function<void(Answer answer)>;
using Asker = std::function<void(const Question &question, Reply reply)>;

// The reply runs exactly once unless the asker drops the question (its window closed).
void ask(const Question &question, Reply reply = {});
void setAsker(Asker asker);

// File and folder choosers go the same way; the reply gets the chosen path, or nullopt when
// the user cancelled. Without a chooser installed the question is logged and cancelled.
struct PathQuestion
{
    enum class Kind
    {
        OpenFile,
        Folder // directories only
    };
    Kind kind = Kind::OpenFile;
    QString title;       // empty: the chooser's own caption
    QString folder;      // where it starts
    QStringList filters; // "Sounds (*.wav)"
};
using PathReply = std::function<void(const std::optional<QString> &path)>;
using PathAsker = std::function<void(const PathQuestion &question, PathReply reply)>;

void choosePath(const PathQuestion &question, PathReply reply);
void setPathAsker(PathAsker asker);

Answer defaultAnswer(const Question &question);
QString answerName(Answer answer);

} // namespace Prompt
