/*
 * Runs the program under test as a child process in a temporary folder and reads CPU time and
 * memory from /proc. startNode writes the settings, forks, and polls the child's log until it
 * reports listening. stopProcess belongs before removeNodeHome, because a running node still uses
 * the folder.
 */
#include "processprobe.h"

#include "gnutellawire.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr double StartLimitSeconds = 30.0;

// The node's settings: a LAN, 127.0.0.1 as its own address, room for every benchmark peer,
// no outgoing connections and no name look-ups.
void writeSettings(const std::string &home)
{
    std::ofstream ini(home + "/corvalen.ini");
    ini << "[General GUI]\nGetHostnames=False\n"
           "[Network]\nLANEnvironment=True\nForceIP=True\nForcedIP=127.0.0.1\n"
           "[Hosts]\nAutoConnect=False\nAllowIncoming=True\nMaximumHosts=5000\n";
}

// Reads the log from the top on each poll; a log that does not exist yet counts as not listening.
bool logShowsListening(const std::string &home)
{
    std::ifstream log(home + "/node.log");
    std::string line;
    while (std::getline(log, line))
        if (line.rfind("listening ", 0) == 0)
            return true;
    return false;
}

} // namespace

NodeUnderTest startNode(const std::string &program)
{
    NodeUnderTest node;
    char folder[] = "/tmp/bench_routing_XXXXXX";
    if (!mkdtemp(folder))
        return node;
    node.home = folder;
    writeSettings(node.home);
    // Opened only to obtain a port, then closed so that the node can listen on it.
    const int probe = wire::listenOn("127.0.0.1", &node.port);
    close(probe);

    const std::string port = std::to_string(node.port);
    const std::string log = node.home + "/node.log";
    node.pid = fork();
    if (node.pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, STDIN_FILENO);
        execl(program.c_str(), program.c_str(), "--home", node.home.c_str(), "--bind", "127.0.0.1",
              "--port", port.c_str(), static_cast<char *>(nullptr));
        // Reached only when execl fails; _exit skips the exit handlers inherited from the
        // benchmark.
        _exit(127);
    }
    const double deadline = wire::nowSeconds() + StartLimitSeconds;
    while (wire::nowSeconds() < deadline) {
        if (logShowsListening(node.home))
            return node;
        if (waitpid(node.pid, nullptr, WNOHANG) == node.pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Timeout and early exit both end here. home stays set, so the caller can still remove the
    // folder.
    stopProcess(node.pid);
    node.pid = -1;
    return node;
}

void stopProcess(pid_t pid)
{
    // To kill(), 0 means the caller's own process group and -1, the pid of a failed start, every
    // process it may signal.
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void removeNodeHome(const NodeUnderTest &node)
{
    if (!node.home.empty())
        std::filesystem::remove_all(node.home);
}

double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which ends with the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // The first field after the ')' is number 3; 14 and 15 are user and system ticks. At 100 ticks
    // a second, 150 and 50 give 2.0 seconds.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // stol skips the blanks and stops at the unit, so "VmRSS:   5120 kB" gives 5120. Without such
    // a line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}
