/*
 * Packs a table row into one D-Bus structure and unpacks it in the same order; six fields are
 * texts, so two swapped in one operator would still match by type.
 */
#include "cfilerow.h"

#include <QDBusArgument>

QDBusArgument &operator<<(QDBusArgument &argument, const cFileRow &row)
{
    argument.beginStructure();
    argument << row.name << row.directory << row.size << row.description << row.hitRecord
             << row.available << row.extension;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, cFileRow &row)
{
    argument.beginStructure();
    argument >> row.name >> row.directory >> row.size >> row.description >> row.hitRecord >>
        row.available >> row.extension;
    argument.endStructure();
    return argument;
}
