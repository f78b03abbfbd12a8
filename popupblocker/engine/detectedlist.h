#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// One text seen in one window: a window title, an address, or "Dialog: " and a dialog's text.
// Two windows that show the same text have an entry each.
struct DetectedEntry
{
    QString text;
    quint32 window = 0; // the window the text was read from
    quint32 tag = 0;    // the window again once confirmed in a pass; 0 until then
};

// The detected list: entries in the order they were seen (new ones at the end).
class DetectedList
{
public:
    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const DetectedEntry &at(qsizetype index) const { return m_entries.at(index); }
    const QList<DetectedEntry> &entries() const { return m_entries; }

    // -1 when the window has no entry with the text; texts compare exactly.
    qsizetype indexOf(const QString &text, quint32 window) const
    {
        return m_index.value({text, window}, -1);
    }
    bool hasWindow(quint32 window) const;
    // The texts the window showed in the last pass, in list order.
    QStringList confirmedTexts(quint32 window) const;
    // A new entry, confirmed by the pass that saw it.
    void append(const QString &text, quint32 window);
    void removeAt(qsizetype index);
    void setTag(qsizetype index, quint32 tag) { m_entries[index].tag = tag; }
    void clearTags();

private:
    QList<DetectedEntry> m_entries;
    QHash<std::pair<QString, quint32>, qsizetype> m_index;
};
