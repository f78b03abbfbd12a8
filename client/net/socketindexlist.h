#pragma once

#include <QList>
#include <QString>

// An ordered collection of socket indexes, each under a text key held at most once: the
// established messaging sockets that broadcasts walk (ConnectedSockets). Adding a key that
// is present and removing one that is absent change nothing.
class SocketIndexList
{
public:
    void Add(const QString &key, int socketIndex);
    void Remove(const QString &key);
    bool contains(const QString &key) const;
    // -1 when the key is absent.
    int index(const QString &key) const;
    qsizetype count() const { return m_entries.size(); }
    // The indexes in the order they were added.
    QList<int> indexes() const;

private:
    struct Entry
    {
        QString key;
        int socketIndex;
    };
    qsizetype position(const QString &key) const;

    QList<Entry> m_entries;
};
