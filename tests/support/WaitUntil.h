#pragma once

// Waits for a condition that another thread makes true, looking every millisecond. The
// limit only ends a test that hangs: a starved machine may take long, never that long.
#include <chrono>
#include <thread>

namespace ravo::test
{
// One limit for every wait in the tests: ctest's own limit on a whole test (scripts/test.sh)
// is longer, so that a hung wait reports its cause. Starved (scripts/starved.sh), a test
// gets about a thousandth of a core: the accelerated editor's first frame, which Mesa's
// software renderer paints, then takes up to twenty-five minutes of the clock, and the
// limit leaves it room to take nearly twice that.
constexpr std::chrono::minutes hungTestLimit{45};
// The same in the framework's milliseconds, for its waits on threads, events and processes.
constexpr int hungTestLimitMs = static_cast<int>(std::chrono::milliseconds(hungTestLimit).count());

// Whether the condition held within the limit; returns as soon as it holds.
template <typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds limit = hungTestLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace ravo::test
