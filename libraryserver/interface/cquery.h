#pragma once

#include <QByteArray>
#include <QMetaType>

class QDBusArgument;

// One query waiting to be matched, as the client handed it over.
struct cQuery
{
    QByteArray gQuery;     // the search text as received from the network
    QByteArray gGUID;      // the query message's identifier
    qint16 gSockIndex = 0; // the client's socket the query arrived on
};

Q_DECLARE_METATYPE(cQuery)

QDBusArgument &operator<<(QDBusArgument &argument, const cQuery &query);
const QDBusArgument &operator>>(const QDBusArgument &argument, cQuery &query);
