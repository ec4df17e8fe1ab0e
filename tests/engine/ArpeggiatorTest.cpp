/*
 * Tests the arpeggiator through a fixture that plays the engine's part. Parameters and MIDI bytes
 * go in, one tick stands for one 16-sample chunk, and every message the arpeggiator queues is
 * drained into a list tagged with the tick and the clock position. Each call into the arpeggiator
 * runs between the allocation counter's start and stop, and TearDown fails the test if any call
 * allocated. Helpers read the list back as note-ons, as note groups per tick, or as the ticks at
 * which steps began; table-driven tests call startAfresh between cases.
 */
#include "engine/arp.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using ravo::Arpeggiator;

namespace
{
// At 48 kHz with 16-sample chunks, 3000 ticks make one second.
constexpr float arpRate = 48000.0f;
constexpr int ticksPerFreeStep = 250; // 12 Hz free rate at 3000 chunks per second

// Drives an arpeggiator the way the engine does (messages in, one tick per 16-sample
// chunk, the queue drained after each call) and records what it emits. Every call into
// the arpeggiator is checked for heap allocations.
class ArpeggiatorTest : public testing::Test
{
protected:
    // One drained message; tick is the fixture's tick count at the time it came out.
    struct Event
    {
        long tick;
        double position; // the clock position at the start of the tick
        uint8_t status, data1, data2;
    };

    void SetUp() override
    {
        // Reserved up front because tick pushes into events while the counter runs; a reallocation
        // there would be counted as the arpeggiator allocating.
        events.reserve(1 << 16);
        // The defaults for every case are a free clock at 12 Hz, so one step every 250 ticks,
        // range 0, and the arpeggiator switched on.
        arp.setSampleRate(arpRate);
        set(Arpeggiator::clockSlot, Arpeggiator::freeClock);
        set(Arpeggiator::freeRateSlot, 12.0f);
        set(Arpeggiator::stepSlot, 12.0f);
        set(Arpeggiator::barResetSlot, 0.0f);
        set(Arpeggiator::rangeSlot, 0.0f);
        set(Arpeggiator::tempoSlot, 120.0f);
        set(Arpeggiator::onSlot, 1.0f);
    }

    // A new arpeggiator and recording, for the next case of a table.
    void startAfresh()
    {
        // Assigning a new Arpeggiator drops the held keys and queued messages; SetUp then applies
        // the defaults and drains into the emptied record.
        arp = Arpeggiator();
        events.clear();
        tickCount = 0;
        SetUp();
    }

    // Checked once per test, so a single allocating call anywhere fails the whole test.
    void TearDown() override { EXPECT_TRUE(allocationFree) << "the arpeggiator allocated"; }

    void set(int slot, float v)
    {
        counter.start();
        arp.setParameter(slot, v);
        counter.stop();
        // The flag is sticky: once it is false it stays false.
        allocationFree = allocationFree && counter.clean();
        // Messages that a parameter change produces, such as the all-notes-off sent when switching
        // on, are recorded at the current tick.
        drain();
    }

    bool send(uint8_t status, uint8_t data1, uint8_t data2)
    {
        const uint8_t msg[3] = {status, data1, data2};
        counter.start();
        // The result tells whether the arpeggiator consumed the message; false means the engine
        // acts on it as well.
        const bool consumed = arp.handleMidiMessage(msg);
        counter.stop();
        allocationFree = allocationFree && counter.clean();
        drain();
        return consumed;
    }

    bool press(int key, int vel = 100)
    {
        // Note-on on the first channel. release sends a note-off with velocity 0, and pedal sends
        // sustain controller 64 at 127 or 0.
        return send(0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(vel));
    }
    bool release(int key) { return send(0x80, static_cast<uint8_t>(key), 0); }
    bool pedal(bool down) { return send(0xB0, 64, down ? 127 : 0); }

    void tick(long count)
    {
        for (long i = 0; i < count; ++i)
        {
            // The position is read before the tick, so each event carries the clock position at
            // the start of the tick that emitted it.
            const double position = arp.getPosition();
            counter.start();
            arp.tick();
            uint8_t msg[3];
            // The queue is drained inside the counted span, so popMessage must not allocate
            // either.
            while (arp.popMessage(msg))
                events.push_back({tickCount, position, msg[0], msg[1], msg[2]});
            counter.stop();
            allocationFree = allocationFree && counter.clean();
            ++tickCount;
        }
    }

    // Plays host blocks of 32 chunks, syncing before each; hostBeat maps the block's
    // unwrapped beat position to what the host reports.
    template <typename HostPosition> void playHost(int blocks, double bpm, HostPosition hostBeat)
    {
        // Beats in 32 chunks of 16 samples. Example: at 120 bpm and 48 kHz, 512 samples × 2 beats
        // per second / 48000 ≈ 0.0213 beats per block.
        const double beatsPerBlock = 32.0 * bpm * 16.0 / 60.0 / arpRate;
        for (int b = 0; b < blocks; ++b)
        {
            // Syncing before each block lets a host position that jumps, such as a loop's wrap,
            // reach the arpeggiator before that block's ticks run.
            arp.syncToHost(hostBeat(b * beatsPerBlock), bpm, true);
            tick(32);
        }
    }

    void drain()
    {
        uint8_t msg[3];
        // Used after calls made outside tick, so these events carry the position after the call.
        while (arp.popMessage(msg))
            events.push_back({tickCount, arp.getPosition(), msg[0], msg[1], msg[2]});
    }

    std::vector<Event> noteOns() const
    {
        std::vector<Event> ons;
        for (const auto& e : events)
            if ((e.status & 0xF0) == 0x90)
                ons.push_back(e);
        return ons;
    }

    // The notes started at each step, one group per tick.
    std::vector<std::vector<int>> steps() const
    {
        std::vector<std::vector<int>> groups;
        long lastTick = -1;
        // A new group starts whenever the tick changes, so the notes started at one tick form one
        // step.
        for (const auto& e : noteOns())
        {
            if (e.tick != lastTick)
                groups.emplace_back();
            groups.back().push_back(e.data1);
            lastTick = e.tick;
        }
        return groups;
    }

    std::vector<int> notes() const
    {
        std::vector<int> flat;
        for (const auto& e : noteOns())
            flat.push_back(e.data1);
        return flat;
    }

    std::vector<long> stepTicks() const
    {
        std::vector<long> ticks;
        for (const auto& e : noteOns())
            if (ticks.empty() || ticks.back() != e.tick)
                ticks.push_back(e.tick);
        return ticks;
    }

    Arpeggiator arp;
    std::vector<Event> events;
    long tickCount = 0;
    ravo::test::AllocationCounter counter;
    bool allocationFree = true;
};

using Steps = std::vector<std::vector<int>>;

// The first n elements, or all of them when there are fewer, so a test can run past the expected
// length and compare only the start.
std::vector<int> firstOf(const std::vector<int>& v, size_t n)
{
    return {v.begin(), v.begin() + long(std::min(n, v.size()))};
}
Steps firstOf(const Steps& v, size_t n)
{
    return {v.begin(), v.begin() + long(std::min(n, v.size()))};
}
} // namespace

TEST_F(ArpeggiatorTest, PatternsForEachModeRangeAndOrder)
{
    struct Case
    {
        const char* name;
        int mode, order, range;
        std::vector<int> keys; // in press order
        Steps expected;
    };
    // Each case lists its keys in press order and the note groups expected step by step; range
    // counts the added octaves, so range 1 over 60, 64 and 67 adds 72, 76 and 79.
    const Case cases[] = {
        {"up, pitch order, one octave",
         Arpeggiator::up,
         Arpeggiator::pitchOrder,
         1,
         {67, 60, 64},
         {{60}, {64}, {67}, {72}, {76}, {79}, {60}, {64}}},
        {"up and down, pitch order",
         Arpeggiator::upDown,
         Arpeggiator::pitchOrder,
         0,
         {60, 64, 67},
         {{60}, {64}, {67}, {64}, {60}, {64}, {67}, {64}}},
        {"up and down over an octave",
         Arpeggiator::upDown,
         Arpeggiator::pitchOrder,
         1,
         {60, 64, 67},
         {{60}, {64}, {67}, {72}, {76}, {79}, {76}, {72}, {67}, {64}, {60}, {64}}},
        // One key: the top and the bottom note play once per turn, never twice in a row.
        {"up and down, one key, one octave",
         Arpeggiator::upDown,
         Arpeggiator::pitchOrder,
         1,
         {60},
         {{60}, {72}, {60}, {72}, {60}, {72}}},
        {"up and down, one key, two octaves",
         Arpeggiator::upDown,
         Arpeggiator::pitchOrder,
         2,
         {60},
         {{60}, {72}, {84}, {72}, {60}, {72}, {84}}},
        {"down starts on the lowest key",
         Arpeggiator::down,
         Arpeggiator::pitchOrder,
         0,
         {60, 64, 67},
         {{60}, {67}, {64}, {60}, {67}, {64}}},
        {"down over an octave",
         Arpeggiator::down,
         Arpeggiator::pitchOrder,
         1,
         {64, 60, 67},
         {{60}, {79}, {76}, {72}, {67}, {64}, {60}, {79}}},
        {"up, play order",
         Arpeggiator::up,
         Arpeggiator::playOrder,
         0,
         {67, 60, 64},
         {{67}, {60}, {64}, {67}, {60}}},
        {"down, play order",
         Arpeggiator::down,
         Arpeggiator::playOrder,
         0,
         {67, 60, 64},
         {{67}, {64}, {60}, {67}, {64}}},
        {"octaves above 127 fold down",
         Arpeggiator::up,
         Arpeggiator::pitchOrder,
         3,
         // clang-format off
         {100},
         {{100}, {112}, {124}, {124}, {100}}},
        {"chords up", Arpeggiator::up, Arpeggiator::chordOrder, 1, {64, 60}, {{64, 60}, {76, 72}, {64, 60}}},
        // clang-format on
        {"chords up and down",
         Arpeggiator::upDown,
         Arpeggiator::chordOrder,
         2,
         // clang-format off
         {60},
         {{60}, {72}, {84}, {72}, {60}, {72}, {84}}},
        {"chords down", Arpeggiator::down, Arpeggiator::chordOrder, 2, {60}, {{60}, {84}, {72}, {60}, {84}}},
        // clang-format on
        {"chord notes fold into the top octave",
         Arpeggiator::up,
         Arpeggiator::chordOrder,
         1,
         {100, 120},
         {{100, 120}, {112, 120}, {100, 120}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new arpeggiator and an empty record.
        startAfresh();
        set(Arpeggiator::modeSlot, float(c.mode));
        set(Arpeggiator::orderSlot, float(c.order));
        set(Arpeggiator::rangeSlot, float(c.range));
        // Every press must be consumed while the arpeggiator is on.
        for (int key : c.keys)
            EXPECT_TRUE(press(key));

        // The first step plays at tick 0, so N × 250 ticks hold exactly N steps.
        tick(long(c.expected.size()) * ticksPerFreeStep);
        EXPECT_EQ(firstOf(steps(), c.expected.size()), c.expected);
    }
}

TEST_F(ArpeggiatorTest, EachStepStopsThePreviousNotes)
{
    set(Arpeggiator::modeSlot, Arpeggiator::up);
    press(60);
    press(64);
    tick(3 * ticksPerFreeStep);

    // A running count of note-ons minus note-offs: at most one note sounds at any time, and
    // exactly one is still sounding at the end.
    int soundingNow = 0;
    for (const auto& e : events)
    {
        if ((e.status & 0xF0) == 0x80)
            --soundingNow;
        else if ((e.status & 0xF0) == 0x90)
            ++soundingNow;
        EXPECT_LE(soundingNow, 1);
    }
    EXPECT_EQ(soundingNow, 1);
}

TEST_F(ArpeggiatorTest, RandomModeStaysWithinTheKeysAndOctaves)
{
    set(Arpeggiator::modeSlot, Arpeggiator::random);
    set(Arpeggiator::rangeSlot, 1.0f);
    press(60);
    press(64);
    press(67);
    // 200 steps over six possible notes, about 33 each on average; every note must come up more
    // than ten times.
    tick(200 * ticksPerFreeStep);

    const std::vector<int> allowed = {60, 64, 67, 72, 76, 79};
    std::vector<int> seen(128, 0);
    for (int n : notes())
    {
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), n), allowed.end()) << n;
        ++seen[size_t(n)];
    }
    for (int n : allowed)
        EXPECT_GT(seen[size_t(n)], 10) << n;
}

TEST_F(ArpeggiatorTest, ClocksSetTheStepInterval)
{
    struct Case
    {
        const char* name;
        int clock;
        float stepIndex, rateOrTempo, sampleRate;
        long ticksPerStep;
    };
    // Ticks per step: 90 bpm is 1.5 beats a second, so 3/4 beat takes 0.5 s, which is 1500 ticks
    // at 48 kHz and 3000 at 96 kHz. 150 bpm makes 1/4 beat 0.1 s, which is 300 ticks.
    const Case cases[] = {
        // clang-format off
        {"free, 12 Hz", Arpeggiator::freeClock, 12, 12.0f, 48000.0f, 250},
        {"internal, 90 bpm, 3/4 beat", Arpeggiator::internalClock, 12, 90.0f, 48000.0f, 1500},
        // The internal tempo keeps its speed when the sample rate changes afterwards.
        {"internal at 96 kHz", Arpeggiator::internalClock, 12, 90.0f, 96000.0f, 3000},
        {"host stopped, 150 bpm, 1/4 beat", Arpeggiator::hostClock, 17, 150.0f, 48000.0f, 300},
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        startAfresh();
        set(Arpeggiator::stepSlot, c.stepIndex);
        set(Arpeggiator::freeRateSlot, c.rateOrTempo);
        set(Arpeggiator::tempoSlot, c.rateOrTempo);
        set(Arpeggiator::clockSlot, float(c.clock));
        // Set after the parameters, as the 96 kHz case requires.
        arp.setSampleRate(c.sampleRate);
        // The transport is reported as stopped, and the host-clock case still expects steps at the
        // given tempo.
        arp.syncToHost(0.0, c.rateOrTempo, false);
        press(60);
        // The five extra ticks let the step near tick 10 × ticksPerStep land inside the run,
        // despite the one-tick tolerance.
        tick(10 * c.ticksPerStep + 5);

        const auto ticks = stepTicks();
        ASSERT_GE(ticks.size(), 10u);
        EXPECT_EQ(ticks[0], 0); // the first key steps at once
        for (size_t i = 1; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i] - ticks[i - 1], c.ticksPerStep, 1) << "step " << i;
    }
}

TEST_F(ArpeggiatorTest, HostClockStepsOnTheBeatGrid)
{
    set(Arpeggiator::clockSlot, Arpeggiator::hostClock);
    set(Arpeggiator::stepSlot, 17.0f); // a quarter of a beat
    set(Arpeggiator::modeSlot, Arpeggiator::up);
    arp.syncToHost(0.1, 120.0, true);
    press(60);
    press(64);
    press(67);

    // 300 blocks at 120 bpm are about 6.4 beats, with the host running straight on from beat 0.1.
    playHost(300, 120.0, [](double beat) { return 0.1 + beat; });

    const double chunkBeats = arp.getBeatsPerChunk();
    const auto ons = noteOns();
    ASSERT_GE(ons.size(), 20u);
    long previousStep = 0; // the first grid point after 0.1 is step 1 (0.25 beat)
    for (size_t i = 0; i < ons.size(); ++i)
    {
        // The grid index of the step's start. Each note-on must start within one chunk after its
        // grid point, on the next grid point after the previous one, with the three keys in turn.
        const long gridStep = std::lround(std::floor(ons[i].position / 0.25));
        EXPECT_LT(ons[i].position - gridStep * 0.25, chunkBeats) << "late step " << i;
        EXPECT_EQ(gridStep, previousStep + 1) << "step " << i;
        previousStep = gridStep;
        EXPECT_EQ(ons[i].data1, (std::vector<int>{60, 64, 67})[i % 3]);
    }
}

TEST_F(ArpeggiatorTest, BarResetRestartsThePatternOnTheBar)
{
    struct Case
    {
        float barReset;
        std::vector<double> beats;
        std::vector<int> notes;
    };
    // Three-beat steps: with a reset every bar no step crosses the bar line.
    const Case cases[] = {
        {1.0f, {0, 3, 4, 7, 8, 11, 12}, {60, 64, 60, 64, 60, 64, 60}},
        {0.0f, {0, 3, 6, 9, 12}, {60, 64, 67, 60, 64}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.barReset);
        startAfresh();
        set(Arpeggiator::clockSlot, Arpeggiator::hostClock);
        set(Arpeggiator::stepSlot, 6.0f); // three beats
        set(Arpeggiator::barResetSlot, c.barReset);
        set(Arpeggiator::modeSlot, Arpeggiator::up);
        arp.syncToHost(0.0, 120.0, true);
        press(60);
        press(64);
        press(67);

        playHost(610, 120.0, [](double beat) { return beat; }); // 13 beats

        const auto ons = noteOns();
        std::vector<double> beats;
        // The small offset keeps a position a hair below a whole beat from flooring to the beat
        // before it.
        for (const auto& e : ons)
            beats.push_back(std::floor(e.position + 1e-9));
        // With a reset every bar, the expected beats show four-beat bars: steps at 0 and 3, then
        // the pattern restarts on each bar line at 4, 8 and 12. Without the reset, the steps run
        // every three beats.
        EXPECT_EQ(beats, c.beats);
        EXPECT_EQ(notes(), c.notes);
    }
}

TEST_F(ArpeggiatorTest, FollowsTheHostLoop)
{
    set(Arpeggiator::clockSlot, Arpeggiator::hostClock);
    set(Arpeggiator::stepSlot, 14.0f); // half a beat
    set(Arpeggiator::modeSlot, Arpeggiator::up);
    press(60);
    press(62);
    press(64);

    // A two-beat loop whose end falls inside a host block.
    arp.setHostLoop(0.0, 2.0, true);
    // 375 blocks of about 0.0213 beats make 8 beats, four passes of the loop, with the host
    // position wrapping at 2.
    playHost(375, 120.0, [](double beat) { return std::fmod(beat, 2.0); }); // four loops

    const double chunkBeats = arp.getBeatsPerChunk();
    const auto ons = noteOns();
    ASSERT_EQ(ons.size(), 16u);
    for (size_t i = 0; i < ons.size(); ++i)
    {
        // Step i must fall on half-beat i mod 4 of the loop, and within one chunk after it.
        const double gridBeat = 0.5 * double(i % 4);
        EXPECT_GE(ons[i].position, gridBeat - 1e-9) << "step " << i;
        EXPECT_LT(ons[i].position, gridBeat + chunkBeats) << "step " << i;
        // The loop start is a step at beat 0, which restarts the pattern.
        EXPECT_EQ(ons[i].data1, (std::vector<int>{60, 62, 64, 60})[i % 4]) << "step " << i;
    }
}

TEST_F(ArpeggiatorTest, PedalKeepsReleasedKeysUntilANewKey)
{
    set(Arpeggiator::modeSlot, Arpeggiator::up);
    EXPECT_TRUE(pedal(true));
    press(60);
    press(64);
    release(60);
    release(64);
    tick(4 * ticksPerFreeStep);
    EXPECT_EQ(notes(), (std::vector<int>{60, 64, 60, 64}));
    // Both released keys stay held while the pedal is down.
    EXPECT_EQ(arp.getHeldCount(), 2);

    events.clear();
    press(67); // every key was released under the pedal: the new one replaces them
    tick(2 * ticksPerFreeStep);
    EXPECT_EQ(notes(), (std::vector<int>{67, 67}));

    release(67);
    EXPECT_FALSE(pedal(false)); // the engine sees the pedal going up
    EXPECT_EQ(arp.getHeldCount(), 0);
    events.clear();
    tick(2 * ticksPerFreeStep);
    EXPECT_TRUE(noteOns().empty());
}

TEST_F(ArpeggiatorTest, KeysEnterTheListWhileOffAndPlayWhenSwitchedOn)
{
    set(Arpeggiator::onSlot, 0.0f);
    set(Arpeggiator::modeSlot, Arpeggiator::up);
    set(Arpeggiator::velocityModeSlot, 1.0f);
    EXPECT_FALSE(press(64, 90)); // off: the engine plays the key itself
    EXPECT_FALSE(press(60, 30));
    tick(3 * ticksPerFreeStep);
    EXPECT_TRUE(noteOns().empty());
    EXPECT_EQ(arp.getHeldCount(), 2);
    EXPECT_EQ(arp.getHeldKey(0), 64);
    // The key velocities are stored while the arpeggiator is off, too.
    EXPECT_EQ(arp.getKeyVelocity(60), 30);

    events.clear();
    set(Arpeggiator::onSlot, 1.0f);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].status, 0xB0); // all notes off for the engine
    EXPECT_EQ(events[0].data1, 123);
    tick(1);
    // Up mode plays 60 first at the first tick, even though 64 was pressed first.
    EXPECT_EQ(notes(), (std::vector<int>{60})); // at once
}

TEST_F(ArpeggiatorTest, SwitchingOffForgetsTheSoundingNote)
{
    press(60);
    tick(1);
    ASSERT_EQ(notes(), (std::vector<int>{60}));

    // The engine silences everything and replays the held keys without an attack; a
    // later note-off for the arpeggiator's last note would cut the replayed key 60.
    set(Arpeggiator::onSlot, 0.0f);
    events.clear();
    tick(3 * ticksPerFreeStep);
    // No message at all follows: neither a note-off for the last note nor any new step, while the
    // key stays in the list.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(arp.getHeldCount(), 1);
}

TEST_F(ArpeggiatorTest, VelocityModes)
{
    struct Case
    {
        float mode;
        std::vector<int> velocities;
    };
    // Mode 0 gives every step the same velocity, 90 here; mode 1 gives each step its own key's
    // velocity, so the steps 60, 64, 60 get 30, 90, 30.
    const Case cases[] = {{0.0f, {90, 90, 90}}, {1.0f, {30, 90, 30}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        startAfresh();
        set(Arpeggiator::modeSlot, Arpeggiator::up);
        set(Arpeggiator::velocityModeSlot, c.mode);
        press(60, 30);
        press(64, 90);
        tick(3 * ticksPerFreeStep);
        std::vector<int> velocities;
        for (const auto& e : noteOns())
            velocities.push_back(e.data2);
        EXPECT_EQ(velocities, c.velocities);
    }
}

TEST_F(ArpeggiatorTest, KeyBytesAreMaskedToSevenBits)
{
    set(Arpeggiator::velocityModeSlot, 1.0f);
    EXPECT_TRUE(send(0x95, 60 | 0x80, 77)); // a stray top bit, channel 6
    EXPECT_EQ(arp.getHeldKey(0), 60);
    EXPECT_EQ(arp.getKeyVelocity(60), 77);
    tick(1);
    ASSERT_EQ(noteOns().size(), 1u);
    EXPECT_EQ(noteOns()[0].data1, 60);
    EXPECT_EQ(noteOns()[0].data2, 77);

    // A note-off on channel 6 with the same stray bit removes the key.
    send(0x85, 60 | 0x80, 0);
    EXPECT_EQ(arp.getHeldCount(), 0);
}

TEST_F(ArpeggiatorTest, AllNotesOffStopsThePattern)
{
    // Both all-notes-off (123) and all-sound-off (120) must send a note-off for the sounding note
    // and then a reset-all-controllers message (121).
    for (uint8_t controller : {uint8_t{123}, uint8_t{120}})
    {
        SCOPED_TRACE(int(controller));
        events.clear();
        press(60);
        press(64);
        tick(ticksPerFreeStep);
        const int sounding = arp.getLastNote();
        ASSERT_GE(sounding, 0);

        events.clear();
        EXPECT_FALSE(send(0xB0, controller, 0)); // the engine acts on it too
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].status, 0x80);
        EXPECT_EQ(events[0].data1, sounding);
        EXPECT_EQ(events[1].status, 0xB0);
        EXPECT_EQ(events[1].data1, 121);
        EXPECT_EQ(arp.getHeldCount(), 0);

        tick(2 * ticksPerFreeStep);
        EXPECT_TRUE(noteOns().empty());
    }
}

// A reset of the controllers (hosts send one at every transport stop) leaves the pedal
// where "Hold" puts it: with Hold on, the keys released under it stay in the pattern;
// without it the pedal goes up and takes them away.
TEST_F(ArpeggiatorTest, ResetOfTheControllersKeepsTheKeysHeldByHold)
{
    for (const bool hold : {true, false})
    {
        SCOPED_TRACE(hold ? "Hold on" : "pedal only");
        startAfresh();
        set(Arpeggiator::modeSlot, Arpeggiator::up);
        arp.setHold(hold);
        pedal(true); // the engine presses the pedal for "Hold" in the same way
        press(60);
        press(64);
        release(60);
        release(64);

        EXPECT_FALSE(send(0xB0, 121, 0)); // the engine resets its controllers too
        EXPECT_EQ(arp.isPedalDown(), hold);
        EXPECT_EQ(arp.getHeldCount(), hold ? 2 : 0);
        tick(2 * ticksPerFreeStep);
        EXPECT_EQ(notes(), hold ? (std::vector<int>{60, 64}) : std::vector<int>{});
    }
}

TEST_F(ArpeggiatorTest, FullQueueDropsNewMessagesInsteadOfWrapping)
{
    set(Arpeggiator::orderSlot, Arpeggiator::chordOrder);
    // In chord order, 100 held keys make each step a single chord of 100 notes.
    for (int key = 0; key < 100; ++key)
        press(key);

    // Two steps without draining: 100 note-ons, then 100 note-offs and 100 note-ons.
    for (int i = 0; i < ticksPerFreeStep + 2; ++i)
        arp.tick();

    int drained = 0, firstOns = 0;
    uint8_t msg[3];
    while (arp.popMessage(msg))
    {
        if (drained < 100 && (msg[0] & 0xF0) == 0x90)
            ++firstOns;
        ++drained;
    }
    // The queue holds one message fewer than its size, and the first 100 must still be the first
    // step's note-ons: once the queue is full, new messages are dropped rather than written over
    // the oldest.
    EXPECT_EQ(drained, Arpeggiator::queueSize - 1);
    EXPECT_EQ(firstOns, 100);
}
