// The partitioned convolution against direct convolution, sample by sample, for the
// partition layouts, the call lengths, trimming and the tail job's hand-over.
#include "effects/convolution/Convolver.h"
#include "support/AllocationCounter.h"
#include "support/BlockedCall.h"
#include "support/CallOnItsOwnThread.h"
#include "support/LeapingThreadClock.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<float> randomSignal(int n, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> x(static_cast<size_t>(n));
    for (auto& v : x)
        v = dist(rng);
    return x;
}

// A decaying random response that ends well above the trimming threshold.
std::vector<float> decayingResponse(int n, unsigned seed)
{
    auto h = randomSignal(n, seed);
    for (int i = 0; i < n; ++i)
        h[static_cast<size_t>(i)] *= static_cast<float>(std::exp(-2.0 * i / n)) + 0.05f;
    return h;
}

std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t j = 0; j < h.size() && j <= i; ++j)
            y[i] += static_cast<double>(x[i - j]) * static_cast<double>(h[j]);
    return y;
}

// Runs the convolver over x in calls whose lengths cycle through `calls`.
template <typename ConvolverType>
std::vector<float> runInCalls(ConvolverType& convolver, const std::vector<float>& x,
                              const std::vector<int>& calls)
{
    std::vector<float> y(x.size(), 0.0f);
    size_t start = 0, c = 0;
    while (start < x.size())
    {
        const auto n = std::min(static_cast<size_t>(calls[c++ % calls.size()]), x.size() - start);
        convolver.process(x.data() + start, y.data() + start, static_cast<int>(n));
        start += n;
    }
    return y;
}

// Largest difference from the reference, relative to the output's scale Σ|h|·max|x|.
double relativeError(const std::vector<float>& y, const std::vector<double>& expected,
                     const std::vector<float>& h)
{
    double scale = 0.0, worst = 0.0;
    for (auto v : h)
        scale += std::abs(v);
    for (size_t i = 0; i < y.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(y[i]) - expected[i]));
    return worst / scale;
}

struct LayoutCase
{
    const char* name;
    int head, tail, irLength;
};

// Small partitions (H = 16, T = 64) so that every section is exercised quickly.
const LayoutCase layoutCases[] = {
    // clang-format off
    { "fits the head partition", 16, 64, 16 },
    { "shorter than a partition", 16, 64, 5 },
    { "head only", 16, 64, 64 },
    { "just above T: tail0 in use", 16, 64, 65 },
    { "just above 2T: tail in use", 16, 64, 129 },
    { "many tail partitions", 16, 64, 700 },
    { "head of one sample", 1, 8, 45 },
    { "head 480 rounds to 512", 480, 1024, 3000 },
    // clang-format on
};
} // namespace

TEST(Convolver, MatchesDirectConvolutionForEveryLayoutAndCallPattern)
{
    for (const auto& layout : layoutCases)
    {
        const auto h = decayingResponse(layout.irLength, static_cast<unsigned>(layout.irLength));
        const auto x = randomSignal(6 * layout.tail + 37, 11u);
        const auto expected = directConvolution(x, h);
        const int H = layout.head <= 1 ? 1 : static_cast<int>(juce::nextPowerOfTwo(layout.head));

        const std::vector<std::vector<int>> callPatterns = {
            {1}, {std::max(1, H - 1)}, {H + 1}, {H}, {3, 250, 1, 17, 64}, {static_cast<int>(x.size())}};

        for (const auto& calls : callPatterns)
        {
            SCOPED_TRACE(testing::Message() << layout.name << ", first call " << calls[0]);
            vortel::Convolver convolver;
            ASSERT_TRUE(convolver.init(layout.head, layout.tail, h.data(), layout.irLength));
            EXPECT_EQ(convolver.headBlockSize, H);

            const auto y = runInCalls(convolver, x, calls);
            EXPECT_LT(relativeError(y, expected, h), 2e-6);
        }
    }
}

TEST(Convolver, AnswersWithoutLatency)
{
    // An impulse in gives the response out from the very same sample.
    const auto h = decayingResponse(300, 5u);
    std::vector<float> x(600, 0.0f);
    x[0] = 1.0f;

    vortel::Convolver convolver;
    convolver.init(16, 64, h.data(), static_cast<int>(h.size()));
    const auto y = runInCalls(convolver, x, {1});

    for (size_t i = 0; i < h.size(); ++i)
        ASSERT_NEAR(y[i], h[i], 1e-6f) << "sample " << i;
    for (size_t i = h.size(); i < y.size(); ++i)
        ASSERT_NEAR(y[i], 0.0f, 1e-6f) << "sample " << i;
}

TEST(Convolver, TrimsOnlyTheTrailingNearSilence)
{
    auto h = decayingResponse(200, 3u);
    for (size_t i = 50; i < 80; ++i)
        h[i] = 1e-8f; // an inner quiet run stays
    for (size_t i = 150; i < h.size(); ++i)
        h[i] = (i % 2 == 0 ? 1 : -1) * 9e-7f; // below 1e-6: dropped

    vortel::Convolver convolver;
    convolver.init(16, 64, h.data(), static_cast<int>(h.size()));
    EXPECT_EQ(convolver.irLength, 150);

    const auto x = randomSignal(500, 4u);
    const auto y = runInCalls(convolver, x, {16});
    const std::vector<float> kept(h.begin(), h.begin() + 150);
    EXPECT_LT(relativeError(y, directConvolution(x, kept), kept), 2e-6);
}

TEST(Convolver, SilentResponseLeavesItUninitialisedAndWritesNothing)
{
    const std::vector<float> h(100, 5e-7f);
    vortel::Convolver convolver;
    EXPECT_TRUE(convolver.init(16, 64, h.data(), 100));
    EXPECT_FALSE(convolver.initialised);

    const std::vector<float> x(32, 1.0f);
    std::vector<float> y(32, 0.25f);
    convolver.process(x.data(), y.data(), 32);
    for (auto v : y)
        EXPECT_EQ(v, 0.25f);
}

TEST(Convolver, PartitionSizesArePowersOfTwo)
{
    struct Case
    {
        int head, tail, expectedHead, expectedTail;
    };
    const Case cases[] = {{0, 8192, 1, 8192},       {1, 8192, 1, 8192},         {480, 8192, 512, 8192},
                          {4096, 8192, 4096, 8192}, {8192, 16384, 8192, 16384}, {512, 5000, 512, 8192}};
    const auto h = decayingResponse(100, 1u);

    for (const auto& c : cases)
    {
        vortel::DoubleConvolver convolver;
        convolver.init(c.head, c.tail, h.data(), 100);
        EXPECT_EQ(convolver.headBlockSize, c.expectedHead) << "head " << c.head;
        EXPECT_EQ(convolver.tailBlockSize, c.expectedTail) << "tail " << c.tail;
        EXPECT_EQ(convolver.head.segmentSize, 2 * c.expectedHead);
    }
}

TEST(Convolver, RunsTheTailJobItselfWhenTheBackgroundThreadIsNotRunning)
{
    // Were the wait unconditional, this would hang at the first tail block.
    const auto h = decayingResponse(400, 8u);
    const auto x = randomSignal(1000, 9u);

    vortel::Convolver convolver;
    convolver.backgroundThread->stopThread(-1);
    ASSERT_FALSE(convolver.isBackgroundThreadRunning());
    convolver.init(16, 64, h.data(), static_cast<int>(h.size()));

    const auto y = runInCalls(convolver, x, {16});
    EXPECT_LT(relativeError(y, directConvolution(x, h), h), 2e-6);
}

TEST(Convolver, ProcessAllocatesNothing)
{
    const auto h = decayingResponse(5000, 2u);
    const auto x = randomSignal(4096, 3u);
    std::vector<float> y(x.size());

    vortel::Convolver convolver;
    convolver.init(64, 512, h.data(), static_cast<int>(h.size()));

    ravo::test::AllocationCounter counter;
    counter.start();
    for (size_t start = 0; start < x.size(); start += 64)
        convolver.process(x.data() + start, y.data() + start, 64);
    counter.stop();
    EXPECT_TRUE(counter.clean()) << counter.allocations() << " allocations";
}

TEST(ConvolverThreads, BackgroundTailMatchesDirectConvolutionOverManyBlocks)
{
    // Realistic partitions (T = 8192) with a response reaching well into the tail, run
    // by the audio thread in host-sized blocks while the background thread takes the
    // tail jobs.
    const auto h = decayingResponse(20000, 21u);
    const auto x = randomSignal(30000, 22u);
    const auto expected = directConvolution(x, h);

    for (const int block : {64, 512})
    {
        SCOPED_TRACE(block);
        vortel::Convolver convolver;
        convolver.init(block, 8192, h.data(), static_cast<int>(h.size()));
        const auto y = runInCalls(convolver, x, {block});
        EXPECT_LT(relativeError(y, expected, h), 2e-6);
    }
}

namespace
{
// Holds the thread that finished a tail job in the gap between marking it done and
// signalling it, until the test lets that job through. Every wait is bounded, so a fault
// shows as a failed expectation rather than a hung test.
class JobDoneGate
{
public:
    static constexpr auto patience = ravo::test::hungTestLimit;

    void attachTo(vortel::Convolver& convolver)
    {
        convolver.forTestsJobDoneHookContext = this;
        convolver.forTestsJobDoneHook.store(&JobDoneGate::hold);
    }

    // True once `job` (counted from 1) has reached the gap.
    bool waitUntilHeld(int job)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, patience, [&] { return held >= job; });
    }

    void release(int job)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = job;
        }
        changed.notify_all();
    }

private:
    static void hold(void* context)
    {
        auto& gate = *static_cast<JobDoneGate*>(context);
        std::unique_lock<std::mutex> lock(gate.mutex);
        const int job = ++gate.held;
        gate.changed.notify_all();
        gate.changed.wait_for(lock, patience, [&] { return gate.released >= job; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    int released = 0;
};
} // namespace

// The worker marks a job done a moment before it signals. The audio thread must not take
// the buffers back in that moment: were it to, it would start the next job, whose reset
// the late signal then undoes, and the wait after that would return while the worker
// still writes the buffers (a block of wrong reverb). Here the worker is held in that
// moment after each job, and only then does the audio thread reach the end of the next
// tail block, where it collects the job.
TEST(ConvolverThreads, AudioThreadWaitsForTheSignalNotTheDoneMark)
{
    constexpr int T = 64;
    constexpr int jobs = 3;
    constexpr int blocks = jobs + 2;
    const auto h = decayingResponse(400, 31u); // reaches into the background tail
    const auto x = randomSignal(blocks * T, 32u);
    std::vector<float> y(x.size(), 0.0f);

    JobDoneGate gate; // outlives the convolver, whose worker may still pass through it
    vortel::Convolver convolver;
    ASSERT_TRUE(convolver.isBackgroundThreadRunning());
    convolver.init(16, T, h.data(), static_cast<int>(h.size()));
    gate.attachTo(convolver);

    // One tail block per call, each only once the test allows it: the end of block k
    // collects job k and begins job k + 1.
    std::atomic<int> blocksAllowed{1};
    std::atomic<int> blocksDone{0};
    std::atomic<pid_t> audioThread{0};
    std::thread audio(
        [&]
        {
            audioThread = ravo::test::currentThreadId();
            for (int block = 0; block < blocks; ++block)
            {
                ravo::test::waitUntil([&] { return blocksAllowed.load() > block; }, JobDoneGate::patience);
                convolver.process(x.data() + block * T, y.data() + block * T, T);
                blocksDone.fetch_add(1);
            }
        });

    for (int job = 1; job <= jobs; ++job)
    {
        const bool held = gate.waitUntilHeld(job);
        EXPECT_TRUE(held) << "job " << job;
        if (!held)
            break;
        // Job `job` is marked done but not signalled. Let the audio thread play block
        // `job` up to the hand-over, where it must wait: until it blocks there (in the
        // event's futex) or slips past.
        blocksAllowed.store(job + 1);
        ravo::test::waitUntil(
            [&] {
                return blocksDone.load() > job ||
                       ravo::test::blockedCallOf(audioThread.load()).number == SYS_futex;
            },
            JobDoneGate::patience);
        EXPECT_EQ(blocksDone.load(), job) << "took job " << job << "'s buffers before its signal";
        gate.release(job);
    }
    gate.release(std::numeric_limits<int>::max());
    blocksAllowed.store(blocks);
    audio.join();

    EXPECT_EQ(blocksDone.load(), blocks);
    EXPECT_LT(relativeError(y, directConvolution(x, h), h), 2e-6);
}

namespace
{
// Ids of this process's threads, as the system lists them.
std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

bool threadExists(const std::string& id)
{
    return std::filesystem::exists(std::filesystem::path("/proc/self/task") / id);
}

// Collects what the framework logs, such as a report that a thread was killed.
class RecordingLogger final : public juce::Logger
{
public:
    RecordingLogger() { juce::Logger::setCurrentLogger(this); }
    ~RecordingLogger() override { juce::Logger::setCurrentLogger(nullptr); }

    void logMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        messages.add(message);
    }

    juce::String text()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return messages.joinIntoString("\n");
    }

private:
    std::mutex mutex;
    juce::StringArray messages;
};
} // namespace

// Destroying a convolver ends its background thread, whether that thread is waiting for
// work or in the middle of a job: the thread leaves its loop by itself (it is not killed
// after the stop timeout) and is gone from the system's thread list shortly after.
TEST(ConvolverThreads, DestructionStopsAnIdleOrBusyBackgroundThread)
{
    const auto h = decayingResponse(400, 23u);
    const auto x = randomSignal(64, 24u);
    std::vector<float> y(x.size());

    // A sanitizer runtime starts a helper thread of its own with the first thread the
    // program creates; start one first so that the count below sees only the worker.
    std::thread([] {}).join();

    for (const bool busy : {false, true})
    {
        SCOPED_TRACE(busy ? "busy" : "idle");
        RecordingLogger log;
        // Outlives the convolver, like the logger.
        struct Job
        {
            std::atomic<bool> entered{false};
            std::atomic<bool> toldToExit{false};
        } job;

        const auto before = threadIds();
        auto convolver = std::make_unique<vortel::Convolver>();
        ASSERT_TRUE(convolver->isBackgroundThreadRunning());
        std::vector<std::string> started;
        for (const auto& id : threadIds())
            if (before.count(id) == 0)
                started.push_back(id);
        ASSERT_EQ(started.size(), 1u) << "the convolver starts exactly one thread";
        const auto worker = started.front();

        convolver->init(16, 64, h.data(), static_cast<int>(h.size()));
        if (busy)
        {
            // The worker stays inside its job until the destructor asks it to exit, or until
            // only a hung test would still wait: a destruction that waited for the job
            // before asking then ends, and fails below.
            convolver->forTestsJobDoneHookContext = &job;
            convolver->forTestsJobDoneHook.store(
                [](void* context)
                {
                    auto& held = *static_cast<Job*>(context);
                    held.entered = true;
                    held.toldToExit =
                        ravo::test::waitUntil([] { return juce::Thread::currentThreadShouldExit(); });
                });
            convolver->process(x.data(), y.data(), 64); // one tail block: begins a job
            ASSERT_TRUE(ravo::test::waitUntil([&] { return job.entered.load(); }))
                << "the worker never took the job";
        }

        {
            ravo::test::CallOnItsOwnThread destroying([&] { convolver.reset(); });
            EXPECT_TRUE(destroying.endsWithin(ravo::test::hungTestLimit)) << "the destruction never ended";
        }
        if (busy)
            EXPECT_TRUE(job.toldToExit) << "the destruction did not ask the worker in its job to exit";
        // Had the thread not ended within the stop timeout, the framework would have
        // killed it and said so.
        EXPECT_FALSE(log.text().containsIgnoreCase("kill")) << log.text();

        // The framework reports the thread stopped just before it returns from its last
        // function, so allow the system a moment to take it off the list.
        EXPECT_TRUE(ravo::test::waitUntil([&] { return !threadExists(worker); }))
            << "thread " << worker << " still exists";
    }
}

namespace
{
// Holds the worker inside its job, after the job's work and before its end is signalled,
// for as long as the test wants: no clock ends the hold, only release().
class HeldWorker
{
public:
    void attachTo(vortel::Convolver& convolver)
    {
        convolver.forTestsJobDoneHookContext = this;
        convolver.forTestsJobDoneHook.store(&HeldWorker::hold);
    }

    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, ravo::test::hungTestLimit, [this] { return held; });
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }

private:
    static void hold(void* context)
    {
        auto& worker = *static_cast<HeldWorker*>(context);
        std::unique_lock<std::mutex> lock(worker.mutex);
        worker.held = true;
        worker.changed.notify_all();
        worker.changed.wait(lock, [&worker] { return worker.released; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
};
} // namespace

// A worker that gets no CPU, or is held in a job, for longer than a stop would wait: the
// stop must keep waiting. Stopped with a limit, the framework kills such a thread, and the
// unwinding of a thread killed inside its job ends the whole process. The framework's stop
// reads the clock as it begins, then sleeps a little, looks whether the thread has ended
// and, with a limit, reads the clock again to see whether the limit has passed, and so on.
// Here the worker is held in its job, and each read of the clock on the destroying thread
// lies an hour past the one before, past any stop limit the framework has. Once the
// destruction has read the clock and then gone to sleep twice more, a whole turn of its
// wait came after that first read: a limited stop would have seen its limit passed and
// ended. It is still waiting, and returns once the worker is let go. No test's wait takes
// the limit's time, and no load can make a limited stop look like this.
TEST(ConvolverThreads, DestructionWaitsForAWorkerHeldPastAnyStopLimit)
{
    constexpr auto pastAnyStopLimit = std::chrono::hours(1);
    const auto h = decayingResponse(400, 41u);
    const auto x = randomSignal(64, 42u);
    std::vector<float> y(x.size());

    RecordingLogger log;
    HeldWorker worker; // outlives the convolver, whose worker is held inside it
    auto convolver = std::make_unique<vortel::Convolver>();
    convolver->init(16, 64, h.data(), static_cast<int>(h.size()));
    worker.attachTo(*convolver);
    convolver->process(x.data(), y.data(), 64); // one tail block: begins a job
    ASSERT_TRUE(worker.waitUntilHeld()) << "the worker never took the job";

    std::atomic<pid_t> destroyer{0};
    ravo::test::CallOnItsOwnThread destroying(
        [&]
        {
            const ravo::test::LeapingThreadClock leaping(pastAnyStopLimit);
            destroyer = ravo::test::currentThreadId();
            convolver.reset();
        });
    // Made after the destruction's thread, so gone before it: a failed assertion below lets
    // the worker go rather than leave the destruction waiting for it for ever.
    struct ReleaseAtExit
    {
        HeldWorker& held;
        ~ReleaseAtExit() { held.release(); }
    } releaseAtExit{worker};
    const auto ended = [&] { return destroying.endsWithin({}); };
    ASSERT_TRUE(
        ravo::test::waitUntil([&] { return ravo::test::LeapingThreadClock::reads() > 0 || ended(); }));
    ASSERT_FALSE(ended()) << "the destruction returned while its worker was still held";
    const auto switchesBefore = ravo::test::voluntarySwitchesOf(destroyer.load());
    EXPECT_TRUE(ravo::test::waitUntil(
        [&] { return ravo::test::voluntarySwitchesOf(destroyer.load()) >= switchesBefore + 2 || ended(); }));
    EXPECT_FALSE(ended()) << "the destruction returned while its worker was still held";
    worker.release();
    destroying.waitForEnd();
    EXPECT_FALSE(log.text().containsIgnoreCase("kill")) << log.text();
}
