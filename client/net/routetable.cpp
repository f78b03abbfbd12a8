/*
 * Keeps the entries in a list, oldest first, and a hash from each key to its list node, so a
 * lookup needs no walk. Both must change together.
 */
#include "routetable.h"

bool RouteTable::add(const QByteArray &key, int socketIndex)
{
    if (count() >= Capacity) {
        // The key is read from the front entry, so the hash has to drop it before the entry is
        // destroyed.
        m_index.remove(m_entries.front().first);
        m_entries.pop_front();
    }
    if (m_index.contains(key))
        return false;
    m_entries.emplace_back(key, socketIndex);
    m_index.insert(key, std::prev(m_entries.end()));
    return true;
}

int RouteTable::route(const QByteArray &key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? NoRoute : (*it)->second;
}

void RouteTable::removeSocket(int socketIndex)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second == socketIndex) {
            m_index.remove(it->first);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

QList<QByteArray> RouteTable::keys() const
{
    QList<QByteArray> keys;
    keys.reserve(count());
    for (const Entry &entry : m_entries)
        keys.append(entry.first);
    return keys;
}
