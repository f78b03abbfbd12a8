#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// An ordered collection of texts, each under a text key that compares without regard to
// letter case and is held at most once (the block lists, the query bans, the
// always-allowed hosts).
class KeyedCollection
{
public:
    // False, and nothing added, when the key is already present.
    bool add(const QString &item, const QString &key);
    bool add(const QString &item) { return add(item, item); }

    bool contains(const QString &key) const;
    QString item(const QString &key) const; // empty when absent
    bool remove(const QString &key);
    void clear();

    qsizetype count() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    QStringList items() const; // in the order they were added

private:
    static QString fold(const QString &key) { return key.toCaseFolded(); }

    QStringList m_order;             // folded keys in the order added
    QHash<QString, QString> m_items; // folded key -> item
};
