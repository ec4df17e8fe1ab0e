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
        // A reply above this size (announced or streamed) is refused.
        juce::int64 maximumBytes = 64 * 1024;
        int redirectsToFollow = 5;
    };

    CancellableFetch() = default;
    ~CancellableFetch() = default;

    // Sends an empty POST (or a GET) to an http or https address and keeps the reply's
    // body. True only when the whole body arrived with a success status within the
    // limits and no cancel came. Blocks; one fetch at a time, on the fetching thread,
    // which holds nothing of the network library's once it returns.
    bool fetch(const juce::String& address, bool post, const Limits& limits, juce::MemoryBlock& body);

    // Any thread: ends a running fetch at its next wake-up, which this call causes, and
    // makes every later fetch return false at once. Does not wait for the fetch.
    void cancel();

    // Whether cancel() was called. Any thread.
    bool isCancelled() const;

private:
    // Guards the running transfer's handle, so that cancel() never wakes a freed one.
    mutable std::mutex lock;
    void* runningTransfer = nullptr;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CancellableFetch)
};
} // namespace vortel
