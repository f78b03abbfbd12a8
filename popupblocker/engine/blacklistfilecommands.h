#pragma once

#include <QObject>
#include <QString>

class PopupEngine;

// The Black List menu's file commands: Load replaces the black and exclusion lists by the
// pair of list files of a chosen folder, Merge adds the titles of a list file to the black
// list, Save As writes the lists in use as a pair into a chosen folder, Wipe empties the black
// list. Questions
// and file dialogs go through Prompt; a command may finish after the call returns.
class BlackListFileCommands : public QObject
{
    Q_OBJECT

public:
    explicit BlackListFileCommands(PopupEngine &engine, QObject *parent = nullptr);

    void load();
    void merge();
    void saveAs();
    void wipe();

    static const QString BlackListName;
    static const QString ExclusionsName;
    static const QString Filter;

private:
    void loadFrom(const QString &folder);
    void mergeFrom(const QString &file);
    void confirmSaveTo(const QString &folder);
    void saveTo(const QString &folder);
    // The data folder, whose pair is the lists' own files.
    bool isOwnFolder(const QString &folder) const;

    PopupEngine &m_engine;
};
