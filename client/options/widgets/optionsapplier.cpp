/*
 * Carries the dialog's values into the globals, the library, the engine and, if one is set, the
 * main window, then writes the settings file. ApplySettings runs the steps in a fixed order and
 * goes on after a failure, collecting the outcome in one result. The controls are both input and
 * output: corrected numbers and boxes forced by another choice are written back, so the dialog
 * shows what was stored.
 */
#include "optionsapplier.h"

#include "cfiledbinterface.h"
#include "cfiledbproxy.h"
#include "cgrapher.h"
#include "cinifile.h"
#include "clibrary.h"
#include "cnetworkengine.h"
#include "connectionspeeds.h"
#include "folderacceptance.h"
#include "folderchecks.h"
#include "globals.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "optionnumbers.h"
#include "optionscontrols.h"
#include "optionswindowlink.h"
#include "prompt.h"
#include "speedunit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

void warn(const QString &title, const QString &text)
{
    Prompt::ask({title, text, Prompt::Buttons::Ok, Prompt::Icon::Warning});
}

// A bounded box: its text corrected in place, its setting set; a box without a number
// keeps both.
template <typename Setting>
void bound(QLineEdit *box, Setting &setting, std::optional<qint32> low, qint32 high)
{
    // An absent low means no lower bound. With bounds 60 and 10000, a typed 20 becomes 60 in the
    // box and in the setting.
    if (const auto number = OptionNumbers::bounded(box->text(), low, high)) {
        box->setText(number->text);
        setting = Setting(number->value);
    }
}

bool checked(const QCheckBox *box)
{
    return box->isChecked();
}

} // namespace

// The checks' results are joined with the call on the left of &&, so an earlier failure does not
// skip a later step or the save.
bool OptionsApplier::ApplySettings()
{
    Globals &g = globals();
    bool result = applyFolders();
    g.TryPushes = checked(m_c.chkNoPush);
    applyNumbers();
    applyShared();
    g.LogUploads = checked(m_c.chkLog);
    g.GetHostnames = checked(m_c.chkDoDNS);
    applySpeedUnit();
    applyGraphMaximum();
    // The last choice also stands for no button being checked.
    g.FileSizeDisplay = m_c.optFileSize[0]->isChecked()   ? 0
                        : m_c.optFileSize[1]->isChecked() ? 1
                                                          : 2;
    g.IgnoreFirewall = checked(m_c.chkIgnoreFirewall);
    g.IgnoreFull = checked(m_c.chkIgnoreFull);
    g.IgnoreExtensions = checked(m_c.chkIgnoreExtensions);
    g.ShowMatchesOnly = checked(m_c.chkShowMatchOnly);
    // Taken from the list box, not from HostLists; two rows "exe" and "zip" are stored as
    // "exe;zip".
    QStringList ignored;
    for (int i = 0; i < m_c.lstIgnoreExtensions->count(); ++i)
        ignored.append(m_c.lstIgnoreExtensions->item(i)->text());
    g.IgnoredExtensions = ignored.join(u';');
    applyConnectionSpeed();
    // Has to come after TryPushes and IgnoreFirewall are read from their boxes, because a changed
    // firewall choice overrides both.
    applyFirewall();
    result = applyForcedIP() && result;
    g.CheckForUpdates = checked(m_c.chkAutoUpdate);
    cIniFile &settings = cIniFile::instance();
    return settings.tellIfUnsaved(settings.Write_Ini_File()) && result;
}

// Runs each check even after one has failed, so the user hears of all the problems at once.
bool OptionsApplier::applyFolders()
{
    const QString downloads = m_c.Save_Path->text();
    const QString temporary = m_c.lblTempPath->text();
    bool passed = true;
    // Two empty folders pass this check, as two empty drive letters would.
    const bool bothEmpty = temporary.isEmpty() && downloads.isEmpty();
    if (!bothEmpty && !FolderChecks::sameFilesystem(temporary, downloads)) {
        warn("Must be on Same Filesystem",
             "Your download and temporary directories must be on the same filesystem.\r\n"
             "Example: ~/Corvalen Downloads and ~/Corvalen Temp");
        passed = false;
    }
    if (FolderChecks::sameFolder(temporary, downloads)) {
        warn("Same Directories", "Your download and temporary directories cannot be the same.\r\n"
                                 "Please change one of them.");
        passed = false;
    }
    // What the labels show first may be a default made from the data folder's name.
    passed = FolderAcceptance::accept(downloads, FolderAcceptance::Use::Download) && passed;
    // accept stands first so that it is called whatever passed holds.
    passed = FolderAcceptance::accept(temporary, FolderAcceptance::Use::Temporary) && passed;
    // Both folders are stored or neither, which keeps the stored pair one that was checked
    // together.
    if (passed) {
        globals().DownloadsDirectory = downloads;
        globals().TempDirectory = temporary;
    }
    return passed;
}

void OptionsApplier::applyNumbers()
{
    Globals &g = globals();
    bound(m_c.txt_Push_Tries, g.NumberOfPushAttempts, std::nullopt, 999);
    bound(m_c.txtRetryDelay, g.RetryDelay, 60, 10000);
    bound(m_c.txtPushDelay, g.PushTime, 30, 10000);
    if (const auto hits = OptionNumbers::decimalNumber(m_c.txt_Search_Num_To_Return->text())) {
        // A number outside the range falls back to 10, not to the nearest bound: 300 gives 10. A
        // fraction is rounded half to even, so 2.5 gives 2. Text that is no number changes
        // nothing.
        if (*hits > 0 && *hits < 256) {
            g.MaxHitsReturned = qint16(OptionNumbers::roundHalfEven(*hits));
        } else {
            m_c.txt_Search_Num_To_Return->setText("10");
            g.MaxHitsReturned = 10;
        }
    }
}

void OptionsApplier::applyShared()
{
    Globals &g = globals();
    cLibrary *library = m_engine.library();
    g.MonitorFilesForChanges = checked(m_c.chkMonitorFiles);
    // The library may be absent, and so may its file database; the settings are stored either way.
    if (library) {
        library->MonitorFilesChecked = g.MonitorFilesForChanges;
        if (cFileDBInterface *db = library->Sharing().fileDB())
            db->setWatchMyDirectories(g.MonitorFilesForChanges);
    }
    g.WebInterfaceEnabled = checked(m_c.chk_Enable_Server);
    m_engine.uploads().setWebServerEnabled(g.WebInterfaceEnabled);
    g.ShareAllFileTypes = checked(m_c.chk_Scan_All);
    // Single extensions have no use while all types are shared, so their box is disabled.
    m_c.txt_Ext->setEnabled(!g.ShareAllFileTypes);
    if (library) {
        library->ScanAllChecked = g.ShareAllFileTypes;
        library->ExtensionBoxEnabled = !g.ShareAllFileTypes;
        library->MakeSharedDirString();
        library->MakeSharedExtString();
    }
}

void OptionsApplier::applySpeedUnit()
{
    const bool bits = m_c.optSpeedDisplay[1]->isChecked();
    // With a window SpeedUnit takes over the change; without one just the setting is written, 1
    // for bits and 0 for bytes.
    if (m_window)
        SpeedUnit::apply(*m_window, bits);
    else
        globals().SpeedFormat = bits ? 1 : 0;
}

void OptionsApplier::applyGraphMaximum()
{
    Globals &g = globals();
    const auto maximum = OptionNumbers::bounded(m_c.txtGraphLimit->text(), 1, 10000);
    if (!maximum)
        return;
    m_c.txtGraphLimit->setText(maximum->text);
    // An unchanged maximum leaves the graph's height alone.
    if (maximum->value == g.GraphMaximum)
        return;
    g.GraphMaximum = maximum->value;
    if (m_window)
        m_window->graph().ResetGraphHeight(float(g.GraphMaximum));
}

void OptionsApplier::applyConnectionSpeed()
{
    Globals &g = globals();
    g.ConnectionSpeed = ConnectionSpeeds::value(m_c.cmb_ConSpeed->currentIndex());
    // Float division keeps the fraction: a setting of 100 is reported as 12.5. Once an upload has
    // completed, the reported speed is left as it is.
    if (m_window && cStat::instance().UploadsComplete == 0)
        m_window->setReportedSpeed(modGlobalThings::FormatSpeed(float(g.ConnectionSpeed) / 8));
}

void OptionsApplier::applyFirewall()
{
    Globals &g = globals();
    const bool firewalled = checked(m_c.chkFirewall);
    // Acts on a change alone, so a user who later sets the push or ignore box differently keeps
    // that choice at the next Apply.
    if (firewalled == g.Firewalled)
        return;
    g.Firewalled = firewalled;
    // Turning the firewall on ignores firewalled servers, stops pushes and refuses incoming
    // connections; turning it off reverses all three. The two boxes follow, so that the next Apply
    // reads the same values.
    g.IgnoreFirewall = firewalled;
    m_c.chkIgnoreFirewall->setChecked(firewalled);
    g.TryPushes = !firewalled;
    m_c.chkNoPush->setChecked(!firewalled);
    g.AllowIncoming = !firewalled;
    m_engine.connections().setAllowIncoming(!firewalled);
}

// A ticked box with a valid address forces it and returns true. A ticked box with an invalid one
// is unticked, leaves ForcedIP as it was and returns false. An unticked box stores the text
// unchecked and returns true.
bool OptionsApplier::applyForcedIP()
{
    Globals &g = globals();
    const QString text = m_c.txt_ForcedIP->text();
    if (checked(m_c.chk_ForceIP) && modMain::ValidateForcedIP(text)) {
        modMain::SetMyIP(g.ForcedIPResolved);
        g.ForcedIP = text;
        g.ForceIP = true;
        return true;
    }
    // Remembered now, because the box is unticked below and could no longer tell the two cases
    // apart.
    const bool refused = checked(m_c.chk_ForceIP);
    if (refused) {
        m_c.chk_ForceIP->setChecked(false); // the typed address is not stored
    } else {
        g.ForcedIP = text;
    }
    g.ForceIP = false;
    if (refused) {
        warn("Invalid IP Entered",
             "The IP entered is not valid, please correct it and try enabling again.");
    }
    // Without a forced address the listener's own address counts again.
    modMain::SetMyIP(m_engine.pool().listenerIP());
    return !refused;
}
