#include "support/LeapingThreadClock.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cassert>

namespace
{
using ClockRead = int (*)(clockid_t, timespec*);

std::atomic<pid_t> leapingThread{0};
std::atomic<long long> leapSeconds{0};
std::atomic<int> leapingReads{0};

// Looked up before main, so that no thread (an audio thread in a test that counts its
// allocations) pays for the look-up on its first read of the clock.
ClockRead systemClockRead()
{
    static const auto next = reinterpret_cast<ClockRead>(dlsym(RTLD_NEXT, "clock_gettime"));
    return next;
}
[[maybe_unused]] const ClockRead lookedUpAtStart = systemClockRead();

// The calling thread's kernel id, asked of the kernel once per thread and only while a
// clock leaps.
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
    const auto leaping = leapingThread.load(std::memory_order_acquire);
    if (result == 0 && leaping != 0 && clock == CLOCK_MONOTONIC && ownThreadId() == leaping)
    {
        const auto leaps = leapingReads.fetch_add(1) + 1;
        time->tv_sec += static_cast<time_t>(leaps * leapSeconds.load(std::memory_order_relaxed));
    }
    return result;
}

namespace ravo::test
{
LeapingThreadClock::LeapingThreadClock(std::chrono::seconds leap)
{
    assert(leapingThread.load() == 0);
    leapSeconds.store(static_cast<long long>(leap.count()), std::memory_order_relaxed);
    leapingReads.store(0);
    leapingThread.store(ownThreadId(), std::memory_order_release);
}

LeapingThreadClock::~LeapingThreadClock()
{
    leapingThread.store(0, std::memory_order_release);
}

int LeapingThreadClock::reads()
{
    return leapingReads.load();
}
} // namespace ravo::test
