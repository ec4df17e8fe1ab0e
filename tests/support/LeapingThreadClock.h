#pragma once

// Makes the monotonic clock leap ahead on one thread of this program, so that a test can
// take that thread past any time limit at once instead of waiting for the limit to pass (a
// wait that a starved machine can stretch until a limited wait looks like one without
// limit). The program defines the C library's clock_gettime itself; every other thread,
// and every other clock, reads the system's time unchanged.
#include <chrono>

namespace ravo::test
{
class LeapingThreadClock final
{
public:
    // Made on the thread whose clock leaps: from now on, until this object goes, each of
    // its reads of CLOCK_MONOTONIC lies `leap` further ahead of the system's time than the
    // read before it. One at a time.
    explicit LeapingThreadClock(std::chrono::seconds leap);
    ~LeapingThreadClock();

    LeapingThreadClock(const LeapingThreadClock&) = delete;
    LeapingThreadClock& operator=(const LeapingThreadClock&) = delete;

    // Any thread: how often the leaping thread has read the clock so far.
    static int reads();
};
} // namespace ravo::test
