#pragma once

#include "preferences.h"

#include "datafolder.h"

#include <QRect>
#include <QString>

// Swatwing's settings file (<executable base name>.ini in the data folder) and the files
// that stand in for the desktop's registry: the autostart entry and the kill sound's entry.
// Each write of the settings file reads it, changes it and saves it whole under the lock of
// the data folder's saves (changeIniFile): a later start's request and the running copy's
// settings never write over each other.
class SwatwingSettings
{
public:
    // `executable` is the program's absolute path; `home` the --home folder when one was given.
    SwatwingSettings(const QString &dataFolder, const QString &executable,
                     const QString &home = QString());

    QString settingsFile() const;
    // The single-instance lock, named after the settings file.
    QString lockFile() const;
    QString autostartFile() const;
    QString defaultKillSound() const;
    // Every file Swatwing keeps in its data folder and saves whole: the settings file, the
    // secrets, the lists, and the copies of its built-in help page and kill sound.
    DataFolder::KeptFiles keptFiles() const;

    // Every Preferences value, in load order; a value that is absent or does not convert
    // reads as its default. The placement defaults to a third into the screen.
    Preferences load(const QRect &screen) const;
    // Registers the kill sound unless the user's scheme is in place.
    void registerSoundScheme() const;
    // The preferences in one write, then the autostart entry written or deleted.
    bool save(const Preferences &prefs) const;

    // The request a later start leaves for the running copy.
    static constexpr qint16 NoRequest = 0;
    static constexpr qint16 ShowRequest = 1;
    static constexpr qint16 EndRequest = 2;
    qint16 readForceShow() const;
    void writeForceShow(qint16 request) const;
    // The request, cleared in the same write when it is a show or an end request.
    qint16 takeForceShow() const;
    // [Config] InstallPath: the data folder.
    void writeInstallPath() const;
    // The window's placement in twips, in one write.
    void writePlacement(float left, float top, float width, float height) const;

private:
    QString m_dataFolder;
    QString m_executable;
    QString m_home;
};
