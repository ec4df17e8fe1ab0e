/*
 * Replaces the C library's getaddrinfo for the whole program. A lookup of HeldNameLookup::name
 * registers in a shared gate, blocks while the gate is armed, and then fails with EAI_NONAME.
 * Every other lookup is passed to the next getaddrinfo, found with dlsym(RTLD_NEXT). The
 * constructor arms the gate, and release disarms it and wakes the held lookups. The destructor
 * releases and then waits for the holding count to reach zero.
 */
#include "support/HeldNameLookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace
{
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false;
    int holding = 0;
};

Gate& gate()
{
    static Gate instance;
    return instance;
}

using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
} // namespace

extern "C" int getaddrinfo(const char* __restrict node, const char* __restrict service,
                           const addrinfo* __restrict hints, addrinfo** __restrict result)
{
    if (node != nullptr && std::strcmp(node, ravo::test::HeldNameLookup::name) == 0)
    {
        auto& g = gate();
        std::unique_lock<std::mutex> guard(g.lock);
        ++g.holding;
        g.changed.notify_all();
        // When no HeldNameLookup has armed the gate, this returns at once, so the lookup fails
        // without blocking.
        g.changed.wait(guard, [&g] { return !g.armed; });
        --g.holding;
        g.changed.notify_all();
        return EAI_NONAME;
    }
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, result);
}

namespace ravo::test
{
HeldNameLookup::HeldNameLookup()
{
    const std::lock_guard<std::mutex> guard(gate().lock);
    gate().armed = true;
}

HeldNameLookup::~HeldNameLookup()
{
    release();
    auto& g = gate();
    std::unique_lock<std::mutex> guard(g.lock);
    // Returning only at zero keeps any held lookup from still using the gate after the test's
    // object is gone.
    g.changed.wait(guard, [&g] { return g.holding == 0; });
}

bool HeldNameLookup::waitUntilHeld(std::chrono::seconds limit)
{
    auto& g = gate();
    std::unique_lock<std::mutex> guard(g.lock);
    return g.changed.wait_for(guard, limit, [&g] { return g.holding > 0; });
}

bool HeldNameLookup::isHolding()
{
    const std::lock_guard<std::mutex> guard(gate().lock);
    return gate().holding > 0;
}

void HeldNameLookup::release()
{
    {
        const std::lock_guard<std::mutex> guard(gate().lock);
        gate().armed = false;
    }
    gate().changed.notify_all();
}
} // namespace ravo::test
