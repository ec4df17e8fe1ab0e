// The notifications' fetch against a server of the test's own on the loopback: a cancel
// from another thread ends a wait that nothing else would end, so an owner that quits
// while the server is silent waits for no network timer. The fetch runs on a thread of
// its own, hence "Threads".
#include "core/CancellableFetch.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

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

// Whether the thread is blocked in poll() with a timeout of more than a second, read from
// the kernel's record of the system call it is in ("7 <fds> <count> <timeout> ...").
bool isInLongPoll(pid_t thread)
{
    std::ifstream record("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    std::string fds, count, timeout;
    if (!(record >> number >> fds >> count >> timeout) || number != SYS_poll)
        return false;
    return std::stoll(timeout, nullptr, 16) > 1000;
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
            fetchingThread = static_cast<pid_t>(::syscall(SYS_gettid));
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
} // namespace
