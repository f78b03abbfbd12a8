#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QtGlobal>

#include <list>
#include <utility>

// Identifier -> socket index, in insertion order, holding at most Capacity entries.
// Every insertion first drops the oldest entry of a full table, also when the key is known.
class RouteTable
{
public:
    static constexpr qsizetype Capacity = 1001;
    static constexpr int NoRoute = -1;

    // False when the key was present already; it keeps its first socket index.
    bool add(const QByteArray &key, int socketIndex);
    int route(const QByteArray &key) const;
    void removeSocket(int socketIndex);

    qsizetype count() const { return m_index.size(); }
    QList<QByteArray> keys() const;

private:
    using Entry = std::pair<QByteArray, int>;
    std::list<Entry> m_entries;
    QHash<QByteArray, std::list<Entry>::iterator> m_index;
};
