#pragma once

#include <QHostAddress>

// A port of `address` that nothing listens on and that the system hands to no one asking for
// any free port, for about a minute: a server told to listen on it (with SO_REUSEADDR, as
// servers and QTcpServer do) gets it, and a test that wants a closed port keeps one. A
// connection on it is left in TIME_WAIT to hold it. 0 when no port could be had.
quint16 reserveLoopbackPort(const QHostAddress &address = QHostAddress::LocalHost);
