/*
 * Registers the record types and a list of rows with QtDBus.
 */
#include "corvdbtypes.h"

#include <QDBusMetaType>

void CorvDB::registerTypes()
{
    qDBusRegisterMetaType<cFile>();
    qDBusRegisterMetaType<cQuery>();
    qDBusRegisterMetaType<cFileRow>();
    qDBusRegisterMetaType<QList<cFileRow>>();
}
