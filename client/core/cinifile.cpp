#include "cinifile.h"

#include "filefailure.h"
#include "folderacceptance.h"
#include "globals.h"
#include "inifile.h"
#include "modmain.h"
#include "programversion.h"
#include "prompt.h"
#include "settingskeys.h"

#include <QDir>
#include <QStringList>

namespace {

const QStringList &setupOptionKeys()
{
    static const QStringList keys = {"Version",
                                     "ConnectionSpeed",
                                     "AllowIncoming",
                                     "Firewalled",
                                     "TryPushes",
                                     "IgnoreFirewall",
                                     "SharedDirectories",
                                     "ShareAllFileTypes",
                                     "SharedExtensions",
                                     "DownloadsDirectory",
                                     "TempDirectory",
                                     "GraphMaximum",
                                     "MaximumHosts",
                                     "MaximumTotalUploads",
                                     "MaximumPerHostUploads",
                                     "MaximumUploadSpeed",
                                     "MaximumTotalDownloads"};
    return keys;
}

std::optional<FolderAcceptance::Use> folderUse(const QString &key)
{
    if (key == QLatin1String("DownloadsDirectory"))
        return FolderAcceptance::Use::Download;
    if (key == QLatin1String("TempDirectory"))
        return FolderAcceptance::Use::Temporary;
    return std::nullopt;
}

// A key's text as the file is to hold it. A folder the file would bring back as another (a
// default made in a data folder whose name holds a line break) is left out, so that the next
// load makes the same default again.
std::optional<QString> savedText(const SettingsKey &key, Globals &g)
{
    const QString text = settingText(key, g);
    const std::optional<FolderAcceptance::Use> use = folderUse(key.key);
    if (use && !FolderAcceptance::keepable(text, *use))
        return std::nullopt;
    return text;
}

} // namespace

cIniFile &cIniFile::instance()
{
    static cIniFile store;
    return store;
}

QString cIniFile::iniPathFor(const QString &programFolder)
{
    return programFolder.endsWith(u'/') ? programFolder + "corvalen.ini"
                                        : programFolder + "/corvalen.ini";
}

void cIniFile::Get_Ini_File()
{
    Globals &g = globals();
    const IniFile file(Ini_File);

    const QString program = programVersionText();
    const bool newVersion = file.value("General GUI", "Version").value_or(QString()) != program;
    g.Version = program;

    for (const SettingsKey &key : settingsKeys()) {
        if (key.key == QLatin1String("Version"))
            continue;
        const bool isClientId = std::holds_alternative<QByteArray *>(key.field(g));
        if (isClientId) {
            // A stored identifier that is not 32 hexadecimal digits is replaced by a new one.
            const QString stored = file.value(key.section, key.key).value_or(QString());
            if (newVersion || !assignSetting(key, g, stored))
                g.ClientID = modMain::NewGuidString();
            continue;
        }
        const QString fallback = key.defaultValue(g);
        if (newVersion && key.versionReset) {
            assignSetting(key, g, fallback);
            continue;
        }
        if (!assignSetting(key, g, file.value(key.section, key.key).value_or(fallback)))
            assignSetting(key, g, fallback);
    }
    if (newVersion)
        g.RunSetupWizard = true;
    applyLoadRules();
}

void cIniFile::applyLoadRules()
{
    Globals &g = globals();
    if (!g.SavedHosts.contains(defaultSavedHostsDomain())) {
        const QStringList defaults = defaultSavedHosts().split(u';').mid(0, 4);
        g.SavedHosts.prepend(defaults.join(u';') + u';');
    }
    g.HostCacheSize = qBound(500, g.HostCacheSize, 100000);
    // The message builders take a TTL of one byte only: outside it every own message failed.
    if (g.TTL < 1 || g.TTL > 255) {
        const SettingsKey &ttl = *findSettingsKey(QStringLiteral("TTL"));
        assignSetting(ttl, g, ttl.defaultValue(g));
    }
    if (g.DownloadsDirectory.isEmpty()) {
        QString desktop = modMain::GetSpecialFolder(QStandardPaths::DesktopLocation);
        if (!desktop.endsWith(u'/'))
            desktop += u'/';
        g.DownloadsDirectory = desktop + "Corvalen Downloads";
    }
    if (g.TempDirectory.isEmpty())
        g.TempDirectory = g.ProgramFolder + "/temp";
    // Paths written into downloads.txt must mean the same at the next start, whatever the
    // working folder: a folder given relative is the data folder's.
    for (QString *folder : {&g.DownloadsDirectory, &g.TempDirectory}) {
        if (QDir::isRelativePath(*folder))
            *folder = QDir(g.ProgramFolder).filePath(*folder);
    }
    // A host name is looked up, blocking, only when it is to be used.
    if (g.ForceIP && !modMain::ValidateForcedIP(g.ForcedIP))
        g.ForceIP = false;
    if (g.DefaultHostCache.toLower().contains(retiredHostCacheLabel()))
        g.DefaultHostCache = defaultHostCache();
}

FileSave cIniFile::Write_Ini_File()
{
    runWriteSources();
    Globals &g = globals();
    // A file that exists but cannot be read is the user's: its save refuses.
    IniFile file(Ini_File);
    file.dropLinesWithoutValue();
    for (const SettingsKey &key : settingsKeys()) {
        std::optional<QString> value;
        if (key.key == QLatin1String("SavedHosts"))
            value = SaveSavedIPS();
        else if (key.key == QLatin1String("AlwaysAllowHosts"))
            value = SaveAlwaysAllowIPS();
        else if (key.key == QLatin1String("PermanentSpam"))
            value = Save_Perm_Bans();
        else
            value = savedText(key, g);
        file.setValueOrRemove(key.section, key.key, value);
    }
    return file.save();
}

FileSave cIniFile::WriteSetupOptions()
{
    Globals &g = globals();
    IniFile file(Ini_File);
    file.dropLinesWithoutValue();
    for (const QString &name : setupOptionKeys()) {
        const SettingsKey *key = findSettingsKey(name);
        file.setValueOrRemove(key->section, key->key, savedText(*key, g));
    }
    return file.save();
}

bool cIniFile::tellIfUnsaved(const FileSave &save) const
{
    if (save)
        return true;
    Prompt::ask({QStringLiteral("Settings Not Saved"), FileFailure::text(Ini_File, save.failure),
                 Prompt::Buttons::Ok, Prompt::Icon::Critical});
    return false;
}

void cIniFile::addWriteSource(QObject *context, std::function<void()> source)
{
    m_writeSources.push_back({context, std::move(source)});
}

void cIniFile::runWriteSources()
{
    std::erase_if(m_writeSources, [](const WriteSource &s) { return s.context.isNull(); });
    for (const WriteSource &s : m_writeSources)
        s.source();
}

void cIniFile::Load_Perm_Bans()
{
    Globals &g = globals();
    if (g.PermanentSpam.isEmpty())
        return;
    for (const QString &ban : g.PermanentSpam.split(u';'))
        g.PermBanList.add(ban, permBanKey(ban));
}

void cIniFile::LoadSavedIPS()
{
    Globals &g = globals();
    if (!g.SavedHosts.isEmpty())
        g.SavedHostsList.append(g.SavedHosts.split(u';'));
    if (!g.AlwaysAllowHosts.isEmpty()) {
        for (const QString &host : g.AlwaysAllowHosts.split(u';'))
            g.AlwaysAllowList.add(host);
    }
}

bool cIniFile::banIsSaved(const QString &ban)
{
    const QString key = permBanKey(ban);
    return !key.contains(u';') && !key.contains(u'\r') && !key.contains(u'\n') &&
           !key.contains(QChar(0));
}

// An entry may be network text (a banned query): IniFile turns its line breaks and NULs
// into blanks on the write, so that no entry can break the file apart.
QString cIniFile::Save_Perm_Bans() const
{
    // One ";"-joined line without an escape: an entry holding ";" is saved by its key.
    QStringList bans;
    for (const QString &ban : globals().PermBanList.items()) {
        if (banIsSaved(ban))
            bans.append(ban.contains(u';') ? permBanKey(ban) : ban);
    }
    return bans.join(u';');
}

std::optional<QString> cIniFile::SaveSavedIPS() const
{
    const QStringList &hosts = globals().SavedHostsList;
    if (hosts.isEmpty())
        return std::nullopt;
    return hosts.join(u';');
}

QString cIniFile::SaveAlwaysAllowIPS() const
{
    return globals().AlwaysAllowList.items().join(u';');
}
