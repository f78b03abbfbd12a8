#include "detectedlist.h"

void DetectedList::append(const QString &text, quint32 tag)
{
    const QString key = keyOf(text);
    m_index.insert(key, m_entries.size());
    m_entries.append({key, text, tag});
}

void DetectedList::removeAt(qsizetype index)
{
    m_index.remove(m_entries.at(index).key);
    m_entries.removeAt(index);
    for (qsizetype i = index; i < m_entries.size(); ++i)
        m_index[m_entries.at(i).key] = i;
}

void DetectedList::clearTags()
{
    for (DetectedEntry &entry : m_entries)
        entry.tag = 0;
}
