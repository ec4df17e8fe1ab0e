#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace vortel
{
// One HTTP or HTTPS request whose wait another thread can end at once. The transfer waits
// in the network library's poll, which cancel() wakes: a program that quits while the
// server is silent does not wait for a network timeout, and nothing is left running on
// memory its owner is about to free.
class CancellableFetch final
{
public:
    struct Limits
    {
        // Gives up when no connection is made within this time; 0 waits without limit.
        int connectionTimeoutMs = 5000;
        // Gives up when fewer than 100 bytes per second arrive for this long; 0 never does.
        int lowSpeedSeconds = 5;
        // Gives up when the whole fetch, redirects included, has not ended within this time;
        // 0 waits without limit. The speed rule alone lets a server that sends just above
        // it hold a fetch for as long as the size limit allows: minutes.
        int deadlineMs = 30 * 1000;
        // A reply above this size (announced or streamed) is refused.
        juce::int64 maximumBytes = 64 * 1024;
        int redirectsToFollow = 5;
    };

    enum class Outcome
    {
        fetched,        // the whole body arrived with a success status within the limits
        failed,         // no connection, a refused address or redirect, an error status,
                        // a reply too large or too slow, or no network library
        deadlinePassed, // still running when the deadline came
        cancelled       // cancel() came before or during the fetch
    };

    CancellableFetch() = default;
    ~CancellableFetch() = default;

    // Sends an empty POST (or a GET) to an http or https address and keeps the reply's
    // body, which stays empty unless the outcome is fetched. Redirects, too, are followed
    // only to http and https, and a fetch that began at a public address connects to no
    // address that is not public (a redirect, or a name that resolves there). Blocks; one
    // fetch at a time, on the fetching thread, which holds nothing of the network
    // library's once it returns.
    Outcome fetch(const juce::String& address, bool post, const Limits& limits, juce::MemoryBlock& body);

    // Any thread: ends a running fetch at its next wake-up, which this call causes, and
    // makes every later fetch return cancelled at once. Does not wait for the fetch. A
    // name lookup still running is left to end by itself (libcurl 7.87 and later), so the
    // fetch returns without waiting for the name server.
    void cancel();

    // Whether a numeric IPv4 or IPv6 address is one of the public internet's: not
    // loopback, link-local, private, shared (carrier-grade NAT), unspecified, multicast or
    // broadcast. An IPv4 address mapped into IPv6 counts as itself. Any thread.
    static bool isPublicAddress(const juce::String& numericAddress);

    // Whether cancel() was called. Any thread.
    bool isCancelled() const;

    // Tests only: later fetches find the protocol options by name unknown, as network
    // libraries before 7.85 do, and take the older form. Before a fetch, on the fetching thread.
    void forTestsActAsLibraryWithoutProtocolNames() { protocolNamesKnown = false; }

    // Tests only: later fetches count this numeric address as public, so that a server on
    // the loopback can stand for one on the internet. Before a fetch, on the fetching thread.
    void forTestsCountAsPublic(const juce::String& numericAddress) { countedAsPublic = numericAddress; }

private:
    // Guards the running transfer's handle, so that cancel() never wakes a freed one.
    mutable std::mutex lock;
    void* runningTransfer = nullptr;
    bool cancelled = false;
    bool protocolNamesKnown = true;
    juce::String countedAsPublic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CancellableFetch)
};
} // namespace vortel
