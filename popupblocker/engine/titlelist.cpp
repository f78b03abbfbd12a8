/*
 * Keeps the entries of one list together with the index of the current one. Titles pass through
 * cleanTitle on their way in, by append or rename. Removing entries adjusts m_selected, so that it
 * goes on naming the same entry or none.
 */
#include "titlelist.h"

void TitleList::append(const QString &title, bool checked)
{
    m_entries.append({cleanTitle(title), checked});
}

void TitleList::removeAt(qsizetype index)
{
    m_entries.removeAt(index);
    // With entry 3 current, removing 3 leaves none current, removing 1 makes it 2, and removing 5
    // changes nothing.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
}

void TitleList::rename(qsizetype index, const QString &title)
{
    m_entries[index].text = cleanTitle(title);
}

void TitleList::clear()
{
    m_entries.clear();
    m_selected = -1;
}

void TitleList::setChecked(qsizetype index, bool checked)
{
    m_entries[index].checked = checked;
}

QString TitleList::selectedText() const
{
    // setSelected stores its index unchecked, so the range is tested here.
    return m_selected >= 0 && m_selected < m_entries.size() ? m_entries.at(m_selected).text
                                                            : QString();
}

QString TitleList::cleanTitle(const QString &title)
{
    QString clean = title;
    for (QChar &c : clean) {
        // One blank for each character: a\r\nb becomes a, two blanks and b, and the length stays.
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return clean;
}
