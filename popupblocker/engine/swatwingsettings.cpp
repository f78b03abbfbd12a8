/*
 * Reads and writes the settings file and the autostart entry, and derives the names of the
 * program's files from the data folder and the executable. The object holds only these paths, no
 * values: load, readForceShow and takeForceShow read the file anew, so they see what another
 * process has saved. Changes go through changeIniFile with a function that edits the values and
 * returns whether there is something to save. Preferences, window placement and the ForceShow
 * request are written by separate methods, so writing one leaves the others as they stand in the
 * file.
 */
#include "swatwingsettings.h"

#include "autostartentry.h"
#include "inifile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString Section = QStringLiteral("Preferences");
const QString SchemeName = QStringLiteral("Swat Wing");
// A twip is 1/1440 inch, which makes 15 to a pixel at 96 pixels per inch.
constexpr int TwipsPerPixel = 15;

// "True", or a number other than 0.
bool readFlag(const IniFile &ini, const QString &key, bool fallback)
{
    const std::optional<QString> text = ini.value(Section, key);
    if (!text)
        return fallback;
    if (text->compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text->compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Text that is neither of the words nor a number, such as "yes", gives the fallback rather
    // than false.
    bool ok = false;
    const double number = text->toDouble(&ok);
    return ok ? number != 0 : fallback;
}

// Reads the text as a double first, so that the range can be checked before the conversion to T.
// For a qint16, "40000" lies above 32767 and gives the fallback, while "2.9" loses its fraction
// and gives 2. An absent value leaves ok false and takes the fallback too.
template <typename T> T readNumber(const IniFile &ini, const QString &key, T fallback)
{
    const std::optional<QString> text = ini.value(Section, key);
    bool ok = false;
    const double number = text ? text->trimmed().toDouble(&ok) : 0;
    if (!ok || number < double(std::numeric_limits<T>::lowest()) ||
        number > double(std::numeric_limits<T>::max()))
        return fallback;
    return T(number);
}

QString flagText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// The Preferences values, in the order they are written.
void writePreferences(IniFile &ini, const Preferences &p)
{
    const auto flag = [&](const char *key, bool on) {
        ini.setValue(Section, QString::fromLatin1(key), flagText(on));
    };
    const auto text = [&](const char *key, const QString &value) {
        ini.setValue(Section, QString::fromLatin1(key), value);
    };
    // The keys must match those in load, or a value would be lost at the next start. The placement
    // and ForceShow are left out on purpose of this list's callers: saving the preferences keeps
    // the stored window place and a waiting request.
    flag("AutoStart", p.AutoStart);
    flag("JumpToHomePage", p.JumpToHomePage);
    text("HomePage", p.HomePage);
    flag("Flash", p.Flash);
    flag("ShowInTray", p.ShowInTray);
    flag("ShowTabsText", p.ShowTabsText);
    flag("ScrambleText", p.ScrambleText);
    flag("Sound", p.Sound);
    flag("Smart", p.Smart);
    flag("SafeSmart", p.SafeSmart);
    text("SmartSens", QString::number(p.SmartSens));
    flag("LimitMode", p.LimitMode);
    text("LimitWindows", QString::number(p.LimitWindows));
    flag("Bcul", p.Bcul);
    flag("UseCustomIETitle", p.UseCustomIETitle);
    text("CustomIETitle", p.CustomIETitle);
    flag("DisableSCK", p.DisableSCK);
    flag("DisableWC", p.DisableWC);
}

} // namespace

SwatwingSettings::SwatwingSettings(const QString &dataFolder, const QString &executable,
                                   const QString &home)
    : m_dataFolder(dataFolder), m_executable(executable), m_home(home)
{
}

QString SwatwingSettings::settingsFile() const
{
    // A renamed executable keeps settings of its own.
    return m_dataFolder + QLatin1Char('/') + QFileInfo(m_executable).completeBaseName() +
           QStringLiteral(".ini");
}

// Built from the same base name as settingsFile, so that copies sharing a settings file also share
// the lock, and a renamed executable can run beside the first.
QString SwatwingSettings::lockFile() const
{
    return m_dataFolder + QLatin1Char('/') + QFileInfo(m_executable).completeBaseName() +
           QStringLiteral(".lock");
}

QString SwatwingSettings::autostartFile() const
{
    // An empty variable counts as unset, and the usual .config folder in the home directory is
    // used.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + QFileInfo(m_executable).completeBaseName() +
           QStringLiteral(".desktop");
}

QString SwatwingSettings::defaultKillSound() const
{
    return m_dataFolder + QStringLiteral("/SOUNDS/THUNDER.WAV");
}

DataFolder::KeptFiles SwatwingSettings::keptFiles() const
{
    // A file newly kept in the data folder belongs in this list, which SingleInstance::begin hands
    // over when it asks for the lock.
    const QDir folder(m_dataFolder);
    DataFolder::KeptFiles kept = {.settings = {settingsFile()}, .others = {defaultKillSound()}};
    for (const char *name : {"secrets.ini", "popups.ini", "expopups.ini", "banned.ini",
                             "popups.dat", "help/intro.html"})
        kept.others.append(folder.filePath(QLatin1String(name)));
    return kept;
}

Preferences SwatwingSettings::load(const QRect &screen) const
{
    const IniFile ini(settingsFile());
    // Starts with the defaults of Preferences; most reads below pass the field's own value as the
    // fallback, so a missing key leaves it unchanged.
    Preferences p;
    // From the screen's own corner: another monitor may lie left of or above it.
    p.Left = readNumber<float>(ini, QStringLiteral("Left"),
                               float(screen.x() * TwipsPerPixel) +
                                   float(screen.width() * TwipsPerPixel) / 3);
    // On a screen at y = 0 with a height of 1080 pixels the default is 16200 / 3 = 5400 twips,
    // which is 360 pixels down.
    p.Top = readNumber<float>(ini, QStringLiteral("Top"),
                              float(screen.y() * TwipsPerPixel) +
                                  float(screen.height() * TwipsPerPixel) / 3);
    p.Width = readNumber<float>(ini, QStringLiteral("Width"), p.Width);
    p.Height = readNumber<float>(ini, QStringLiteral("Height"), p.Height);
    p.AutoStart = readFlag(ini, QStringLiteral("AutoStart"), p.AutoStart);
    p.JumpToHomePage = readFlag(ini, QStringLiteral("JumpToHomePage"), p.JumpToHomePage);
    p.HomePage = ini.value(Section, QStringLiteral("HomePage"), QString());
    p.Flash = readFlag(ini, QStringLiteral("Flash"), p.Flash);
    p.ShowInTray = readFlag(ini, QStringLiteral("ShowInTray"), p.ShowInTray);
    p.ShowTabsText = readFlag(ini, QStringLiteral("ShowTabsText"), p.ShowTabsText);
    p.ScrambleText = readFlag(ini, QStringLiteral("ScrambleText"), p.ScrambleText);
    p.Sound = readFlag(ini, QStringLiteral("Sound"), p.Sound);
    p.Smart = readFlag(ini, QStringLiteral("Smart"), p.Smart);
    p.SafeSmart = readFlag(ini, QStringLiteral("SafeSmart"), p.SafeSmart);
    p.SmartSens = readNumber<qint32>(ini, QStringLiteral("SmartSens"), p.SmartSens);
    p.LimitMode = readFlag(ini, QStringLiteral("LimitMode"), p.LimitMode);
    p.LimitWindows = readNumber<qint16>(ini, QStringLiteral("LimitWindows"), p.LimitWindows);
    p.Bcul = readFlag(ini, QStringLiteral("Bcul"), p.Bcul);
    p.UseCustomIETitle = readFlag(ini, QStringLiteral("UseCustomIETitle"), p.UseCustomIETitle);
    p.CustomIETitle = ini.value(Section, QStringLiteral("CustomIETitle"), QString());
    // An empty custom title cannot be used, so the option is turned off in the loaded values,
    // whatever the file says.
    if (p.CustomIETitle.isEmpty())
        p.UseCustomIETitle = false;
    p.DisableSCK = readFlag(ini, QStringLiteral("DisableSCK"), p.DisableSCK);
    p.DisableWC = readFlag(ini, QStringLiteral("DisableWC"), p.DisableWC);
    return p;
}

void SwatwingSettings::registerSoundScheme() const
{
    changeIniFile(settingsFile(), [this](IniFile &ini) {
        // An absent scheme differs from SchemeName as well, so a first start registers the sound.
        // Once the scheme is in place nothing is written, and a sound path changed in the file
        // stays.
        if (ini.value(QStringLiteral("AppEvents"), QStringLiteral("Scheme")) == SchemeName)
            return false;
        ini.setValue(QStringLiteral("AppEvents"), QStringLiteral("Scheme"), SchemeName);
        ini.setValue(QStringLiteral("AppEvents"), QStringLiteral("PopUpAnihilation"),
                     defaultKillSound());
        return true;
    });
}

bool SwatwingSettings::save(const Preferences &p) const
{
    // The result is kept until the end, so the autostart entry is brought up to date even when the
    // settings could not be saved.
    const bool saved = changeIniFile(settingsFile(), [&p](IniFile &ini) {
                           writePreferences(ini, p);
                           return true;
                       }).saved();

    const QString entry = autostartFile();
    // With autostart off the result tells of the settings file alone.
    if (!p.AutoStart) {
        AutostartEntry::remove(entry);
        return saved;
    }
    // The path goes into the Exec line quoted, so blanks and quotes in it stay one argument.
    const auto quoted = [](QString arg) {
        // Backslashes come first: the replacements after this one add backslashes of their own,
        // which must not be doubled again. The name a"b ends up as "a\"b" with its outer quotes.
        arg.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        arg.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        arg.replace(QLatin1Char('`'), QStringLiteral("\\`"));
        arg.replace(QLatin1Char('$'), QStringLiteral("\\$"));
        // A single per cent sign starts a field code such as %f in an Exec line; doubled, it
        // stands for itself.
        arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
        return QLatin1Char('"') + arg + QLatin1Char('"');
    };
    QString exec = quoted(m_executable);
    // Repeats the folder this copy was given, so that the copy started at login works with the
    // same data folder. It is written as two arguments, a form homeArgument reads.
    if (!m_home.isEmpty())
        exec += QStringLiteral(" --home ") + quoted(m_home);
    const QByteArray desktopEntry =
        "[Desktop Entry]\nType=Application\nName=Swat Wing\nExec=" + exec.toUtf8() + '\n';
    // The write stands before the && so that it runs even when saved is false; true means that
    // both files were written.
    return AutostartEntry::write(entry, desktopEntry) && saved;
}

// Only looks at the request and leaves it in the file; takeForceShow is the one that clears it. No
// value, or one outside the qint16 range, reads as NoRequest.
qint16 SwatwingSettings::readForceShow() const
{
    return readNumber<qint16>(IniFile(settingsFile()), QStringLiteral("ForceShow"), NoRequest);
}

void SwatwingSettings::writeForceShow(qint16 request) const
{
    changeIniFile(settingsFile(), [request](IniFile &ini) {
        // There is room for one request: a later one replaces one that has not been taken yet.
        ini.setValue(Section, QStringLiteral("ForceShow"), QString::number(request));
        return true;
    });
}

qint16 SwatwingSettings::takeForceShow() const
{
    // Stays NoRequest when the function below does not get to run, so that poll reports nothing
    // and the request in the file waits.
    qint16 request = NoRequest;
    // A poll of the window's timer: it waits for no other process's save.
    changeIniFile(
        settingsFile(),
        [&request](IniFile &ini) {
            request = readNumber<qint16>(ini, QStringLiteral("ForceShow"), NoRequest);
            // With no request waiting the file is not saved, which spares a write at each poll.
            // Another number, such as 7, is returned as it is and left in the file;
            // SingleInstance::poll acts on neither.
            if (request != ShowRequest && request != EndRequest)
                return false;
            ini.setValue(Section, QStringLiteral("ForceShow"), QString::number(NoRequest));
            return true;
        },
        SavesLock::Wait::None);
    return request;
}

void SwatwingSettings::writeInstallPath() const
{
    changeIniFile(settingsFile(), [this](IniFile &ini) {
        ini.setValue(QStringLiteral("Config"), QStringLiteral("InstallPath"), m_dataFolder);
        return true;
    });
}

void SwatwingSettings::writePlacement(float left, float top, float width, float height) const
{
    // All four values go in one change, so a reader does not meet a new position with an old size.
    // QString::number keeps six significant digits: 28800.12 is stored as 28800.1.
    changeIniFile(settingsFile(), [=](IniFile &ini) {
        ini.setValue(Section, QStringLiteral("Left"), QString::number(left));
        ini.setValue(Section, QStringLiteral("Top"), QString::number(top));
        ini.setValue(Section, QStringLiteral("Width"), QString::number(width));
        ini.setValue(Section, QStringLiteral("Height"), QString::number(height));
        return true;
    });
}
