#pragma once

// Moves the monotonic clock forward for one thread of this program, so that a test can take
// that thread past a time limit at once instead of waiting for the limit to pass (a wait
// that a starved machine can stretch until a limited wait looks like one without limit).
// The program defines the C library's clock_gettime itself; every other thread, and every
// other clock, reads the system's time unchanged.
#include <sys/types.h>

#include <chrono>

namespace ravo::test
{
class ThreadClockJump final
{
public:
    // From now on the thread with kernel id `thread` reads CLOCK_MONOTONIC `ahead` of the
    // system's time, until this object goes. One jump at a time.
    ThreadClockJump(pid_t thread, std::chrono::seconds ahead);
    ~ThreadClockJump();

    ThreadClockJump(const ThreadClockJump&) = delete;
    ThreadClockJump& operator=(const ThreadClockJump&) = delete;
};
} // namespace ravo::test
