#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class cFileTable;

// What queries are matched against: the lower-case names and ready-made hit records of
// the available rows, in row order. Names are UTF-8, so a byte substring test is a
// character substring test.
class cSearchIndex
{
public:
    void RebuildSearchIndex(const cFileTable &table);

    qsizetype size() const { return m_names.size(); }
    const QByteArray &name(qsizetype i) const { return m_names.at(i); }
    const QByteArray &record(qsizetype i) const { return m_records.at(i); }

    static QByteArray searchName(const QString &fileName) { return fileName.toLower().toUtf8(); }

private:
    QList<QByteArray> m_names;
    QList<QByteArray> m_records;
};
