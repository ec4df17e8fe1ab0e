#pragma once

// A name lookup that blocks until the test lets it go, in whatever library of this program
// makes it: the program defines the C library's getaddrinfo itself, and exports it, so
// that the network library (opened at run time) binds to this one. Every other name is
// looked up by the C library as usual.
#include <chrono>

namespace ravo::test
{
class HeldNameLookup final
{
public:
    // The name whose lookups are held. Nothing else resolves it: ".invalid" is reserved.
    static constexpr const char* name = "held-lookup.ravo.invalid";

    // Holds every lookup of the name from now on.
    HeldNameLookup();
    // Lets the held lookups go and waits until they have returned (they fail).
    ~HeldNameLookup();

    // Waits until a lookup of the name is held; false when none came within the limit.
    bool waitUntilHeld(std::chrono::seconds limit);
    // Whether a lookup of the name is being held now.
    bool isHolding();
    // Lets every held lookup return.
    void release();
};
} // namespace ravo::test
