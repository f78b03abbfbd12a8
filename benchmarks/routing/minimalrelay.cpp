/*
 * Forks a child process that passes Gnutella queries between its connections in a single thread.
 * An epoll event leads to an accept, a flush or a read; a read feeds the received bytes to the
 * connection's framer, which hands messages to handle, and handle queues answers and copies
 * through send. The queued bytes go out in one flush per touched connection at the end of that
 * read, so m_dirty is empty again before the next event is served.
 */
#include "minimalrelay.h"

#include "gnutellawire.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// As many recent identifiers as the node keeps.
constexpr std::size_t RecentIdentifiers = 1001;
// Above this many unsent bytes a connection is skipped for a query.
constexpr std::size_t BacklogSkip = 10000;

// The state of one socket: out holds bytes the kernel has not taken yet, dirty is true while
// m_dirty lists the connection, and watchingOut mirrors whether epoll is asked for EPOLLOUT.
struct Connection
{
    int fd = -1;
    bool negotiated = false;
    std::string handshake;
    wire::Framer framer;
    std::string out;
    bool watchingOut = false;
    bool dirty = false;
};

class Relay
{
public:
    explicit Relay(int listener) : m_listener(listener), m_epoll(epoll_create1(0))
    {
        // accept() loops until accept4 fails; on a blocking listener that last call would hang the
        // whole loop.
        wire::setNonBlocking(listener);
        add(listener, EPOLLIN);
    }

    [[noreturn]] void run()
    {
        epoll_event events[256];
        for (;;) {
            const int count = epoll_wait(m_epoll, events, 256, -1);
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                if (fd == m_listener) {
                    accept();
                    continue;
                }
                const auto found = m_connections.find(fd);
                if (found == m_connections.end())
                    continue;
                if (events[i].events & EPOLLOUT)
                    flush(*found->second);
                if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                    read(fd);
            }
        }
    }

private:
    void add(int fd, std::uint32_t events)
    {
        epoll_event event{};
        event.events = events;
        event.data.fd = fd;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    }

    void accept()
    {
        for (;;) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            m_connections[fd] = std::move(connection);
            add(fd, EPOLLIN);
        }
    }

    void drop(int fd)
    {
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        m_connections.erase(fd);
    }

    void read(int fd)
    {
        char chunk[65536];
        // One recv per event is enough: epoll is level-triggered here, so bytes beyond these 64
        // KiB raise EPOLLIN again.
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            drop(fd);
            return;
        }
        if (got < 0)
            return;
        Connection &from = *m_connections[fd];
        std::string bytes(chunk, std::size_t(got));
        if (!from.negotiated) {
            from.handshake += bytes;
            if (from.handshake.size() < wire::Connect.size())
                return;
            if (from.handshake.compare(0, wire::Connect.size(), wire::Connect) != 0) {
                drop(fd);
                return;
            }
            from.negotiated = true;
            send(from, wire::Ok);
            // Whatever followed the greeting in the same read is already message data and goes on
            // to the framer.
            bytes = from.handshake.substr(wire::Connect.size());
        }
        const bool good = from.framer.feed(
            bytes.data(), bytes.size(), [&](const char *m, std::size_t n) { handle(from, m, n); });
        // One write per connection for all a read brought.
        for (Connection *to : m_dirty)
            flush(*to);
        // Cleared before the drop below, which would otherwise leave a freed pointer in the list.
        m_dirty.clear();
        if (!good)
            drop(fd);
    }

    void handle(Connection &from, const char *message, std::size_t size)
    {
        const std::uint8_t function = std::uint8_t(message[16]);
        if (function == wire::Ping) {
            send(from, wire::pong(std::string(message, 16)));
            return;
        }
        if (function != wire::Query)
            return;
        const std::string identifier(message, 16);
        // Entered before the TTL check, so a query that is not forwarded still counts as seen. A
        // duplicate does not renew its entry: the 1002nd new identifier pushes out the oldest one.
        if (!m_seen.insert(identifier).second)
            return;
        m_order.push_back(identifier);
        if (m_order.size() > RecentIdentifiers) {
            m_seen.erase(m_order.front());
            m_order.pop_front();
        }
        const std::uint8_t ttl = std::uint8_t(message[17]);
        const std::uint8_t hops = std::uint8_t(message[18]);
        // A query with TTL 7 and hops 0 leaves as 6 and 1; one with TTL 1 or hops 6 ends here.
        if (ttl <= 1 || hops >= 6)
            return;
        std::string forwarded(message, size);
        forwarded[17] = char(ttl - 1);
        forwarded[18] = char(hops + 1);
        // The backlog is checked before the append, so out may pass 10000 bytes by one message.
        for (auto &[fd, to] : m_connections)
            if (to.get() != &from && to->negotiated && to->out.size() <= BacklogSkip)
                send(*to, forwarded);
    }

    void send(Connection &to, const std::string &bytes)
    {
        to.out += bytes;
        if (!to.dirty) {
            to.dirty = true;
            m_dirty.push_back(&to);
        }
    }

    void flush(Connection &to)
    {
        to.dirty = false;
        while (!to.out.empty()) {
            const ssize_t written = ::send(to.fd, to.out.data(), to.out.size(), MSG_NOSIGNAL);
            // A full socket buffer and a broken connection both end the loop with the rest kept in
            // out; read() is what drops a dead peer.
            if (written <= 0)
                break;
            to.out.erase(0, std::size_t(written));
        }
        const bool wantOut = !to.out.empty();
        if (wantOut == to.watchingOut)
            return;
        // EPOLLOUT is asked for only while bytes wait, since an idle writable socket would wake
        // the loop without pause.
        to.watchingOut = wantOut;
        epoll_event event{};
        event.events = EPOLLIN | (wantOut ? std::uint32_t(EPOLLOUT) : 0u);
        event.data.fd = to.fd;
        epoll_ctl(m_epoll, EPOLL_CTL_MOD, to.fd, &event);
    }

    int m_listener;
    int m_epoll;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    std::unordered_set<std::string> m_seen;
    std::deque<std::string> m_order;
    std::vector<Connection *> m_dirty;
};

} // namespace

pid_t startRelay(const std::string &address, std::uint16_t *port)
{
    const int listener = wire::listenOn(address, port);
    if (listener < 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // run() never returns, so the child cannot fall through into the caller's code.
        Relay relay(listener);
        relay.run();
    }
    close(listener);
    return pid;
}
