#pragma once

#include <QString>
#include <QStringList>

#include <array>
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
        SaveFile, // a name to write: it may be new, and an old one is replaced without asking
        Folder    // directories only
    };
    Kind kind = Kind::OpenFile;
    QString title;       // empty: the chooser's own caption
    QString folder;      // where it starts
    QStringList filters; // "Sounds (*.wav)"
    QString fileName;    // the name offered at first
};
using PathReply = std::function<void(const std::optional<QString> &path)>;
using PathAsker = std::function<void(const PathQuestion &question, PathReply reply)>;

void choosePath(const PathQuestion &question, PathReply reply);
void setPathAsker(PathAsker asker);

// Input boxes go the same way; the reply gets the text as typed, or nullopt when the user
// cancelled. Without an asker installed the question is logged and cancelled.
struct TextQuestion
{
    QString title;
    QString prompt;
    QString text; // offered at first
};
using TextReply = std::function<void(const std::optional<QString> &text)>;
using TextAsker = std::function<void(const TextQuestion &question, TextReply reply)>;

void askText(const TextQuestion &question, TextReply reply);
void setTextAsker(TextAsker asker);

// The colour chooser goes the same way, colours as 0xRRGGBB; the reply gets the chosen colour,
// or nullopt when the user cancelled. Without a chooser installed the question is logged and
// cancelled.
struct ColourQuestion
{
    QString title;      // empty: the chooser's own caption
    quint32 colour = 0; // offered at first
    // The chooser's table of custom colours, all black unless set.
    std::array<quint32, 16> customColours{};
};
using ColourReply = std::function<void(const std::optional<quint32> &colour)>;
using ColourAsker = std::function<void(const ColourQuestion &question, ColourReply reply)>;

void chooseColour(const ColourQuestion &question, ColourReply reply);
void setColourAsker(ColourAsker asker);

Answer defaultAnswer(const Question &question);
QString answerName(Answer answer);

} // namespace Prompt
