#pragma once

#include <QList>
#include <QString>

struct TitleEntry
{
    QString text;
    bool checked = false;
};

// One of the title lists (black, exclusion, banned): entries in the order they were added,
// and the current entry that the last match selected.
class TitleList
{
public:
    // Only the black list's check boxes take part in matching.
    explicit TitleList(bool honoursChecks = false) : m_honoursChecks(honoursChecks) {}

    bool honoursChecks() const { return m_honoursChecks; }
    qsizetype count() const { return m_entries.size(); }
    const TitleEntry &at(qsizetype index) const { return m_entries.at(index); }
    const QList<TitleEntry> &entries() const { return m_entries; }

    // Line breaks and other control characters in the title become blanks: they would break
    // the list files apart.
    void append(const QString &title, bool checked);
    void removeAt(qsizetype index);
    // Cleaned as in append.
    void rename(qsizetype index, const QString &title);
    void clear();
    void setChecked(qsizetype index, bool checked);

    // -1 when no entry is current.
    qsizetype selected() const { return m_selected; }
    void setSelected(qsizetype index) { m_selected = index; }
    QString selectedText() const;

    static QString cleanTitle(const QString &title);

private:
    QList<TitleEntry> m_entries;
    qsizetype m_selected = -1;
    bool m_honoursChecks;
};
