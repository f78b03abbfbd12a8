#pragma once

// The yardstick of the routing benchmark: the least a Gnutella 0.4 node must do to forward
// queries (handshake, framing, a check of the identifier against the recent ones, TTL and
// hops, a copy to every other connection), in plain sockets and one epoll loop.

#include <cstdint>
#include <string>
#include <sys/types.h>

// Forks a process that listens on the address and relays until it is killed; its pid, and
// the port in *port. -1 on failure.
pid_t startRelay(const std::string &address, std::uint16_t *port);
