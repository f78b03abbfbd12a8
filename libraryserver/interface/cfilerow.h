#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

class QDBusArgument;

// One row of the shared-file table, kept as the table keeps it: texts, and the hit
// record as bytes. A row that is allocated but holds no file has every field empty.
struct cFileRow
{
    QString name;        // file name without directory
    QString directory;   // directory, ending in "/"
    QString size;        // size in bytes, decimal text
    QString description; // MP3 description, or empty
    QByteArray hitRecord;
    QString available; // "t" shared, "f" not
    QString extension; // lower case
};

// Texts and bytes only: a table that grows moves its rows instead of copying them.
Q_DECLARE_TYPEINFO(cFileRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(cFileRow)

QDBusArgument &operator<<(QDBusArgument &argument, const cFileRow &row);
const QDBusArgument &operator>>(const QDBusArgument &argument, cFileRow &row);
