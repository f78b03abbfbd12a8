// Routing under load, against corvnode on loopback (build in Release, with BUILD_TESTING on
// so that corvnode is built beside this program; or give its path with --node PATH).
//
// Flow runs: one peer sends unique queries, paced at fixed rates or as fast as it can, and
// another reads them at once; the same against a minimal relay of our own. For each run:
// queries forwarded per second and per CPU-second of the node and of the relay, their
// ratio, lost queries and closed links.
//
// Load run: 500 peers on 127.1.x.y each ping every second with TTL 7 and query every 5 s for
// 60 s, while a fresh peer connects every second and times its handshake; the node's
// memory at 15 s and at the end, and the peers closed.
#include "routing/gnutellawire.h"
#include "routing/minimalrelay.h"
#include "routing/processprobe.h"

#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double FlowSeconds = 3.0;
// How long the reader must hear nothing, once sending has ended, before it takes the run as
// drained.
constexpr double DrainIdleSeconds = 1.0;
constexpr int HandshakeLimitMs = 5000;
constexpr int QueriesPerUnpacedWrite = 200;

constexpr int LoadPeers = 500;
constexpr double LoadSeconds = 60.0;
constexpr double MemoryEarlySeconds = 15.0;

// The result of one run. While it lasts, the reading thread writes received, lastReceiptSeconds
// and readerClosed, and the sending thread the rest; the totals may be read only after the threads
// have joined.
struct Flow
{
    double rate = 0; // queries per second; 0 unpaced
    bool ready = false;
    long sent = 0;
    long received = 0;
    double sendingSeconds = 0;
    double lastReceiptSeconds = 0; // since the first query was sent
    double cpu = 0;
    bool readerClosed = false;
    bool generatorClosed = false;

    long lost() const { return sent - received; }
    // The time is that of the sending alone, while received also counts queries that arrive during
    // the drain after it.
    double perSecond() const { return sendingSeconds > 0 ? received / sendingSeconds : 0; }
    double perCpuSecond() const { return cpu > 0 ? received / cpu : 0; }
};

// A peer from the address that has done its handshake and been answered a ping; -1 if not.
int joinedPeer(const std::string &from, std::uint16_t port, std::uint64_t serial)
{
    const int fd = wire::connectFrom(from, "127.0.0.1", port);
    if (fd < 0)
        return -1;
    std::string rest;
    wire::Framer framer;
    if (!wire::handshake(fd, HandshakeLimitMs, &rest) ||
        !wire::writeAll(fd, wire::ping(serial, 1)) ||
        !wire::waitForMessage(fd, framer, wire::Pong, rest, HandshakeLimitMs)) {
        // The socket is closed here on failure, so a caller owns a descriptor only when it gets
        // one that is not negative.
        close(fd);
        return -1;
    }
    return fd;
}

// The calling thread sends while a second one reads, so that a slow reader on this side does not
// hold up the sending. If either peer cannot join, the flow comes back with ready false and its
// counts at zero.
Flow runFlow(pid_t target, std::uint16_t port, double rate)
{
    Flow flow;
    flow.rate = rate;
    const int reader = joinedPeer("127.0.0.3", port, 1);
    // Without a reader the generator is not tried, so the one test below covers both failures.
    const int generator = reader < 0 ? -1 : joinedPeer("127.0.0.2", port, 2);
    if (generator < 0) {
        if (reader >= 0)
            close(reader);
        return flow;
    }
    flow.ready = true;
    // recv gives up after 100 ms without data, so the reading thread can look at sending again; a
    // plain blocking recv could wait forever once the last query was in.
    timeval tick{0, 100000};
    setsockopt(reader, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);

    std::atomic<bool> sending{true};
    std::atomic<double> started{0.0};
    const double cpuBefore = cpuSeconds(target);
    std::thread reading([&] {
        wire::Framer framer;
        char chunk[65536];
        double lastData = wire::nowSeconds();
        for (;;) {
            const ssize_t got = recv(reader, chunk, sizeof chunk, 0);
            const double now = wire::nowSeconds();
            if (got == 0 ||
                (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                flow.readerClosed = true;
                break;
            }
            if (got > 0) {
                lastData = now;
                framer.feed(chunk, std::size_t(got), [&](const char *message, std::size_t) {
                    // The type byte follows the 16-byte identifier. Pings and other traffic from
                    // the node do not count as forwarded queries.
                    if (std::uint8_t(message[16]) != wire::Query)
                        return;
                    ++flow.received;
                    flow.lastReceiptSeconds = now - started.load();
                });
            } else if (!sending && now - lastData > DrainIdleSeconds) {
                // Reached on a timeout or an interrupted call. The wait is for silence, not a
                // fixed time: a backlog that keeps arriving extends the run until it has drained.
                break;
            }
        }
    });

    std::uint64_t serial = 1000;
    const double start = wire::nowSeconds();
    started = start;
    for (double now = start; now - start < FlowSeconds; now = wire::nowSeconds()) {
        // Paced sending works from the total due since the start, so a late pass catches up: at
        // 10000/s, 0.05 s in with 480 sent, 20 are due. Unpaced, each pass sends a fixed batch,
        // and the clock is checked between batches.
        const long due = rate > 0 ? long(rate * (now - start)) - flow.sent : QueriesPerUnpacedWrite;
        if (due <= 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        std::string batch;
        for (long i = 0; i < due; ++i)
            batch += wire::query(++serial);
        if (!wire::writeAll(generator, batch)) {
            flow.generatorClosed = true;
            break;
        }
        flow.sent += due;
    }
    // Taken before the drain, so that waiting for the last queries does not lower the rate per
    // second.
    flow.sendingSeconds = wire::nowSeconds() - start;
    // The reader may stop only after this is cleared. The CPU time is read after the join, so that
    // it includes forwarding the backlog, and the sockets are closed last because the reading
    // thread uses one of them until then.
    sending = false;
    reading.join();
    flow.cpu = cpuSeconds(target) - cpuBefore;
    close(generator);
    close(reader);
    return flow;
}

std::string rateText(double rate)
{
    return rate > 0 ? std::to_string(long(rate)) : std::string("unpaced");
}

void printFlow(const char *who, const Flow &flow)
{
    if (!flow.ready) {
        std::printf("  %-7s %8s  peers could not join\n", who, rateText(flow.rate).c_str());
        return;
    }
    std::printf("  %-7s %8s  sent %8ld  forwarded %8ld  lost %7ld  %9.0f/s  %9.0f/CPU-s  "
                "last query at %.2f of %.2f s  closed: reader %s, sender %s\n",
                who, rateText(flow.rate).c_str(), flow.sent, flow.received, flow.lost(),
                flow.perSecond(), flow.perCpuSecond(), flow.lastReceiptSeconds, flow.sendingSeconds,
                flow.readerClosed ? "yes" : "no", flow.generatorClosed ? "yes" : "no");
}

// Each rate gets a new node and then a new relay, so no queue or memory carries over from one rate
// to the next. The node is stopped before the relay starts, so that the two do not compete for the
// processor.
void flowRuns(const std::string &program)
{
    const double rates[] = {10000, 20000, 40000, 60000, 80000, 0};
    std::printf("Flow runs, %.0f s each (node and relay forward each query to the reader):\n",
                FlowSeconds);
    double ceiling = 0;
    Flow nodeAtCeiling;
    Flow relayAtCeiling;
    bool unpacedClean = false;
    for (const double rate : rates) {
        const NodeUnderTest node = startNode(program);
        if (node.pid < 0) {
            std::printf("  corvnode did not start (%s)\n", program.c_str());
            return;
        }
        const Flow onNode = runFlow(node.pid, node.port, rate);
        stopProcess(node.pid);
        removeNodeHome(node);
        std::uint16_t relayPort = 0;
        const pid_t relay = startRelay("127.0.0.1", &relayPort);
        const Flow onRelay = runFlow(relay, relayPort, rate);
        stopProcess(relay);
        printFlow("node", onNode);
        printFlow("relay", onRelay);
        // For example, 30000 queries per CPU-second on the node against 100000 on the relay gives
        // 0.30. The test keeps a relay run without a result from becoming the divisor.
        if (onNode.ready && onRelay.perCpuSecond() > 0)
            std::printf("  ratio   %8s  node/relay per CPU-second %.2f\n", rateText(rate).c_str(),
                        onNode.perCpuSecond() / onRelay.perCpuSecond());
        const bool clean = onNode.ready && !onNode.readerClosed && !onNode.generatorClosed;
        // The ceiling is the highest paced rate without loss, even if a lower one lost queries:
        // with losses at 40000 but none at 60000 it is 60000. Both flows are kept from the same
        // rate, so that their ratio compares equal loads.
        if (rate > 0 && clean && onNode.lost() == 0 && rate > ceiling) {
            ceiling = rate;
            nodeAtCeiling = onNode;
            relayAtCeiling = onRelay;
        }
        // The last query must come less than 0.5 s before sending ended: 2.80 of 3.00 s passes. A
        // query received during the drain makes the difference negative and passes too; with none
        // received it is the full sending time and fails.
        if (rate == 0)
            unpacedClean = clean && onNode.sendingSeconds - onNode.lastReceiptSeconds < 0.5;
    }
    if (ceiling > 0 && relayAtCeiling.perCpuSecond() > 0)
        std::printf("Lossless ceiling of the node: %.0f queries/s; there it forwards %.2f of the "
                    "relay's queries per CPU-second (goal 0.3 or more)\n",
                    ceiling, nodeAtCeiling.perCpuSecond() / relayAtCeiling.perCpuSecond());
    else
        std::printf("The node lost queries at every paced rate\n");
    std::printf("Unpaced: the reading peer %s\n",
                unpacedClean ? "stayed open and got queries until the end"
                             : "was closed or stopped getting queries (goal: neither)");
}

// One connection of the load run. out holds bytes the socket has not yet taken, and watchingOut
// mirrors whether epoll is watching for room to write. epoll keeps a pointer to this object, so it
// must not move while registered.
struct LoadPeer
{
    int fd = -1;
    std::string out;
    bool watchingOut = false;
    bool closed = false;
    double nextPing = 0;
    double nextQuery = 0;
    std::uint64_t sentCount = 0;
};

std::string loadAddress(int octet2, int index)
{
    return "127." + std::to_string(octet2) + "." + std::to_string(index / 250) + "." +
           std::to_string(index % 250 + 1);
}

// Sends what the socket takes and leaves the rest in out for the next call. An error ends the loop
// just as a full socket does; a closed link is noticed by the recv in loadRun.
void flushPeer(int epoll, LoadPeer &peer)
{
    while (!peer.out.empty()) {
        const ssize_t written = send(peer.fd, peer.out.data(), peer.out.size(), MSG_NOSIGNAL);
        if (written <= 0)
            break;
        peer.out.erase(0, std::size_t(written));
    }
    const bool wantOut = !peer.out.empty();
    // Writability is watched only while bytes are left over. A socket with room is always ready,
    // so watching it with nothing to send would make every epoll_wait return at once.
    if (wantOut == peer.watchingOut)
        return;
    peer.watchingOut = wantOut;
    epoll_event event{};
    event.events = EPOLLIN | (wantOut ? std::uint32_t(EPOLLOUT) : 0u);
    // EPOLL_CTL_MOD replaces the whole registration, so the pointer has to be given again.
    event.data.ptr = &peer;
    epoll_ctl(epoll, EPOLL_CTL_MOD, peer.fd, &event);
}

// A fresh peer every second: the milliseconds to its handshake's answer, -1 for none in 5 s.
std::vector<double> probeHandshakes(std::uint16_t port, const std::atomic<bool> &running)
{
    std::vector<double> answers;
    const double start = wire::nowSeconds();
    for (int k = 0; running; ++k) {
        // Due times are counted from the start, so a slow handshake does not shift the later ones:
        // after one of 3 s, the overdue probes follow back to back.
        const double due = start + 1.0 + k;
        // Sleeps in short steps, so that the end of the run is noticed within about 10 ms.
        while (running && wire::nowSeconds() < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!running)
            break;
        const double began = wire::nowSeconds();
        const int fd = wire::connectFrom(loadAddress(2, k), "127.0.0.1", port);
        std::string rest;
        const bool answered = fd >= 0 && wire::handshake(fd, HandshakeLimitMs, &rest);
        // The time includes connecting as well as the handshake; a failure of either is recorded
        // as -1.
        answers.push_back(answered ? (wire::nowSeconds() - began) * 1000 : -1);
        if (fd >= 0)
            close(fd);
    }
    return answers;
}

void loadRun(const std::string &program)
{
    std::printf("Load run: %d peers, pings every second with TTL 7, a query every 5 s each, "
                "%.0f s, a fresh handshake every second:\n",
                LoadPeers, LoadSeconds);
    const NodeUnderTest node = startNode(program);
    if (node.pid < 0) {
        std::printf("  corvnode did not start (%s)\n", program.c_str());
        return;
    }
    // Sized once and never resized, because epoll holds pointers to the elements.
    std::vector<LoadPeer> peers(LoadPeers);
    int joined = 0;
    for (int i = 0; i < LoadPeers; ++i) {
        // Joins are made one after another on blocking sockets. The peer's number plus one goes
        // above bit 40, which leaves the lower 40 bits for its own counter, so two peers never
        // share a serial.
        peers[i].fd = joinedPeer(loadAddress(1, i), node.port, (std::uint64_t(i) + 1) << 40);
        if (peers[i].fd >= 0)
            ++joined;
    }
    std::printf("  %d of %d peers joined\n", joined, LoadPeers);

    const int epoll = epoll_create1(0);
    const double start = wire::nowSeconds();
    for (int i = 0; i < LoadPeers; ++i) {
        LoadPeer &peer = peers[i];
        if (peer.fd < 0)
            continue;
        // The read loop below goes on until recv has nothing more; on a blocking socket it would
        // hang there.
        wire::setNonBlocking(peer.fd);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = &peer;
        epoll_ctl(epoll, EPOLL_CTL_ADD, peer.fd, &event);
        // First messages are staggered so that the peers do not send in step: peer 250 pings 0.25
        // s and queries 2.5 s after the start. With 500 peers that makes about 100 queries a
        // second, evenly spread.
        peer.nextPing = start + (i % 1000) / 1000.0;
        peer.nextQuery = start + (i % 500) / 100.0;
    }

    std::atomic<bool> running{true};
    std::vector<double> handshakes;
    // The thread fills handshakes when it ends, so the vector may be read only after the join.
    std::thread prober([&] { handshakes = probeHandshakes(node.port, running); });

    const double cpuBefore = cpuSeconds(node.pid);
    long memoryEarly = 0;
    long bytesRead = 0;
    std::vector<char> chunk(65536);
    epoll_event events[512];
    for (double now = start; now - start < LoadSeconds; now = wire::nowSeconds()) {
        // Zero means not sampled yet, so this is taken once, on the first pass at 15 s or later.
        if (memoryEarly == 0 && now - start >= MemoryEarlySeconds)
            memoryEarly = residentKb(node.pid);
        // The 5 ms limit brings the loop round to the ping and query timers even when no socket
        // has anything to report.
        const int count = epoll_wait(epoll, events, 512, 5);
        for (int e = 0; e < count; ++e) {
            auto &peer = *static_cast<LoadPeer *>(events[e].data.ptr);
            if (events[e].events & EPOLLOUT)
                flushPeer(epoll, peer);
            if (!(events[e].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
                continue;
            // Everything the node sends is read and dropped, only counted, so that its links to
            // these peers do not fill up for want of reading.
            for (;;) {
                const ssize_t got = recv(peer.fd, chunk.data(), chunk.size(), 0);
                if (got > 0) {
                    bytesRead += got;
                    continue;
                }
                // errno is looked at only when recv failed. A closed socket leaves epoll, or its
                // hang-up would be reported on every wait, but stays open so that it is counted
                // and closed at the end.
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    peer.closed = true;
                    epoll_ctl(epoll, EPOLL_CTL_DEL, peer.fd, nullptr);
                }
                break;
            }
        }
        now = wire::nowSeconds();
        for (int i = 0; i < LoadPeers; ++i) {
            LoadPeer &peer = peers[i];
            if (peer.fd < 0 || peer.closed)
                continue;
            // The counter rises on every pass, even with nothing due, so no two passes of a peer
            // share a serial. It starts at 1, as joining used the value with a zero counter.
            const std::uint64_t serial = (std::uint64_t(i) + 1) << 40 | ++peer.sentCount;
            bool queued = false;
            if (now >= peer.nextPing) {
                peer.out += wire::ping(serial, 7);
                // Stepping from the due time, not from now, keeps the average at one a second; a
                // peer that fell behind sends one on each pass until it has caught up.
                peer.nextPing += 1.0;
                queued = true;
            }
            if (now >= peer.nextQuery) {
                peer.out += wire::query(serial);
                peer.nextQuery += 5.0;
                queued = true;
            }
            if (queued)
                flushPeer(epoll, peer);
        }
    }
    // Memory and CPU time are read while the node still runs and the peers are still connected.
    const long memoryEnd = residentKb(node.pid);
    const double cpu = cpuSeconds(node.pid) - cpuBefore;
    // The prober is joined before the node stops, so that a handshake under way, which may take up
    // to 5 s more, does not fail because of the shutdown.
    running = false;
    prober.join();
    stopProcess(node.pid);
    removeNodeHome(node);

    int closed = 0;
    for (LoadPeer &peer : peers) {
        // A peer that never joined has no descriptor and is not counted as closed by the node.
        closed += peer.fd >= 0 && peer.closed;
        if (peer.fd >= 0)
            close(peer.fd);
    }
    close(epoll);

    // Failures are kept apart, because their -1 would otherwise sort as the fastest answers and
    // pull the percentiles down.
    std::vector<double> answered;
    int unanswered = 0;
    for (const double ms : handshakes) {
        if (ms < 0)
            ++unanswered;
        else
            answered.push_back(ms);
    }
    std::sort(answered.begin(), answered.end());
    // Takes the rank rounded down: with 60 answers, p = 0.95 gives 0.95 * 59 = 56.05, so index 56.
    // The captured vector must already be sorted.
    const auto percentile = [&](double p) {
        return answered.empty() ? 0.0 : answered[std::size_t(p * double(answered.size() - 1))];
    };
    const auto within = [&](double limit) {
        return std::count_if(answered.begin(), answered.end(),
                             [&](double ms) { return ms <= limit; });
    };
    std::printf("  node CPU %.0f %% of a core; %.1f MB read by the peers\n",
                cpu / LoadSeconds * 100.0, bytesRead / 1e6);
    // The percentage is of all the probes, unanswered ones included: 57 of 60 within 1 s is 95 %.
    std::printf(
        "  fresh handshakes: %zu, answered within 1 s %ld (%.0f %%, goal 95 %%), within 5 s "
        "%ld, unanswered %d (goal 0); median %.0f ms, 95th percentile %.0f ms, "
        "slowest %.0f ms\n",
        handshakes.size(), long(within(1000)),
        handshakes.empty() ? 0.0 : 100.0 * within(1000) / handshakes.size(), long(within(5000)),
        unanswered, percentile(0.5), percentile(0.95), answered.empty() ? 0.0 : answered.back());
    // The growth is relative to the early sample: from 20480 to 22016 KB is +7.5 %. Without an
    // early sample it prints 0.
    std::printf(
        "  node memory: %.1f MB at %.0f s, %.1f MB at %.0f s (%+.1f %%, goal at most +10 %%)\n",
        memoryEarly / 1024.0, MemoryEarlySeconds, memoryEnd / 1024.0, LoadSeconds,
        memoryEarly > 0 ? 100.0 * (memoryEnd - memoryEarly) / memoryEarly : 0.0);
    std::printf("  peers closed by the node: %d (goal 0)\n", closed);
}

// Swaps the program's own file name for corvnode: build/bench_routing gives build/corvnode, and a
// name without a slash gives ./corvnode.
std::string nodeBeside(const char *self)
{
    const std::string path(self);
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/corvnode";
}

} // namespace

int main(int argc, char *argv[])
{
    std::string program = nodeBeside(argv[0]);
    bool flows = true;
    bool load = true;
    // A --node with no path after it is ignored, as are unknown arguments. Giving both
    // --flows-only and --load-only runs neither part.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--node" && i + 1 < argc)
            program = argv[++i];
        else if (argument == "--flows-only")
            load = false;
        else if (argument == "--load-only")
            flows = false;
    }
    if (access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr,
                     "bench_routing: no corvnode at %s (build with BUILD_TESTING on, or "
                     "give --node PATH)\n",
                     program.c_str());
        return 2;
    }
    // Room for every peer's socket.
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no privilege. Child processes inherit it,
    // so this comes before the runs start any.
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    if (flows)
        flowRuns(program);
    if (load)
        loadRun(program);
    return 0;
}
