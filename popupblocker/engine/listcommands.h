#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class PopupEngine;
class TitleList;

// The PopUp menu's commands and the list events of the main window, on the engine's lists.
// The window says which list a command works on and which entries are current or selected;
// the lists' views follow the engine's signals. Questions and input boxes go through Prompt,
// so a command may finish after the call returns.
class ListCommands : public QObject
{
    Q_OBJECT

public:
    enum class Target
    {
        None,
        BlackList,
        ExclusionList,
        Log
    };

    explicit ListCommands(PopupEngine &engine, QObject *parent = nullptr);

    // The list a tab's commands work on: PopUps the black list, Exclusions the exclusion
    // list, Log the log; no list on other tabs.
    static Target targetOfTab(const QString &tabKey);

    // The Add PopUp dialog's Add button; `done` runs once its refusal or question is answered
    // (at once when there is none).
    void addPopUp(const QString &title, bool toBlackList, std::function<void()> done);
    // After the Add PopUp dialog closes, however it closed.
    void addFinished();
    void banIt(Target target, qsizetype index);
    void exclude(Target target, QList<qsizetype> selected);
    // Asks for the entry's new name; `index` is the current entry of the list with the focus.
    void edit(Target target, qsizetype index);
    void remove(Target target, QList<qsizetype> selected);
    // The Delete key: removes the selected entries and gives the new place of the entry that
    // followed the current one, -1 when there is none any more.
    qsizetype deleteKey(Target target, qsizetype current, const QList<qsizetype> &selected);
    // Asks for the text and looks for it after the current entry, going round once; `found`
    // gets the hit, or -1. An empty answer ends the search without calling `found`.
    void find(Target target, qsizetype current, std::function<void(qsizetype hit)> found);
    // Double-click on a detected entry (-1: none selected).
    void addDetected(qsizetype index);
    void dropText(const QString &text);
    void clearLog();

    // The last text searched for, in lower case.
    QString FindText;

    static const QString RefusalTitle;
    static const QString QuestionTitle;
    static const QString AlreadyInBlackList;
    static const QString BannedPopUp;
    static const QString TitleTooLong;

private:
    TitleList *listOf(Target target) const;
    void refuse(const QString &text);
    void confirm(const QString &text, std::function<void()> onYes, std::function<void()> done);
    void saveBothLists();
    void removeRows(TitleList &list, QList<qsizetype> rows);

    PopupEngine &m_engine;
};
