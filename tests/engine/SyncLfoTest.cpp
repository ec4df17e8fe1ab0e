#include "engine/synclfo.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using ravo::SyncLfo;

namespace
{
constexpr double internalRate = 176400.0; // 44.1 kHz host, oversampled four times
constexpr double chunksPerSecond = internalRate / SyncLfo::samplesPerChunk;
constexpr double phaseSpan = 4294967296.0;

// Cycles completed (whole and partial) after advancing the given number of chunks.
double runCycles(SyncLfo& lfo, bool synced, long chunks)
{
    long wraps = 0;
    for (long i = 0; i < chunks; ++i)
    {
        const uint32_t before = lfo.getPhase();
        lfo.advance(synced);
        if (lfo.getPhase() < before)
            ++wraps;
    }
    return static_cast<double>(wraps) + lfo.getPhase() / phaseSpan;
}

long chunksFor(double seconds)
{
    return std::lround(seconds * chunksPerSecond);
}

// Gain after the fade has been evaluated for the given time (one evaluation per chunk).
float gainAfter(SyncLfo& lfo, double seconds)
{
    for (long i = 0; i < chunksFor(seconds); ++i)
        lfo.evaluate(SyncLfo::triangle);
    return lfo.delayGain();
}
} // namespace

TEST(SyncLfo, FreeRateFollowsTheRateTable)
{
    struct Case
    {
        float control;
        float expectedHz;
    };
    const Case cases[] = {{0.0f, 0.02f},  {5.0f, 3.7f},   {10.0f, 30.0f},
                          {-1.0f, 0.02f}, {12.0f, 30.0f}, {4.5f, 0.5f * (1.3024689f + 3.7f)}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.control);
        EXPECT_NEAR(SyncLfo::freeRateHz(c.control), c.expectedHz, 1e-6f);

        SyncLfo lfo;
        lfo.prepare(internalRate);
        lfo.setFrequency(SyncLfo::freeRateHz(c.control));
        // Run long enough for at least one whole cycle at the slowest rate.
        const double seconds = 60.0;
        const double cycles = runCycles(lfo, false, chunksFor(seconds));
        // The per-sample step is truncated to an integer: at 0.02 Hz that costs 0.2 %.
        EXPECT_NEAR(cycles / seconds, c.expectedHz, c.expectedHz * 3e-3);
    }
}

TEST(SyncLfo, SynchronisedRateIsTempoOverLength)
{
    struct Case
    {
        int step;
        double bpm;
        double expectedHz;
    };
    // LFOSTEP 11 is one beat, 0 is 32 beats, 23 is 1/16 beat, 14 is half a beat.
    const Case cases[] = {{11, 120.0, 2.0}, {0, 120.0, 1.0 / 16.0}, {23, 120.0, 32.0}, {14, 90.0, 3.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        SyncLfo lfo;
        lfo.prepare(internalRate);
        lfo.setSyncIndex(c.step);
        lfo.syncToHost(0.0, c.bpm, false); // tempo only: the phase stays where it is
        const double seconds = 16.0;
        const double cycles = runCycles(lfo, true, chunksFor(seconds));
        EXPECT_NEAR(cycles / seconds, c.expectedHz, c.expectedHz * 1e-3);
    }

    SyncLfo lfo;
    lfo.setSyncIndex(11);
    lfo.setSyncIndex(24); // out of the table: ignored
    EXPECT_EQ(lfo.getBeats(), 1.0);
}

TEST(SyncLfo, FollowsTheHostPositionWhilePlaying)
{
    SyncLfo lfo;
    lfo.prepare(internalRate);
    lfo.setSyncIndex(11); // one beat

    // Host blocks of 441 samples at 44.1 kHz (0.02 beat at 120 bpm), four internal chunks
    // per 16 host samples: the processor syncs at every block start.
    constexpr int hostBlock = 441;
    constexpr double beatsPerBlock = hostBlock / 44100.0 * 2.0;
    double internalChunksOwed = 0.0;
    double largestJump = 0.0;
    int beatsChecked = 0;

    ravo::test::AllocationCounter allocations;
    bool phaseZeroOnEveryBeat = true;
    allocations.start();
    for (int block = 0; block < 500; ++block)
    {
        const double ppq = 3.5 + block * beatsPerBlock; // starts mid-beat
        const uint32_t free = lfo.getPhase();
        lfo.syncToHost(ppq, 120.0, true);
        if (block > 0)
        {
            const double jump =
                std::abs(static_cast<double>(static_cast<int32_t>(lfo.getPhase() - free))) / phaseSpan;
            largestJump = std::max(largestJump, jump);
        }
        const double nearest = std::round(ppq);
        if (std::abs(ppq - nearest) < 1e-9)
        {
            ++beatsChecked;
            const uint32_t p = lfo.getPhase();
            if (p > 0x100u && p < 0xFFFFFF00u) // within rounding of the position
                phaseZeroOnEveryBeat = false;
        }
        internalChunksOwed += hostBlock * 4.0 / SyncLfo::samplesPerChunk;
        while (internalChunksOwed >= 1.0)
        {
            lfo.evaluate(SyncLfo::sampleAndHold); // as the first active voice does
            lfo.advance(true);
            internalChunksOwed -= 1.0;
        }
    }
    allocations.stop();

    EXPECT_TRUE(allocations.clean());
    EXPECT_GE(beatsChecked, 9);
    EXPECT_TRUE(phaseZeroOnEveryBeat);
    // Between syncs the LFO runs at the host tempo, so each sync only nudges it.
    EXPECT_LT(largestJump, 0.001);

    const uint32_t before = lfo.getPhase();
    lfo.syncToHost(7.25, 120.0, false); // stopped: the phase is left alone
    EXPECT_EQ(lfo.getPhase(), before);
}

TEST(SyncLfo, ShapesAtKnownPhases)
{
    struct Case
    {
        int shape;
        double cyclePosition;
        float expected;
    };
    const Case cases[] = {
        // clang-format off
        {SyncLfo::triangle, 0.0, -1.0f}, {SyncLfo::triangle, 0.5, 1.0f}, {SyncLfo::triangle, 0.25, 0.0f},
        {SyncLfo::sine, 0.0, 0.0f},      {SyncLfo::sine, 0.25, -1.0f},   {SyncLfo::sine, 0.75, 1.0f},
        {SyncLfo::square, 0.25, 1.0f},   {SyncLfo::square, 0.75, -1.0f}, {SyncLfo::sawUp, 0.0, -1.0f},
        {SyncLfo::sawUp, 0.75, 0.5f},    {SyncLfo::sawDown, 0.25, 0.5f}, {SyncLfo::sawDown, 0.75, -0.5f},
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " at " << c.cyclePosition);
        SyncLfo lfo;
        lfo.prepare(internalRate);
        lfo.setSyncIndex(11);
        lfo.syncToHost(c.cyclePosition, 120.0, true); // one beat per cycle: sets the phase
        EXPECT_NEAR(lfo.evaluate(c.shape), c.expected, 1e-6f);
        EXPECT_EQ(lfo.getValue(), lfo.evaluate(c.shape));
    }
}

TEST(SyncLfo, SampleAndHoldChangesOncePerCycle)
{
    SyncLfo lfo;
    lfo.prepare(internalRate);
    lfo.setFrequency(3.7f);

    int changes = 0;
    int wraps = 0;
    float last = lfo.evaluate(SyncLfo::sampleAndHold); // the first evaluation draws a value
    float lowest = last, highest = last;
    for (long i = 0; i < chunksFor(10.1); ++i)
    {
        const uint32_t before = lfo.getPhase();
        lfo.advance(false);
        if (lfo.getPhase() < before)
            ++wraps;
        const float v = lfo.evaluate(SyncLfo::sampleAndHold);
        if (v != last)
            ++changes;
        last = v;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_EQ(wraps, 37);
    EXPECT_EQ(changes, wraps);
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LT(highest, 1.0f);
    EXPECT_GT(highest - lowest, 0.5f); // it does wander
}

TEST(SyncLfo, AutomaticDelayIsSilentForTwoThirdsThenRises)
{
    SyncLfo lfo;
    lfo.prepare(internalRate);
    lfo.setDelayTime(1.0f);
    lfo.setTriggerMode(SyncLfo::automatic); // as at a key press with no key held

    EXPECT_EQ(lfo.delayGain(), 0.0f);
    EXPECT_EQ(gainAfter(lfo, 0.66), 0.0f);
    EXPECT_NEAR(gainAfter(lfo, 5.0 / 6.0 - 0.66), 0.5f, 0.01f);
    EXPECT_LT(gainAfter(lfo, 0.16), 1.0f);
    EXPECT_EQ(gainAfter(lfo, 0.01), 1.0f); // full depth at one second

    lfo.setDelayTime(0.0005f);
    lfo.trigger(true);
    EXPECT_EQ(lfo.delayGain(), 1.0f); // below a millisecond the fade completes at once
}

TEST(SyncLfo, TriggerModes)
{
    SyncLfo lfo;
    lfo.prepare(internalRate);
    lfo.setDelayTime(1.0f);

    lfo.setTriggerMode(SyncLfo::manual);
    EXPECT_EQ(gainAfter(lfo, 2.0), 0.0f); // silent until triggered

    lfo.setTriggerMode(SyncLfo::modWheel);
    EXPECT_EQ(lfo.delayGain(), 1.0f);
}

TEST(SyncLfo, RepeatedManualTriggerDoesNotRestartTheFade)
{
    SyncLfo lfo;
    lfo.prepare(internalRate);
    lfo.setDelayTime(1.0f);
    lfo.setTriggerMode(SyncLfo::manual);

    lfo.setManualTrigger(true);
    EXPECT_GT(gainAfter(lfo, 0.9), 0.5f);
    // Every parameter push sends the switch again; the fade must carry on.
    lfo.setManualTrigger(true);
    EXPECT_EQ(gainAfter(lfo, 0.11), 1.0f);
    lfo.setManualTrigger(true);
    EXPECT_EQ(lfo.delayGain(), 1.0f);

    lfo.setManualTrigger(false);
    EXPECT_EQ(lfo.delayGain(), 0.0f); // off silences at once
    EXPECT_EQ(gainAfter(lfo, 2.0), 0.0f);
    lfo.setManualTrigger(false);
    EXPECT_EQ(lfo.delayGain(), 0.0f);

    lfo.setManualTrigger(true); // off to on restarts from silence
    EXPECT_EQ(lfo.delayGain(), 0.0f);
    EXPECT_EQ(gainAfter(lfo, 0.5), 0.0f);

    // Back from another mode, the switch still on: the stopped fade starts again.
    lfo.setTriggerMode(SyncLfo::modWheel);
    lfo.setTriggerMode(SyncLfo::manual);
    EXPECT_EQ(gainAfter(lfo, 0.5), 0.0f);
    lfo.setManualTrigger(true);
    EXPECT_EQ(gainAfter(lfo, 1.01), 1.0f);
}
