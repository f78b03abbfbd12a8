// The settings store on any corvalen.ini: the number keys stay within their bounds, a host
// name in ForcedIP is looked up only when ForceIP is on, and what is written loads again to
// the same settings.

#include "cinifile.h"
#include "cnetworkengine.h"
#include "fuzzinput.h"
#include "globals.h"
#include "modmain.h"
#include "settingskeys.h"

#include <QFile>

namespace {

// Every setting as the file holds it, and the saved lists as the program holds them (their
// keys' texts are written from the lists, so repeats, empty entries and bans that cannot be
// written do not come back).
QStringList settingsTexts()
{
    QStringList texts;
    Globals &g = globals();
    // A write turns line breaks and NULs into blanks, so that no value breaks the file apart.
    const auto written = [](QString text) {
        for (QChar &c : text) {
            if (c == u'\r' || c == u'\n' || c == u'\0')
                c = u' ';
        }
        return text;
    };
    const QStringList lists = {QStringLiteral("SavedHosts"), QStringLiteral("AlwaysAllowHosts"),
                               QStringLiteral("PermanentSpam")};
    for (const SettingsKey &key : settingsKeys()) {
        if (!lists.contains(key.key))
            texts.append(written(settingText(key, g)));
    }
    // A ban whose key a line cannot carry bans for this run only.
    QStringList savedBans = g.PermBanList.items();
    savedBans.removeIf([](const QString &ban) { return !cIniFile::banIsSaved(ban); });
    for (const QStringList &list : {g.SavedHostsList, g.AlwaysAllowList.items(), savedBans}) {
        QStringList entries = list;
        entries.removeAll(QString());
        texts.append(written(entries.join(u';')));
    }
    return texts;
}

// As the program starts: the settings, then the saved lists.
void load()
{
    resetGlobals();
    cNetworkEngine::loadSettings(FuzzInput::scratch().path());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Never a real lookup; and none at all unless the address is to be used.
    modMain::setHostResolver([](const QString &) {
        FuzzInput::require(globals().ForceIP, "ForcedIP is looked up only when ForceIP is on");
        return QString();
    });
    const QString path = cIniFile::iniPathFor(FuzzInput::scratch().path());
    {
        QFile file(path);
        FuzzInput::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                               file.write(reinterpret_cast<const char *>(data), qint64(size)) ==
                                   qint64(size),
                           "the scratch file is written");
    }
    load();
    const Globals &g = globals();
    FuzzInput::require(g.TTL >= 1 && g.TTL <= 255, "TTL is 1 to 255");
    FuzzInput::require(g.HostCacheSize >= 500 && g.HostCacheSize <= 100000,
                       "HostCacheSize is 500 to 100,000");
    const QStringList loaded = settingsTexts();
    cIniFile::instance().Write_Ini_File();
    load();
    FuzzInput::require(settingsTexts() == loaded, "written settings load again the same");
    return 0;
}
