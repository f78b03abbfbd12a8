#pragma once

#include "savewholefile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The settings store: loads every key of "corvalen.ini" into globals(), writes them back,
// and keeps the three lists saved in the file (query bans, saved hosts, always-allowed
// hosts). A bad value never stops the load: it falls back to its key's default.
class cIniFile
{
public:
    static cIniFile &instance();

    // Full path of the settings file.
    QString Ini_File;
    // The settings file of a program folder.
    static QString iniPathFor(const QString &programFolder);

    // Loads every key. A file of another program version (or none) resets the list
    // layouts and the window position, makes a new servent identifier and asks for the
    // setup wizard (RunSetupWizard). The load writes nothing.
    void Get_Ini_File();
    // Writes every key, section by section, in one atomic write of the file. Write sources
    // run first, so that live objects can put their values into the globals. Both writes
    // leave a file that exists but cannot be read as it is (the load ran on defaults then) and
    // say so on standard error; what they give tells why the file does not hold the values.
    FileSave Write_Ini_File();
    // Writes exactly the keys that the setup wizard decides.
    FileSave WriteSetupOptions();
    // After a write the user asked for: one that failed is told in an error box naming the
    // file and the reason. True when the file holds the values.
    bool tellIfUnsaved(const FileSave &save) const;

    // A live object that holds a setting's value of its own (a manager's limit, the
    // window's position) puts it into the globals from here; dropped with its context.
    void addWriteSource(QObject *context, std::function<void()> source);

    // The saved lists: fill PermBanList, SavedHostsList and AlwaysAllowList from the loaded
    // values, and join them back for the write. A repeated key is skipped.
    void Load_Perm_Bans();
    void LoadSavedIPS();
    QString Save_Perm_Bans() const;
    // Whether the write keeps a ban for the next run: the one ";"-joined line carries its key.
    // A key holding ";", a line break or a NUL would come back as another key, so such a ban
    // holds for this run only.
    static bool banIsSaved(const QString &ban);
    std::optional<QString> SaveSavedIPS() const; // nullopt for an empty connect box
    QString SaveAlwaysAllowIPS() const;

private:
    void applyLoadRules();
    void runWriteSources();

    struct WriteSource
    {
        QPointer<QObject> context;
        std::function<void()> source;
    };
    std::vector<WriteSource> m_writeSources;
};
