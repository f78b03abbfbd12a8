#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One text seen on screen: a window title, an address, or "Dialog: " and a dialog's text.
struct DetectedEntry
{
    QString key; // "k" and the text; keys compare exactly
    QString text;
    quint32 tag = 0; // the window the text was read from; 0 until confirmed in a pass
};

// The detected list: entries in the order they were added (new ones at the end).
class DetectedList
{
public:
    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const DetectedEntry &at(qsizetype index) const { return m_entries.at(index); }
    const QList<DetectedEntry> &entries() const { return m_entries; }

    // -1 when no entry has the key.
    qsizetype indexOfKey(const QString &key) const { return m_index.value(key, -1); }
    void append(const QString &text, quint32 tag);
    void removeAt(qsizetype index);
    void setTag(qsizetype index, quint32 tag) { m_entries[index].tag = tag; }
    void clearTags();

    static QString keyOf(const QString &text) { return QLatin1Char('k') + text; }

private:
    QList<DetectedEntry> m_entries;
    QHash<QString, qsizetype> m_index;
};
