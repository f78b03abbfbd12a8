#pragma once

// The process under measurement: corvnode started in a data folder of its own, and what
// /proc tells about a process.

#include <cstdint>
#include <string>
#include <sys/types.h>

struct NodeUnderTest
{
    pid_t pid = -1;
    std::uint16_t port = 0;
    std::string home;
};

// Starts corvnode listening on 127.0.0.1 with a fresh data folder; pid -1 on failure.
NodeUnderTest startNode(const std::string &program);
// Ends a process the benchmark started and removes the node's folder.
void stopProcess(pid_t pid);
void removeNodeHome(const NodeUnderTest &node);

// User and system CPU seconds the process has used.
double cpuSeconds(pid_t pid);
// Its resident memory in kB.
long residentKb(pid_t pid);
