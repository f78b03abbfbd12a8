/*
 * Keeps the entries in step with a hash from text and window to place, so each addition or removal
 * in one is mirrored in the other.
 */
#include "detectedlist.h"

#include <algorithm>

void DetectedList::append(const QString &text, quint32 window)
{
    m_index.insert({text, window}, m_entries.size());
    m_entries.append({text, window, window});
}

void DetectedList::removeAt(qsizetype index)
{
    const DetectedEntry &gone = m_entries.at(index);
    // The key goes first, since `gone` refers into the list; later entries then get new places:
    // removing place 1 of 4 rewrites places 1 and 2.
    m_index.remove({gone.text, gone.window});
    m_entries.removeAt(index);
    for (qsizetype i = index; i < m_entries.size(); ++i)
        m_index[{m_entries.at(i).text, m_entries.at(i).window}] = i;
}

void DetectedList::clearTags()
{
    for (DetectedEntry &entry : m_entries)
        entry.tag = 0;
}

QStringList DetectedList::confirmedTexts(quint32 window) const
{
    QStringList texts;
    for (const DetectedEntry &entry : m_entries) {
        if (entry.window == window && entry.tag != 0)
            texts.append(entry.text);
    }
    return texts;
}

bool DetectedList::hasWindow(quint32 window) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [window](const DetectedEntry &entry) { return entry.window == window; });
}
