/*
 * Keeps the folded keys in m_order and the texts in m_items; add, remove and clear change both
 * together, so items() finds a text for each key it walks.
 */
#include "keyedcollection.h"

bool KeyedCollection::add(const QString &item, const QString &key)
{
    const QString folded = fold(key);
    if (m_items.contains(folded))
        return false;
    m_items.insert(folded, item);
    m_order.append(folded);
    return true;
}

bool KeyedCollection::contains(const QString &key) const
{
    return m_items.contains(fold(key));
}

QString KeyedCollection::item(const QString &key) const
{
    return m_items.value(fold(key));
}

bool KeyedCollection::remove(const QString &key)
{
    const QString folded = fold(key);
    if (!m_items.remove(folded))
        return false;
    // Removing one entry is enough, since add() appends a folded key only when m_items lacks it.
    m_order.removeOne(folded);
    return true;
}

void KeyedCollection::clear()
{
    m_items.clear();
    m_order.clear();
}

QStringList KeyedCollection::items() const
{
    QStringList result;
    result.reserve(m_order.size());
    for (const QString &folded : m_order)
        result.append(m_items.value(folded));
    return result;
}
