#pragma once

// The system call another thread of this process is blocked in, from the kernel's record
// of it, so that a test can wait until a thread really waits instead of sleeping a while
// and hoping that it does by then.
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace ravo::test
{
// The calling thread's id, as the kernel and /proc name it.
inline pid_t currentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

struct BlockedCall
{
    long number = -1; // a SYS_ number; -1 while the thread runs or is not in a call
    std::vector<unsigned long long> arguments;
};

// Read from /proc/self/task/<id>/syscall: "<number> <six arguments in hex> <sp> <pc>", or
// "running".
inline BlockedCall blockedCallOf(pid_t thread)
{
    std::ifstream record("/proc/self/task/" + std::to_string(thread) + "/syscall");
    BlockedCall call;
    std::string word;
    if (!(record >> word) || !std::isdigit(static_cast<unsigned char>(word.front())))
        return call;
    call.number = std::stol(word);
    while (call.arguments.size() < 6 && record >> word)
        call.arguments.push_back(std::stoull(word, nullptr, 16));
    return call;
}

// How many times the thread has given up the processor to wait (a sleep, a lock, a read),
// from /proc/self/task/<id>/status; -1 once the thread has gone. Two more than before a
// moment mean that the thread ran, between them, wholly after that moment.
inline long voluntarySwitchesOf(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string key;
    long count = -1;
    while (status >> key)
    {
        if (key == "voluntary_ctxt_switches:")
            return (status >> count) ? count : -1;
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return -1;
}
} // namespace ravo::test
