/*
 * Builds Gnutella 0.4 messages as byte strings and moves them over plain IPv4 TCP sockets, with
 * deadlines on the reads. A peer connects, runs the handshake, and passes the bytes left over from
 * it to waitForMessage, because a first message can arrive together with the answer. Pings and
 * queries share one header builder, while a pong writes its own header since it must repeat the
 * identifier it answers. Between calls, only the caller's Framer holds a partly received message.
 */
#include "gnutellawire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace wire {

const std::string Connect = "GNUTELLA CONNECT/0.4\n\n";
const std::string Ok = "GNUTELLA OK\n\n";

namespace {

sockaddr_in addressOf(const std::string &dotted, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, dotted.c_str(), &address.sin_addr);
    return address;
}

// Waits for the fd to become readable; false on a time-out.
bool waitReadable(int fd, double deadline)
{
    // The deadline is absolute, so repeated reads share one allowance: with 0.25 s left, poll
    // waits at most 250 ms. Less than one millisecond rounds down to 0 and counts as a time-out.
    const int left = int((deadline - nowSeconds()) * 1000);
    if (left <= 0)
        return false;
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, left) > 0;
}

void putLittle(std::string &bytes, std::uint32_t value)
{
    // Lowest byte first, as the header's length field needs: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes += char(value >> (8 * i));
}

} // namespace

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int connectFrom(const std::string &local, const std::string &remote, std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Port 0 lets the system pick the local port, so only the source address is fixed.
    const sockaddr_in from = addressOf(local, 0);
    const sockaddr_in to = addressOf(remote, port);
    const int one = 1;
    // Sends small messages at once instead of holding them back to be joined with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int listenOn(const std::string &address, std::uint16_t *port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at = addressOf(address, 0);
    socklen_t length = sizeof at;
    // getsockname overwrites the port 0 in the address with the one the system chose. On failure
    // the caller's port stays untouched.
    if (bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || listen(fd, 1024) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&at), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(at.sin_port);
    return fd;
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Meant for a blocking socket: on a non-blocking one a full send buffer returns false, perhaps
// with part of the bytes already sent.
bool writeAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error here instead of a signal
        // that would end the process.
        const ssize_t written = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}

std::string message(std::uint8_t function, std::uint8_t ttl, const std::string &payload,
                    std::uint64_t serial)
{
    std::string bytes;
    bytes.reserve(HeaderLength + payload.size());
    // Eight serial bytes and the eight letters below make the 16-byte identifier, so different
    // serials never share one.
    for (int i = 0; i < 8; ++i)
        bytes += char(serial >> (8 * i));
    bytes += "routebch";
    bytes += char(function);
    bytes += char(ttl);
    bytes += char(0);
    putLittle(bytes, std::uint32_t(payload.size()));
    return bytes + payload;
}

std::string ping(std::uint64_t serial, std::uint8_t ttl)
{
    return message(Ping, ttl, std::string(), serial);
}

std::string pong(const std::string &pingIdentifier)
{
    std::string payload("\x36\x19\x7f\x00\x00\x01", 6); // port 6454, 127.0.0.1
    payload += std::string(8, '\0');                    // no files shared
    // Only the first 16 bytes are used, so a whole ping can be passed; fewer would shift every
    // later header field.
    std::string bytes = pingIdentifier.substr(0, 16);
    bytes += char(Pong);
    bytes += char(7);
    bytes += char(0);
    putLittle(bytes, std::uint32_t(payload.size()));
    return bytes + payload;
}

std::string query(std::uint64_t serial)
{
    std::string payload(2, '\0'); // minimum speed
    payload += "bench words " + std::to_string(serial);
    payload += '\0';
    return message(Query, 7, payload, serial);
}

bool handshake(int fd, int timeoutMs, std::string *rest)
{
    if (!writeAll(fd, Connect))
        return false;
    const double deadline = nowSeconds() + timeoutMs / 1000.0;
    std::string received;
    char chunk[4096];
    // Reads until 13 bytes are there, the length of the expected answer. A shorter refusal
    // therefore ends with the close or the time-out.
    while (received.size() < Ok.size()) {
        if (!waitReadable(fd, deadline))
            return false;
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        received.append(chunk, std::size_t(got));
    }
    if (received.compare(0, Ok.size(), Ok) != 0)
        return false;
    *rest = received.substr(Ok.size());
    return true;
}

bool waitForMessage(int fd, Framer &framer, std::uint8_t function, const std::string &already,
                    int timeoutMs)
{
    bool found = false;
    const auto look = [&](const char *data, std::size_t) {
        // The function byte follows the 16-byte identifier. The Framer passes on whole messages
        // only, so this index is always inside the data.
        if (std::uint8_t(data[16]) == function)
            found = true;
    };
    // Looks at the bytes already received first; if the message is among them, the socket is not
    // read at all.
    framer.feed(already.data(), already.size(), look);
    const double deadline = nowSeconds() + timeoutMs / 1000.0;
    char chunk[4096];
    while (!found) {
        if (!waitReadable(fd, deadline))
            return false;
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        framer.feed(chunk, std::size_t(got), look);
    }
    return true;
}

} // namespace wire
