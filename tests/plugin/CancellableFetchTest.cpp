// The notifications' fetch against servers of the test's own on the loopback: a cancel
// from another thread ends a wait that nothing else would end, so an owner that quits
// while the server is silent waits for no network timer; the deadline ends a reply that
// trickles in just fast enough for the speed rule; only http and https are fetched or
// followed, also where the network library is too old to take the protocols by name.
// The fetch runs beside the server's thread (and a cancelling one), hence "Threads".
#include "boundary/CancellableFetch.h"
#include "support/BlockedCall.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace vortel
{
void PrintTo(CancellableFetch::Outcome outcome, std::ostream* out)
{
    const char* const names[] = {"fetched", "failed", "deadlinePassed", "cancelled"};
    *out << names[static_cast<int>(outcome)];
}
} // namespace vortel

namespace
{
using ravo::test::LoopbackHttpServer;
using vortel::CancellableFetch;

using Clock = std::chrono::steady_clock;

// Waits until the thread is blocked in poll() with a timeout of more than a second, and
// gives the earliest moment at which that poll can end by its own timeout: its timeout
// after the latest moment the poll is known to have begun after. That is at first the
// thread's start (taken before it was started), and later a look at the thread made two
// waits before the one it is in now, since the thread ran wholly after that look. A poll
// whose own end would come in less than half its timeout is let pass (a starved look may
// come late), and the next poll waited for. Nothing when the thread never got there.
std::optional<Clock::time_point> longPollEndsNoSoonerThan(const std::atomic<pid_t>& thread,
                                                          Clock::time_point threadStarted)
{
    const auto end = Clock::now() + ravo::test::hungTestLimit;
    // The latest look made while the thread had given up the processor that many times.
    std::map<long, Clock::time_point> lookAtSwitches;
    for (;;)
    {
        const auto lookedAt = Clock::now();
        if (const auto id = thread.load(); id != 0)
        {
            const auto switches = ravo::test::voluntarySwitchesOf(id);
            const auto call = ravo::test::blockedCallOf(id);
            if (call.number == SYS_poll && call.arguments.size() >= 3 && call.arguments[2] > 1000)
            {
                auto began = threadStarted;
                if (const auto before = lookAtSwitches.upper_bound(switches - 2);
                    before != lookAtSwitches.begin())
                    began = std::max(began, std::prev(before)->second);
                const auto timeout = std::chrono::milliseconds(call.arguments[2]);
                if (began + timeout - Clock::now() > timeout / 2)
                    return began + timeout;
            }
            if (switches >= 0)
                lookAtSwitches[switches] = lookedAt;
        }
        if (lookedAt > end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(CancellableFetchThreads, CancelEndsAWaitOnASilentServer)
{
    LoopbackHttpServer server("", LoopbackHttpServer::Mode::neverAnswer);

    // No speed limit, no deadline and a connection limit of ten minutes: left alone, the
    // fetch would wait in the network library's poll for a full minute at a time.
    CancellableFetch::Limits limits;
    limits.connectionTimeoutMs = 10 * 60 * 1000;
    limits.lowSpeedSeconds = 0;
    limits.deadlineMs = 0;

    CancellableFetch fetch;
    juce::MemoryBlock body;
    auto outcome = CancellableFetch::Outcome::fetched;
    std::atomic<bool> returned{false};
    std::atomic<pid_t> fetchingThread{0};
    const auto started = Clock::now();
    std::thread fetching(
        [&]
        {
            fetchingThread = ravo::test::currentThreadId();
            outcome = fetch.fetch(juce::String(server.address()) + "ravo.qnn", true, limits, body);
            returned = true;
        });

    // Once the request is out and the library's own short timers have run, the fetch
    // sits in the poll's long wait for a reply that never comes.
    EXPECT_TRUE(server.waitForConnection(ravo::test::hungTestLimitMs));
    const auto pollsOwnEnd = longPollEndsNoSoonerThan(fetchingThread, started);
    EXPECT_TRUE(pollsOwnEnd.has_value()) << "the fetch never settled into the long wait";
    fetch.cancel();
    // Before the poll's own end, however starved: only the cancel's wake-up ends it then.
    EXPECT_TRUE(ravo::test::waitUntil([&] { return returned.load(); },
                                      std::chrono::duration_cast<std::chrono::milliseconds>(
                                          pollsOwnEnd.value_or(Clock::now()) - Clock::now())))
        << "the cancel did not wake the fetch";
    fetching.join();

    EXPECT_EQ(outcome, CancellableFetch::Outcome::cancelled);
    EXPECT_EQ(body.getSize(), 0u);
    EXPECT_TRUE(fetch.isCancelled());
}

TEST(CancellableFetchThreads, CancelledFetcherNeverConnects)
{
    LoopbackHttpServer server("<QN_NEWS latest=\"2.0.0\" id=\"x\"/>");
    CancellableFetch fetch;
    fetch.cancel();

    juce::MemoryBlock body;
    EXPECT_EQ(fetch.fetch(juce::String(server.address()) + "ravo.qnn", true, {}, body),
              CancellableFetch::Outcome::cancelled);
    EXPECT_EQ(body.getSize(), 0u);
    ASSERT_TRUE(server.catchUp(ravo::test::hungTestLimit));
    EXPECT_EQ(server.connections(), 0);
}

// A server that sends 120 bytes a second keeps clear of the speed rule (100 bytes a second)
// and would take a minute over this reply; the deadline ends the fetch with its own
// outcome, and nothing of the reply is kept. The deadline counts from the fetch's start,
// so on a loaded machine it may come before the connection or before the reply's first
// bytes: such a fetch, too, ends at its deadline with nothing kept, but shows nothing of a
// trickle. So the fetch is made again, each time with a longer deadline, until the reply
// had begun to trickle in before the deadline. The speed rule's time and the
// connection limit stay longer than any deadline tried, so that however slowly a starved
// machine runs the server, only the deadline ends a fetch.
TEST(CancellableFetchThreads, DeadlineEndsAReplyTricklingInAboveTheSpeedRule)
{
    const auto minuteOfBytes = static_cast<size_t>(60 * 1000 / LoopbackHttpServer::dripInterval.count()) *
                               LoopbackHttpServer::dripBytes;
    LoopbackHttpServer server("<QN_NEWS latest=\"2.0.0\" id=\"x\"><!--" + std::string(minuteOfBytes, '-') +
                                  "--></QN_NEWS>",
                              LoopbackHttpServer::Mode::drip);
    constexpr int longestDeadlineMs = 50 * 1000;
    CancellableFetch::Limits limits;
    ASSERT_GT(limits.lowSpeedSeconds, 0);
    limits.lowSpeedSeconds = 60;
    limits.connectionTimeoutMs = 60 * 1000;

    bool trickled = false;
    const auto end = std::chrono::steady_clock::now() + ravo::test::hungTestLimit;
    for (int tries = 1, deadlineMs = 1000;
         !trickled && !HasFailure() && std::chrono::steady_clock::now() < end;
         ++tries, deadlineMs = std::min(2 * deadlineMs, longestDeadlineMs))
    {
        SCOPED_TRACE("try " + std::to_string(tries) + ", deadline of " + std::to_string(deadlineMs) + " ms");
        limits.deadlineMs = deadlineMs;
        // The fetch's deadline counts from a moment after this one.
        server.countDripsBefore(std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs));
        const auto drippedBefore = server.bodyBytesDripped();
        CancellableFetch fetch;
        juce::MemoryBlock body;
        const auto outcome = fetch.fetch(juce::String(server.address()) + "ravo.qnn", true, limits, body);
        // Bytes the server sent before the deadline, while the connection was held, were
        // there for a fetch still running to read.
        trickled = server.bodyBytesDripped() > drippedBefore;
        EXPECT_EQ(outcome, CancellableFetch::Outcome::deadlinePassed);
        EXPECT_EQ(body.getSize(), 0u);
        EXPECT_LE(server.connections(), tries);
        EXPECT_EQ(server.completeReplies(), 0);
    }
    EXPECT_TRUE(trickled) << "no reply had begun to trickle in before its deadline";
}

// Only http and https are fetched and followed: by the protocols' names where the network
// library takes them, else by the older mask. A redirect to http is followed, so it is the
// scheme that stops one to ftp; a refused address or redirect never reaches the server.
TEST(CancellableFetchThreads, FetchesAndFollowsOnlyWebAddressesWithEitherFormOfTheRule)
{
    const std::string reply = "<QN_NEWS latest=\"2.0.0\" id=\"x\"/>";
    for (const bool protocolNamesKnown : {true, false})
    {
        SCOPED_TRACE(protocolNamesKnown ? "protocols by name" : "protocol mask");
        struct Case
        {
            const char* name;
            const char* scheme;
            bool redirected;
        };
        for (const auto& c : {Case{"redirect to http", "http", true}, Case{"redirect to ftp", "ftp", true},
                              Case{"ftp address", "ftp", false}})
        {
            SCOPED_TRACE(c.name);
            LoopbackHttpServer target(reply);
            const auto targetAddress =
                std::string(c.scheme) + target.address().substr(target.address().find("://")) + "ravo.qnn";
            LoopbackHttpServer redirecting(targetAddress, LoopbackHttpServer::Mode::redirect);

            CancellableFetch fetch;
            if (!protocolNamesKnown)
                fetch.forTestsActAsLibraryWithoutProtocolNames();
            juce::MemoryBlock body;
            const auto outcome = fetch.fetch(c.redirected ? juce::String(redirecting.address()) + "ravo.qnn"
                                                          : juce::String(targetAddress),
                                             true, {}, body);

            const bool followed = std::string(c.scheme) == "http";
            EXPECT_EQ(outcome,
                      followed ? CancellableFetch::Outcome::fetched : CancellableFetch::Outcome::failed);
            EXPECT_EQ(body.toString().toStdString(), followed ? reply : "");
            ASSERT_TRUE(redirecting.catchUp(ravo::test::hungTestLimit));
            ASSERT_TRUE(target.catchUp(ravo::test::hungTestLimit));
            EXPECT_EQ(redirecting.connections(), c.redirected ? 1 : 0);
            EXPECT_EQ(target.connections(), followed ? 1 : 0);
        }
    }
}

TEST(CancellableFetch, TellsPublicAddressesFromLoopbackLinkLocalAndPrivateOnes)
{
    struct Case
    {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        {"8.8.8.8", true},
        {"172.32.0.1", true},
        {"100.128.0.1", true},
        {"2001:db8::8", true},
        {"::ffff:8.8.8.8", true},
        {"127.0.0.1", false},
        {"127.255.0.9", false},
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"192.168.1.1", false},
        {"169.254.169.254", false},
        {"100.64.0.1", false},
        {"0.0.0.0", false},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"::1", false},
        {"::", false},
        {"fe80::1", false},
        {"fec0::1", false},
        {"fd12:3456::1", false},
        {"ff02::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:192.168.0.1", false},
        {"localhost", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CancellableFetch::isPublicAddress(c.address), c.isPublic) << c.address;
}

// A fetch that began at a public address connects to no address that is not public: a 307
// to the loopback (which would be followed as a POST) is refused before anything reaches
// it, while a redirect to another public address is followed. The servers on 127.0.0.2
// stand for public ones.
TEST(CancellableFetchThreads, FromAPublicAddressNoRedirectLeadsToAPrivateOne)
{
    const std::string reply = "<QN_NEWS latest=\"2.0.0\" id=\"x\"/>";
    const std::string standInForPublic = "127.0.0.2";
    struct Case
    {
        const char* name;
        const char* targetHost;
        bool followed;
    };
    for (const auto& c :
         {Case{"to the loopback", "127.0.0.1", false}, Case{"to a public address", "127.0.0.2", true}})
    {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer target(reply, LoopbackHttpServer::Mode::answer, c.targetHost);
        LoopbackHttpServer redirecting(target.address() + "ravo.qnn", LoopbackHttpServer::Mode::redirectAsIs,
                                       standInForPublic);

        CancellableFetch fetch;
        fetch.forTestsCountAsPublic(standInForPublic);
        juce::MemoryBlock body;
        const auto outcome = fetch.fetch(juce::String(redirecting.address()) + "ravo.qnn", true, {}, body);

        EXPECT_EQ(outcome,
                  c.followed ? CancellableFetch::Outcome::fetched : CancellableFetch::Outcome::failed);
        EXPECT_EQ(body.toString().toStdString(), c.followed ? reply : "");
        ASSERT_TRUE(target.catchUp(ravo::test::hungTestLimit));
        EXPECT_EQ(redirecting.connections(), 1);
        EXPECT_EQ(target.connections(), c.followed ? 1 : 0);
        if (c.followed)
            EXPECT_EQ(juce::String(target.lastRequest()).upToFirstOccurrenceOf(" ", false, false), "POST");
    }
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
    EXPECT_TRUE(held.changed.wait_for(guard, ravo::test::hungTestLimit, [] { return held.fetched; }));
}
} // namespace
