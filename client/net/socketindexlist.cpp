/*
 * Keeps keyed socket indexes in a plain list, so they stay in the order of adding; the methods
 * that take a key find it by the linear search in position().
 */
#include "socketindexlist.h"

void SocketIndexList::Add(const QString &key, int socketIndex)
{
    // A known key keeps its first socket index; giving it another takes a Remove first.
    if (position(key) < 0)
        m_entries.append({key, socketIndex});
}

void SocketIndexList::Remove(const QString &key)
{
    const qsizetype at = position(key);
    if (at >= 0)
        m_entries.removeAt(at);
}

bool SocketIndexList::contains(const QString &key) const
{
    return position(key) >= 0;
}

int SocketIndexList::index(const QString &key) const
{
    const qsizetype at = position(key);
    return at < 0 ? -1 : m_entries.at(at).socketIndex;
}

QList<int> SocketIndexList::indexes() const
{
    QList<int> result;
    result.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        result.append(entry.socketIndex);
    return result;
}

qsizetype SocketIndexList::position(const QString &key) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).key == key)
            return i;
    return -1;
}
