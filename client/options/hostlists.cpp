/*
 * Carries out the edits of the options dialog on the host lists, the banned texts and the ignored
 * extensions. Host and spam edits go straight to the stores in the globals, and the matching
 * signal follows once the store has changed, so a view that reads entries() or spamEntries() in
 * its slot gets the new state. The extensions live in a member list, filled by splitting the
 * setting and turned back into text by MakeIgnoredExtensionsString.
 */
#include "hostlists.h"

#include "globals.h"
#include "modmain.h"
#include "prompt.h"

namespace {

KeyedCollection &keyedStore(HostLists::List list)
{
    Globals &g = globals();
    // Every value but Blocked ends up at the always-allowed store, so callers must deal with
    // Saved, which is a plain list, before they come here.
    return list == HostLists::Blocked ? g.BlockedIPList : g.AlwaysAllowList;
}

} // namespace

HostLists::HostLists(QObject *parent) : QObject(parent)
{
    // Nothing can be connected to the new object yet, so the signal sent from here reaches no
    // view; a view has to read the list once by itself.
    FillIgnoredExtensions();
}

QStringList HostLists::entries(List list)
{
    return list == Saved ? globals().SavedHostsList : keyedStore(list).items();
}

QStringList HostLists::spamEntries()
{
    return globals().PermBanList.items();
}

bool HostLists::inCombo(const QString &text)
{
    return globals().SavedHostsList.contains(text, Qt::CaseInsensitive);
}

bool HostLists::acceptHostEntry(const QString &text)
{
    if (modMain::IsValidHostEntry(text))
        return true;
    Prompt::ask({QStringLiteral("Invalid Host"),
                 QStringLiteral("\"%1\" is not a host name or address. Enter a host name or an "
                                "address such as 1.2.3.4, optionally followed by \":\" and a "
                                "port from 1 to 65535, such as 1.2.3.4:6346.")
                     .arg(text),
                 Prompt::Buttons::Ok, Prompt::Icon::Warning});
    return false;
}

bool HostLists::AddNewIP(List list, const QString &text)
{
    if (text.isEmpty())
        return false;
    if (list == Saved) {
        // The validity check comes first, so a malformed host brings up the message, while a
        // duplicate is refused silently.
        if (!acceptHostEntry(text) || inCombo(text))
            return false;
        globals().SavedHostsList.append(text);
    } else {
        // The whole text is checked before a port is cut: "1.2.3.4:6346" is no address.
        if (!modMain::IsValidHostOrIP(text))
            return false;
        // Kept as every address comparison reads it: "127.000.001.040" is 127.0.1.40.
        const QString host = modMain::PlainAddress(text.section(QLatin1Char(':'), 0, 0));
        if (host.isEmpty() || !keyedStore(list).add(host))
            return false;
    }
    emit hostsChanged(list);
    return true;
}

bool HostLists::RemoveIP(List list, const QString &entry)
{
    // The match is exact in letter case, unlike the duplicate check in inCombo, so the entry must
    // be passed as the list shows it.
    const bool removed = list == Saved ? globals().SavedHostsList.removeAll(entry) > 0
                                       : keyedStore(list).remove(entry);
    if (removed)
        emit hostsChanged(list);
    return removed;
}

void HostLists::ClearIP(List list)
{
    if (list == Saved)
        globals().SavedHostsList.clear();
    else
        keyedStore(list).clear();
    // Sent even when the list was empty already, unlike the add and remove signals, which need a
    // real change.
    emit hostsChanged(list);
}

bool HostLists::AddNewSpam(const QString &text)
{
    if (text.isEmpty() || !globals().PermBanList.add(text, permBanKey(text)))
        return false;
    emit spamChanged();
    return true;
}

bool HostLists::RemoveSpam(const QString &entry)
{
    // The key is derived from the text just as in AddNewSpam; looking up the whole text would miss
    // entries longer than the key.
    if (!globals().PermBanList.remove(permBanKey(entry)))
        return false;
    emit spamChanged();
    return true;
}

void HostLists::ClearSpam()
{
    globals().PermBanList.clear();
    emit spamChanged();
}

void HostLists::FillIgnoredExtensions()
{
    const QString setting = globals().IgnoredExtensions;
    // Splitting an empty string would give a list with one empty entry, so an empty setting is
    // turned into an empty list by hand. "mp3;avi" gives two entries.
    lstIgnoreExtensions = setting.isEmpty() ? QStringList() : setting.split(QLatin1Char(';'));
    emit ignoredExtensionsChanged();
}

QString HostLists::MakeIgnoredExtensionsString() const
{
    return lstIgnoreExtensions.join(QLatin1Char(';'));
}

bool HostLists::AddIgnoreExtension(const QString &text)
{
    if (text.isEmpty() || lstIgnoreExtensions.contains(text))
        return false;
    lstIgnoreExtensions.append(text);
    emit ignoredExtensionsChanged();
    return true;
}

void HostLists::RemoveIgnoreExtension(int row)
{
    // A row outside the list, such as -1, is ignored and sends no signal.
    if (row < 0 || row >= lstIgnoreExtensions.size())
        return;
    lstIgnoreExtensions.removeAt(row);
    emit ignoredExtensionsChanged();
}

void HostLists::ClearIgnoreExtensions()
{
    lstIgnoreExtensions.clear();
    emit ignoredExtensionsChanged();
}
