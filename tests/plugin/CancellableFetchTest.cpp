// The notifications' fetch against a server of the test's own on the loopback: a cancel
// from another thread ends a wait that nothing else would end, so an owner that quits
// while the server is silent waits for no network timer. The fetch runs on a thread of
// its own, hence "Threads".
#include "core/CancellableFetch.h"
#include "support/BlockedCall.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
using ravo::test::LoopbackHttpServer;
using vortel::CancellableFetch;

bool becomesTrue(const std::atomic<bool>& flag, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!flag.load())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Whether the thread is blocked in poll() with a timeout of more than a second.
bool isInLongPoll(pid_t thread)
{
    const auto call = ravo::test::blockedCallOf(thread);
    return call.number == SYS_poll && call.arguments.size() >= 3 && call.arguments[2] > 1000;
}

bool waitsLongInPoll(const std::atomic<pid_t>& thread, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (thread.load() == 0 || !isInLongPoll(thread.load()))
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(CancellableFetchThreads, CancelEndsAWaitOnASilentServer)
{
    LoopbackHttpServer server("", LoopbackHttpServer::Mode::neverAnswer);

    // No speed limit and a connection limit of ten minutes: left alone, the fetch would
    // wait in the network library's poll for a full minute at a time.
    CancellableFetch::Limits limits;
    limits.connectionTimeoutMs = 10 * 60 * 1000;
    limits.lowSpeedSeconds = 0;

    CancellableFetch fetch;
    juce::MemoryBlock body;
    bool fetched = true;
    std::atomic<bool> returned{false};
    std::atomic<pid_t> fetchingThread{0};
    std::thread fetching(
        [&]
        {
            fetchingThread = ravo::test::currentThreadId();
            fetched = fetch.fetch(juce::String(server.address()) + "ravo.qnn", true, limits, body);
            returned = true;
        });

    // Once the request is out and the library's own short timers have run, the fetch
    // sits in the poll's long wait for a reply that never comes.
    ASSERT_TRUE(server.waitForConnection(60000));
    EXPECT_TRUE(waitsLongInPoll(fetchingThread, std::chrono::seconds(60)))
        << "the fetch never settled into the long wait";
    fetch.cancel();
    // Far below the poll's own minute: only the cancel's wake-up can end the fetch in time.
    EXPECT_TRUE(becomesTrue(returned, std::chrono::seconds(30))) << "the cancel did not wake the fetch";
    fetching.join();

    EXPECT_FALSE(fetched);
    EXPECT_EQ(body.getSize(), 0u);
    EXPECT_TRUE(fetch.isCancelled());
}

TEST(CancellableFetchThreads, CancelledFetcherNeverConnects)
{
    LoopbackHttpServer server("<QN_NEWS latest=\"2.0.0\" id=\"x\"/>");
    CancellableFetch fetch;
    fetch.cancel();

    juce::MemoryBlock body;
    EXPECT_FALSE(fetch.fetch(juce::String(server.address()) + "ravo.qnn", true, {}, body));
    EXPECT_EQ(body.getSize(), 0u);
    EXPECT_EQ(server.connections(), 0);
}

// OpenSSL frees what it keeps for a thread when the thread ends, and cleans itself up when
// the program exits; a thread that ends after that clean-up loses its state for good
// (LeakSanitizer reports it). A program meets this when it ends just after its wait for a
// detached fetching thread (any juce::Thread) returned: the wait ends with the thread's
// function, before the thread itself has ended. Here the fetching thread is held until
// the program's exit has cleaned OpenSSL up, every time the test runs alone, as ctest runs
// it: its exit handler is registered before the network library's first use registers
// OpenSSL's, so it runs after that one. The fetch must leave nothing to the thread's end.
TEST(CancellableFetchThreads, ThreadEndingAfterTheProgramsCleanUpLosesNothing)
{
    struct HeldThread
    {
        std::mutex lock;
        std::condition_variable changed;
        bool fetched = false;
        bool exiting = false;
        std::thread thread;
    };
    static HeldThread held; // constructed before the exit handler, so it outlives it
    if (held.thread.joinable())
        GTEST_SKIP() << "runs once per program";

    std::atexit(
        []
        {
            {
                const std::lock_guard<std::mutex> guard(held.lock);
                held.exiting = true;
            }
            held.changed.notify_all();
            held.thread.join();
        });

    held.thread = std::thread(
        []
        {
            CancellableFetch fetch;
            juce::MemoryBlock body;
            fetch.fetch(juce::String(ravo::test::unreachableNewsServer) + "ravo.qnn", true, {}, body);
            std::unique_lock<std::mutex> guard(held.lock);
            held.fetched = true;
            held.changed.notify_all();
            held.changed.wait(guard, [] { return held.exiting; });
        });

    std::unique_lock<std::mutex> guard(held.lock);
    EXPECT_TRUE(held.changed.wait_for(guard, std::chrono::seconds(60), [] { return held.fetched; }));
}
} // namespace
