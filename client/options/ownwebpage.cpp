/*
 * Builds the browser address from the pool's bind address and port, with MyIPText() standing in
 * for a null bind address.
 */
#include "ownwebpage.h"

#include "frmsockets.h"
#include "modmain.h"

#include <QHostAddress>

namespace OwnWebPage {

QUrl address(const frmSockets &pool)
{
    const QHostAddress bound = pool.bindAddress();
    QUrl page;
    page.setScheme(QStringLiteral("http"));
    page.setHost(bound.isNull() ? modMain::MyIPText() : bound.toString());
    page.setPort(pool.listenPort());
    return page;
}

} // namespace OwnWebPage
