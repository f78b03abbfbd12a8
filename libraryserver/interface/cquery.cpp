/*
 * Packs a query into one D-Bus structure and unpacks it in the same order; the first two are both
 * byte arrays, so types would not reveal a swap.
 */
#include "cquery.h"

#include <QDBusArgument>

QDBusArgument &operator<<(QDBusArgument &argument, const cQuery &query)
{
    argument.beginStructure();
    argument << query.gQuery << query.gGUID << query.gSockIndex;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, cQuery &query)
{
    argument.beginStructure();
    argument >> query.gQuery >> query.gGUID >> query.gSockIndex;
    argument.endStructure();
    return argument;
}
