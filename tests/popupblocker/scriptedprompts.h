#pragma once

#include "prompt.h"

#include <QList>
#include <QStringList>

// Answers every question, input box and file dialog at once from the test's script and keeps
// what was asked. An empty script gives the question's default, cancels an input box and
// cancels a file dialog.
class ScriptedPrompts
{
public:
    ScriptedPrompts()
    {
        Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
            asked.append(question);
            reply(answers.isEmpty() ? Prompt::defaultAnswer(question) : answers.takeFirst());
        });
        Prompt::setTextAsker([this](const Prompt::TextQuestion &question, Prompt::TextReply reply) {
            textsAsked.append(question);
            reply(texts.isEmpty() ? std::nullopt : texts.takeFirst());
        });
        Prompt::setPathAsker([this](const Prompt::PathQuestion &question, Prompt::PathReply reply) {
            pathsAsked.append(question);
            reply(paths.isEmpty() ? std::nullopt : paths.takeFirst());
        });
    }
    ~ScriptedPrompts()
    {
        Prompt::setAsker({});
        Prompt::setTextAsker({});
        Prompt::setPathAsker({});
    }

    // "title: text" of every message box and question asked.
    QStringList messages() const
    {
        QStringList shown;
        for (const Prompt::Question &question : asked)
            shown.append(question.title + QStringLiteral(": ") + question.text);
        return shown;
    }

    QList<Prompt::Answer> answers;
    QList<std::optional<QString>> texts;
    QList<std::optional<QString>> paths;
    QList<Prompt::Question> asked;
    QList<Prompt::TextQuestion> textsAsked;
    QList<Prompt::PathQuestion> pathsAsked;
};
