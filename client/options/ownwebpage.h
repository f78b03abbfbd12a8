#pragma once

#include <QUrl>

class frmSockets;

// The address of the client's own web interface, as a browser on this machine reaches it.
namespace OwnWebPage {

// "http://" + the listener's address + ":" + its port; a listener on every address of the
// machine is reached at the own address.
QUrl address(const frmSockets &pool);

} // namespace OwnWebPage
