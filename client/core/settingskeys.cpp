/*
 * Holds the table that ties each setting's section and key to a field of Globals and a default
 * text, and converts between the two. makeKeys builds the table once, and settingsKeys and
 * findSettingsKey hand out its entries. assignSetting and settingText ask an entry for a pointer
 * into the given Globals, and the type of that pointer alone decides how text is read or written.
 * applyDefaults sends the default texts down the same path, so they obey the same rules as text
 * from elsewhere.
 */
#include "settingskeys.h"

#include "globals.h"
#include "modmain.h"

#include <cmath>
#include <limits>

namespace {

using Field = SettingsKey::Field;

// A key whose global is the field of the same name.
#define CORV_KEY(section, name, defaultText)                                                       \
    SettingsKey                                                                                    \
    {                                                                                              \
        section, #name, [](Globals &g) -> Field { return &g.name; }, defaultText, false, {}        \
    }

// CORV_KEY takes the section as one of these constants but makes the key's text from the field
// name itself. Renaming a Globals field therefore also renames its setting.
const char *const GeneralGui = "General GUI";
const char *const Network = "Network";
const char *const Shared = "Shared";
const char *const Hosts = "Hosts";
const char *const Uploads = "Uploads";
const char *const Downloads = "Downloads";
const char *const Searches = "Searches";
const char *const Library = "Library";
const char *const Monitor = "Monitor";

// Functions instead of pointers, so that one table serves whichever Globals object is passed in.
struct LayoutFields
{
    std::function<Field(Globals &)> widths, order, sortColumn, sortDirection, sortOn;
};

// The five keys of a list's column layout: Widths, Order, SortColumn, SortDirection, SortOn.
void addLayout(std::vector<SettingsKey> &keys, const QString &section, const QString &prefix,
               const LayoutFields &fields, const QString &widths, const QString &order)
{
    // The fifth value is versionReset, set here for all five keys of a layout; makeKeys sets it by
    // hand for the single keys that need it.
    keys.push_back({section, prefix + "Widths", fields.widths, widths, true, {}});
    keys.push_back({section, prefix + "Order", fields.order, order, true, {}});
    keys.push_back({section, prefix + "SortColumn", fields.sortColumn, "0", true, {}});
    keys.push_back({section, prefix + "SortDirection", fields.sortDirection, "0", true, {}});
    keys.push_back({section, prefix + "SortOn", fields.sortOn, "False", true, {}});
}

// Pastes the five endings onto the name, so Globals must have all five fields. The order has to
// follow LayoutFields: the members share one type, and two swapped lines would still compile.
#define CORV_LAYOUT(name)                                                                          \
    LayoutFields                                                                                   \
    {                                                                                              \
        [](Globals &g) -> Field { return &g.name##Widths; },                                       \
            [](Globals &g) -> Field { return &g.name##Order; },                                    \
            [](Globals &g) -> Field { return &g.name##SortColumn; },                               \
            [](Globals &g) -> Field { return &g.name##SortDirection; },                            \
            [](Globals &g) -> Field { return &g.name##SortOn; },                                   \
    }

// The search lists keep their layout in arrays, which CORV_LAYOUT cannot address. The index is
// captured by value because the functions live on in the table after this call has returned.
LayoutFields searchLayout(int index)
{
    return {
        [index](Globals &g) -> Field { return &g.SearchWidths[index]; },
        [index](Globals &g) -> Field { return &g.SearchOrder[index]; },
        [index](Globals &g) -> Field { return &g.SearchSortColumn[index]; },
        [index](Globals &g) -> Field { return &g.SearchSortDirection[index]; },
        [index](Globals &g) -> Field { return &g.SearchSortOn[index]; },
    };
}

std::vector<SettingsKey> makeKeys()
{
    std::vector<SettingsKey> k;

    k.push_back(CORV_KEY(GeneralGui, Version, ""));
    k.push_back(CORV_KEY(GeneralGui, Skinning, "True"));
    k.push_back(CORV_KEY(GeneralGui, StartPosition, "8415;0;0;8130"));
    // back() is the key pushed just above. A key inserted between the two lines would take the
    // flag in its place.
    k.back().versionReset = true;
    k.push_back(CORV_KEY(GeneralGui, LastScreen, "0"));
    k.push_back(CORV_KEY(GeneralGui, SkinDirectory, ""));
    // Runs when a default is asked for, not while the table is built, so it sees the ProgramFolder
    // of the Globals passed in. That field has to be filled before the default is computed.
    k.back().derivedDefault = [](const Globals &g) { return g.ProgramFolder + "/Skins"; };
    k.push_back(CORV_KEY(GeneralGui, SkinName, ""));
    k.push_back(CORV_KEY(GeneralGui, GraphColors,
                         "4569684;255;6528142;8421631;14025947;16711718;6908265;0;16777215"));
    k.push_back(CORV_KEY(GeneralGui, GraphEnables, "1;1;1;1;1;1;1"));
    k.push_back(CORV_KEY(GeneralGui, GraphMaximum, "20"));
    k.push_back(CORV_KEY(GeneralGui, GraphOn, "False"));
    k.push_back(CORV_KEY(GeneralGui, SplitterPosition, "150"));
    k.push_back(CORV_KEY(GeneralGui, GetHostnames, "True"));
    k.push_back(CORV_KEY(GeneralGui, SpeedFormat, "0"));
    k.push_back(CORV_KEY(GeneralGui, FileSizeDisplay, "0"));
    k.push_back(CORV_KEY(GeneralGui, NoLegends, "False"));
    k.push_back(CORV_KEY(GeneralGui, ForumSite, ""));

    k.push_back(CORV_KEY(Network, Port, "6346"));
    k.push_back(CORV_KEY(Network, ConnectionSpeed, "0"));
    k.push_back(CORV_KEY(Network, Firewalled, "False"));
    k.push_back(CORV_KEY(Network, TTL, "7"));
    k.push_back(CORV_KEY(Network, ClientID, ""));
    k.push_back(CORV_KEY(Network, ForceIP, "False"));
    k.push_back(CORV_KEY(Network, ForcedIP, ""));
    k.push_back(CORV_KEY(Network, ConnectString, "GNUTELLA CONNECT/0.4"));
    k.push_back(CORV_KEY(Network, ConnectOKString, "GNUTELLA OK"));
    k.push_back(CORV_KEY(Network, LANEnvironment, "False"));
    k.push_back(CORV_KEY(Network, CheckForUpdates, "True"));
    k.push_back(CORV_KEY(Network, DefaultHostCache, defaultHostCache()));
    k.push_back(CORV_KEY(Network, UpdateHost, ""));

    k.push_back(CORV_KEY(Shared, SharedDirectories, ""));
    k.push_back(CORV_KEY(Shared, SharedExtensions,
                         "txt;c;mp3;mp2;mp1;mpg;vqf;avi;mpeg;wav;mod;voc;it;xm;s3m;stm;wma;mov;"
                         "asf;zip;rar;ogg"));
    k.push_back(CORV_KEY(Shared, ShareAllFileTypes, "False"));
    k.push_back(CORV_KEY(Shared, MonitorFilesForChanges, "False"));
    k.push_back(CORV_KEY(Shared, MaxHitsReturned, "32"));
    k.push_back(CORV_KEY(Shared, WebpageHeader, ""));

    k.push_back(CORV_KEY(Hosts, MaximumHosts, "3"));
    k.push_back(CORV_KEY(Hosts, AutoConnect, "True"));
    k.push_back(CORV_KEY(Hosts, AllowIncoming, "True"));
    k.push_back(CORV_KEY(Hosts, BlockFreeloaders, "False"));
    // Order is a permutation of the column numbers 0 to 15, one for each width, and it begins with
    // the nine columns whose width is 0. The other layouts below are built alike, so a new column
    // needs an entry in both texts.
    addLayout(k, Hosts, "Hosts", CORV_LAYOUT(Hosts), "111;0;90;0;0;0;0;0;0;0;80;0;52;59;93;49",
              "1;3;4;5;6;7;8;9;11;0;2;10;13;14;12;15");
    k.push_back(CORV_KEY(Hosts, SavedHosts, defaultSavedHosts()));
    k.push_back(CORV_KEY(Hosts, AlwaysAllowHosts, ""));
    k.push_back(CORV_KEY(Hosts, HostCacheSize, "5000"));

    k.push_back(CORV_KEY(Uploads, MaximumTotalUploads, "4"));
    k.push_back(CORV_KEY(Uploads, MaximumPerHostUploads, "2"));
    k.push_back(CORV_KEY(Uploads, ClearCompletedUploads, "True"));
    k.push_back(CORV_KEY(Uploads, MaximumUploadSpeed, "20"));
    k.push_back(CORV_KEY(Uploads, WebInterfaceEnabled, "True"));
    k.push_back(CORV_KEY(Uploads, ClearFailedUploads, "False"));
    k.push_back(CORV_KEY(Uploads, LogUploads, "True"));
    addLayout(k, Uploads, "Uploads", CORV_LAYOUT(Uploads), "192;120;0;69;48;0;119;0;0",
              "2;5;7;8;6;0;1;3;4");

    k.push_back(CORV_KEY(Downloads, MaximumTotalDownloads, "4"));
    k.push_back(CORV_KEY(Downloads, MaximumPerHostDownloads, "2"));
    k.push_back(CORV_KEY(Downloads, ClearCompletedDownloads, "False"));
    k.push_back(CORV_KEY(Downloads, MaximumDownloadSpeed, "20"));
    k.push_back(CORV_KEY(Downloads, RetryFailedDownloads, "False"));
    k.push_back(CORV_KEY(Downloads, ClearFailedDownloads, "False"));
    k.push_back(CORV_KEY(Downloads, DownloadsDirectory, ""));
    k.push_back(CORV_KEY(Downloads, TempDirectory, ""));
    k.push_back(CORV_KEY(Downloads, TryPushes, "True"));
    k.push_back(CORV_KEY(Downloads, NumberOfPushAttempts, "5"));
    k.push_back(CORV_KEY(Downloads, PushTime, "60"));
    k.push_back(CORV_KEY(Downloads, RetryDelay, "60"));
    addLayout(k, Downloads, "Downloads", CORV_LAYOUT(Downloads), "86;90;55;77;58;58;0;104;0;0",
              "6;8;9;7;0;1;2;3;4;5");

    // The tabs share their default texts but not their fields: tab 0 is stored in element 0 under
    // keys such as "Search1Widths".
    for (int tab = 0; tab < 3; ++tab)
        addLayout(k, Searches, QStringLiteral("Search%1").arg(tab + 1), searchLayout(tab),
                  "90;225;69;93;55;0;0;0", "5;6;7;0;1;2;3;4");
    // The spy list uses the fourth element of the same arrays, so they need room for at least
    // four.
    addLayout(k, Searches, "Spy", searchLayout(3), "90;278;80;86;0;0;0;0", "4;5;7;6;0;1;2;3");
    k.push_back(CORV_KEY(Searches, MinimumSpeed, "0"));
    k.push_back(CORV_KEY(Searches, MinimumFileSize, "0"));
    k.push_back(CORV_KEY(Searches, PermanentSpam, ""));
    k.push_back(CORV_KEY(Searches, IgnoreFirewall, "False"));
    k.push_back(CORV_KEY(Searches, IgnoreFull, "False"));
    k.push_back(CORV_KEY(Searches, IgnoreExtensions, "False"));
    k.push_back(CORV_KEY(Searches, ShowMatchesOnly, "False"));
    k.push_back(CORV_KEY(Searches, IgnoredExtensions, "vbs"));
    k.push_back(CORV_KEY(Searches, SpyCacheSize, "500"));
    // These three lists run dotted extensions together, whereas SharedExtensions has no dots and
    // separates with semicolons. An extension may stand in more than one of them, as ".rm" does
    // for video and sound.
    k.push_back(CORV_KEY(Searches, VideoExtensions, ".asf.mpg.mpeg.avi.mov.rm"));
    k.push_back(CORV_KEY(Searches, ImageExtensions, ".jpg.jpeg.png.bmp.gif"));
    k.push_back(CORV_KEY(Searches, SoundExtensions, ".mp3.wav.wma.rm.ogg"));

    addLayout(k, Library, "Library", CORV_LAYOUT(Library), "196;0;71;159;62", "1;0;2;3;4");

    k.push_back(CORV_KEY(Monitor, MonitorOn, "False"));
    k.push_back(CORV_KEY(Monitor, MonitorHits, "False"));
    k.push_back(CORV_KEY(Monitor, NumberToShow, "24"));
    k.push_back(CORV_KEY(Monitor, MonitorWidths, "3500;1100"));
    // MonitorWidths is a single key outside addLayout, so it needs the flag set by hand.
    k.back().versionReset = true;

    // The section belongs to the entry, so a key may stand apart from the others of its section; a
    // lookup by key finds it all the same.
    k.push_back(CORV_KEY(GeneralGui, WebSite, ""));
    return k;
}

// A whole number within the type's range; a fraction is rounded half away from zero.
template <typename Int> bool parseWhole(const QString &text, Int &out)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    const double rounded = std::round(value);
    // Tested before the cast, because converting a double outside the type's range is undefined.
    // For a qint16, 32767.4 rounds to 32767 and is accepted, while 32767.5 rounds to 32768 and is
    // refused with out untouched.
    if (rounded < double(std::numeric_limits<Int>::min()) ||
        rounded > double(std::numeric_limits<Int>::max()))
        return false;
    out = Int(rounded);
    return true;
}

// The words are tried first, then a number: "-1" is true, and "0.4" is false because it rounds to
// 0. Other text, such as "yes", is refused and leaves out as it was.
bool parseFlag(const QString &text, bool &out)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    qint32 number = 0;
    if (!parseWhole(trimmed, number))
        return false;
    out = number != 0;
    return true;
}

} // namespace

// Built at the first call and constant from then on, so references and pointers to its entries
// stay valid until the program's statics are destroyed.
const std::vector<SettingsKey> &settingsKeys()
{
    static const std::vector<SettingsKey> keys = makeKeys();
    return keys;
}

// The section is not compared, and the first match wins: a key name must be unique across all
// sections, also when only its case differs.
const SettingsKey *findSettingsKey(const QString &key)
{
    for (const SettingsKey &k : settingsKeys()) {
        if (k.key.compare(key, Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

// Returns false when the text does not suit the field's type, and the field then keeps its value.
// A type added to Field needs an overload both here and in settingText, or std::visit does not
// compile.
bool assignSetting(const SettingsKey &key, Globals &g, const QString &text)
{
    struct Assign
    {
        const QString &text;
        bool operator()(qint32 *field) const { return parseWhole(text, *field); }
        bool operator()(qint16 *field) const { return parseWhole(text, *field); }
        bool operator()(bool *field) const { return parseFlag(text, *field); }
        // Text is stored exactly as given, blanks included, and cannot be refused.
        bool operator()(QString *field) const
        {
            *field = text;
            return true;
        }
        bool operator()(QByteArray *field) const
        {
            // Checked in a local array first, so that text which is not hexadecimal does not wipe
            // out the identifier already held.
            const QByteArray bytes = modMain::HexGuidToString(text);
            if (bytes.size() != 16)
                return false;
            *field = bytes;
            return true;
        }
    };
    return std::visit(Assign{text}, key.field(g));
}

// Writes forms that assignSetting reads back, such as "True" for a flag. An identifier shorter
// than 16 bytes is written as the fixed text of GuidStringToHex. The Globals parameter is not
// const because the entries return writable pointers.
QString settingText(const SettingsKey &key, Globals &g)
{
    struct Text
    {
        QString operator()(qint32 *field) const { return QString::number(*field); }
        QString operator()(qint16 *field) const { return QString::number(*field); }
        QString operator()(bool *field) const
        {
            return *field ? QStringLiteral("True") : QStringLiteral("False");
        }
        QString operator()(QString *field) const { return *field; }
        QString operator()(QByteArray *field) const { return modMain::GuidStringToHex(*field); }
    };
    return std::visit(Text{}, key.field(g));
}

// Identifiers get fresh random bytes instead of their default text, so each call changes them. The
// result of assignSetting is not looked at: a default that does not parse would leave the field at
// its former value without notice.
void applyDefaults(Globals &g)
{
    for (const SettingsKey &key : settingsKeys()) {
        if (std::holds_alternative<QByteArray *>(key.field(g)))
            *std::get<QByteArray *>(key.field(g)) = modMain::NewGuidString();
        else
            assignSetting(key, g, key.defaultValue(g));
    }
}

QString defaultSavedHostsDomain()
{
    return QStringLiteral("corvhosts.example");
}

// Entries of host and port joined by semicolons. The first four are hosts of
// defaultSavedHostsDomain, so a change of that domain has to be made here as well.
QString defaultSavedHosts()
{
    return QStringLiteral("connect1.corvhosts.example:6346;connect2.corvhosts.example:6346;"
                          "connect3.corvhosts.example:6346;connect4.corvhosts.example:6346;"
                          "hostcache.corvalen.example:6346;gnucache.corvalen.example:6346");
}

// A bare host name without a port; the same host also stands in defaultSavedHosts, there with one.
// makeKeys takes this text as the default of DefaultHostCache.
QString defaultHostCache()
{
    return QStringLiteral("hostcache.corvalen.example");
}

// A single label, without a dot or a domain, so it does not equal a full host name.
QString retiredHostCacheLabel()
{
    return QStringLiteral("oldhostcache");
}
