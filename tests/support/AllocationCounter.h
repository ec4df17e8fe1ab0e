#pragma once

#include <cstddef>

namespace ravo::test
{
// Counts heap allocations and frees made by the calling thread while counting is on.
// operator new/delete are always counted; malloc, calloc, realloc and free too, except
// under a sanitizer, whose runtime owns those symbols.
class AllocationCounter final
{
public:
    AllocationCounter();
    ~AllocationCounter();

    // Starts (or restarts) counting on this thread.
    void start();
    // Stops counting; the figures stay readable.
    void stop();

    std::size_t allocations() const noexcept { return allocs; }
    std::size_t frees() const noexcept { return deallocs; }
    // True when no allocation and no free happened between start and stop.
    bool clean() const noexcept { return allocs == 0 && deallocs == 0; }

    // Whether malloc-family calls are counted in this build (false under sanitizers).
    static bool countsMalloc() noexcept;

private:
    std::size_t allocs = 0, deallocs = 0;
};
} // namespace ravo::test
