#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <variant>
#include <vector>

struct Globals;

// One key of the settings file and the global that holds it. The field's type gives the
// encoding: qint32 a Long, qint16 an Integer, bool a Flag ("True"/"False"), QString a text
// or list, QByteArray the servent identifier (32 hexadecimal digits in the file).
struct SettingsKey
{
    using Field = std::variant<qint32 *, qint16 *, bool *, QString *, QByteArray *>;

    QString section;
    QString key;
    std::function<Field(Globals &)> field;
    QString defaultText;
    // Layouts and the window position go back to their defaults for a new program version.
    bool versionReset = false;
    // A default made from the program folder, in place of defaultText.
    std::function<QString(const Globals &)> derivedDefault;

    QString defaultValue(const Globals &g) const
    {
        return derivedDefault ? derivedDefault(g) : defaultText;
    }
};

// Every key, section by section in the order of the file: "General GUI", "Network",
// "Shared", "Hosts", "Uploads", "Downloads", "Searches", "Library", "Monitor".
const std::vector<SettingsKey> &settingsKeys();
const SettingsKey *findSettingsKey(const QString &key);

// Sets a key's global from its text; false, and the global left alone, when the text is
// not a value of the key's type (not a number, out of range).
bool assignSetting(const SettingsKey &key, Globals &g, const QString &text);
// The text that the file holds for a key's global.
QString settingText(const SettingsKey &key, Globals &g);

// Puts every key's default into its global (a new servent identifier for ClientID).
void applyDefaults(Globals &g);

// The host-cache names that the saved hosts start with, and the domain that marks them.
QString defaultSavedHosts();
QString defaultSavedHostsDomain();
QString defaultHostCache();
// A DefaultHostCache holding this label is an out-of-date host cache.
QString retiredHostCacheLabel();
