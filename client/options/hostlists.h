#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The host and spam lists the options dialog edits, over the stores the rest of the program
// reads: the blocked and always-allowed hosts (keyed by the entry, any letter case), the
// saved hosts of the connect box (a plain list) and the banned query texts (keyed by their
// first 10 characters). Each edit changes the store at once; the signals tell the views.
// The ignored extensions of search results are only an edit buffer here: the setting
// follows at the next apply.
class HostLists : public QObject
{
    Q_OBJECT

public:
    // The index of a host list, as its controls are numbered.
    enum List
    {
        Blocked = 0,
        AlwaysAllow = 1,
        Saved = 2
    };
    Q_ENUM(List)

    explicit HostLists(QObject *parent = nullptr);

    // What a host list shows: the store's entries in order.
    static QStringList entries(List list);
    static QStringList spamEntries();

    // A typed host: refused when empty, not a host name or address, or already held.
    // Blocked and always-allowed entries lose a ":port" and hold an address in plain decimal
    // ("127.000.001.040" is 127.0.1.40); a saved host keeps its port and is held
    // already when the connect box has it in any letter case. A saved host that is not a
    // host name or address with an optional port is refused with a message.
    bool AddNewIP(List list, const QString &text);
    // Removes the entry from the store; from the connect box every entry spelled exactly so.
    bool RemoveIP(List list, const QString &entry);
    void ClearIP(List list);

    // A banned query text, refused when empty or when its first 10 characters are taken.
    bool AddNewSpam(const QString &text);
    bool RemoveSpam(const QString &entry);
    void ClearSpam();

    // The ignored extensions being edited: filled from the setting, joined back by ";".
    QStringList lstIgnoreExtensions;
    void FillIgnoredExtensions();
    QString MakeIgnoredExtensionsString() const;
    // Refused when empty or already listed in the same letters.
    bool AddIgnoreExtension(const QString &text);
    void RemoveIgnoreExtension(int row);
    void ClearIgnoreExtensions();

    // True when the connect box holds the text in any letter case.
    static bool inCombo(const QString &text);
    // A host typed for the connect box or the saved hosts: true when it is a host name or
    // dotted address, optionally with ":" and a port; anything else is refused with a message.
    static bool acceptHostEntry(const QString &text);

signals:
    void hostsChanged(HostLists::List list);
    void spamChanged();
    void ignoredExtensionsChanged();
};
