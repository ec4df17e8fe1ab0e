#include "support/ThreadClockJump.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cassert>

namespace
{
using ClockRead = int (*)(clockid_t, timespec*);

std::atomic<pid_t> jumpedThread{0};
std::atomic<long long> jumpSeconds{0};

// Looked up before main, so that no thread (an audio thread in a test that counts its
// allocations) pays for the look-up on its first read of the clock.
ClockRead systemClockRead()
{
    static const auto next = reinterpret_cast<ClockRead>(dlsym(RTLD_NEXT, "clock_gettime"));
    return next;
}
[[maybe_unused]] const ClockRead lookedUpAtStart = systemClockRead();

// The calling thread's kernel id, asked of the kernel once per thread and only while a
// jump is set.
pid_t ownThreadId()
{
    thread_local pid_t id = 0;
    if (id == 0)
        id = static_cast<pid_t>(::syscall(SYS_gettid));
    return id;
}
} // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time) noexcept
{
    const int result = systemClockRead()(clock, time);
    const auto jumped = jumpedThread.load(std::memory_order_acquire);
    if (result == 0 && jumped != 0 && clock == CLOCK_MONOTONIC && ownThreadId() == jumped)
        time->tv_sec += static_cast<time_t>(jumpSeconds.load(std::memory_order_relaxed));
    return result;
}

namespace ravo::test
{
ThreadClockJump::ThreadClockJump(pid_t thread, std::chrono::seconds ahead)
{
    assert(jumpedThread.load() == 0);
    jumpSeconds.store(static_cast<long long>(ahead.count()), std::memory_order_relaxed);
    jumpedThread.store(thread, std::memory_order_release);
}

ThreadClockJump::~ThreadClockJump()
{
    jumpedThread.store(0, std::memory_order_release);
}
} // namespace ravo::test
