/*
 * Reserves a port by making one connection to it and closing the accepted side first, which leaves
 * that port in TIME_WAIT after all the sockets are closed.
 */
#include "reservedport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Closes its descriptor when it goes.
struct Descriptor
{
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    // Closes early; the -1 keeps the destructor from closing the same number again.
    void close()
    {
        ::close(fd);
        fd = -1;
    }
    int fd;
};

} // namespace

quint16 reserveLoopbackPort(const QHostAddress &address)
{
    // The port stays 0, so bind() lets the system choose one. getsockname() then writes the choice
    // back here for the client to connect to.
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address.toIPv4Address());
    Descriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    socklen_t length = sizeof where;
    if (listener.fd < 0 || setsockopt(listener.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(listener.fd, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0 ||
        listen(listener.fd, 1) != 0 ||
        getsockname(listener.fd, reinterpret_cast<sockaddr *>(&where), &length) != 0)
        return 0;
    Descriptor client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (client.fd < 0 ||
        ::connect(client.fd, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0)
        return 0;
    // Needed as a descriptor of its own, so that this end can be closed before the client's.
    Descriptor accepted(accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (accepted.fd < 0)
        return 0;
    // The side that closes first keeps TIME_WAIT: the one on the reserved port.
    accepted.close();
    return ntohs(where.sin_port);
}
