// The arpeggiator played through the processor with a host transport at 120 beats per
// minute: which notes the voices sound at each step, and when the steps fall.
#include "ProcessorTestSupport.h"
#include "support/RavoProcessorTestAccess.h"

#include <functional>
#include <limits>
#include <set>

namespace
{
using ravo::test::ProcessorRig;
using ravo::test::ScriptedPlayHead;

constexpr double stepBeats = 0.25;
// "Arpeggiator Rate" synced: LFOSTEP-style index 17 is a step of a quarter beat.
constexpr float quarterBeatRate = 17.5f / 23.0f;

struct Step
{
    std::vector<int> notes; // the gated notes just after the step
    double beat;            // the host position at the start of the block that took it
};

// A rig with the host playing, the arpeggiator on (synced to the host, a step per quarter
// beat) and a C major chord held.
class ArpRig
{
public:
    explicit ArpRig(const std::function<void(ProcessorRig&)>& configure = {})
    {
        head.ppq = 0.1;
        rig.usePlayHead(head);
        rig.setOn("Arpeggiator Sync", true);
        rig.set("Arpeggiator Rate", quarterBeatRate);
        rig.setIndex("Arpeggiator Bar Reset", 3);  // OFF
        rig.setIndex("Arpeggiator Note Order", 2); // PITCH
        rig.setIndex("Arpeggiator Range", 3);      // 1 OCT
        if (configure)
            configure(rig);
        rig.setOn("Arpeggiator Enable", true);
        rig.renderBlock();
    }

    void hold(std::initializer_list<int> keys)
    {
        for (const int k : keys)
            rig.noteOn(k, 100);
    }

    // Renders until `count` steps have been taken; a step is a move of the arpeggiator's
    // next-step position.
    std::vector<Step> steps(int count)
    {
        std::vector<Step> out;
        auto& arp = rig.engine().arpeggiator;
        double next = arp.getNextStep();
        for (int guard = 0; static_cast<int>(out.size()) < count && guard < 100000; ++guard)
        {
            const double beat = head.ppq;
            rig.renderBlock();
            if (arp.getNextStep() != next)
            {
                next = arp.getNextStep();
                out.push_back({rig.gatedNotes(), beat});
            }
        }
        return out;
    }

    ScriptedPlayHead head;
    ProcessorRig rig{48000.0, 64};
};

// The grid position a step belongs to: blocks are far shorter than a step.
double gridBeat(const Step& s)
{
    return std::round(s.beat / stepBeats) * stepBeats;
}

std::vector<int> singleNotes(const std::vector<Step>& steps)
{
    std::vector<int> notes;
    for (const auto& s : steps)
        notes.push_back(s.notes.size() == 1 ? s.notes[0] : -static_cast<int>(s.notes.size()));
    return notes;
}

struct PatternCase
{
    const char* label;
    int mode;  // "Arpeggiator Mode" index: 0 RANDOM, 1 DOWN, 2 UP & DOWN, 3 UP
    int range; // "Arpeggiator Range" index: 3 "1 OCT", 2 "2 OCT"
    int order; // "Arpeggiator Note Order" index: 0 CHORD, 1 PLAY, 2 PITCH
    std::vector<int> keys;
    std::vector<int> expected;
};

void PrintTo(const PatternCase& c, std::ostream* os)
{
    *os << c.label;
}

class ProcessorArpeggiator : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(ProcessorArpeggiator, PlaysThePatternOnTheTempoGrid)
{
    const auto& c = GetParam();
    ArpRig arp(
        [&](ProcessorRig& rig)
        {
            rig.setIndex("Arpeggiator Mode", c.mode);
            rig.setIndex("Arpeggiator Range", c.range);
            rig.setIndex("Arpeggiator Note Order", c.order);
        });
    for (const int k : c.keys)
        arp.rig.noteOn(k, 100);

    const auto steps = arp.steps(static_cast<int>(c.expected.size()));
    ASSERT_EQ(steps.size(), c.expected.size());
    EXPECT_EQ(singleNotes(steps), c.expected);

    // Each step falls in the block that crosses a multiple of a quarter beat, or in the
    // next one when the line lies in the engine's last rendered chunk of 16 samples.
    const double blockBeats = arp.rig.blockSize / arp.rig.sampleRate * 2.0;
    const double chunkBeats = 16.0 / arp.rig.sampleRate * 2.0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const double grid = gridBeat(steps[i]);
        EXPECT_GE(grid, steps[i].beat - chunkBeats - 1e-9)
            << "step in the block starting at beat " << steps[i].beat;
        EXPECT_LE(grid, steps[i].beat + blockBeats + 1e-9)
            << "step in the block starting at beat " << steps[i].beat;
        if (i > 0)
            EXPECT_DOUBLE_EQ(grid - gridBeat(steps[i - 1]), stepBeats);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ProcessorArpeggiator,
    ::testing::Values(PatternCase{"UpOneOctave", 3, 3, 2, {64, 60, 67}, {60, 64, 67, 60, 64, 67, 60}},
                      PatternCase{"UpTwoOctaves", 3, 2, 2, {64, 60, 67}, {60, 64, 67, 72, 76, 79, 60, 64}},
                      // Down starts from the lowest key after a restart, then walks down.
                      PatternCase{"DownOneOctave", 1, 3, 2, {64, 60, 67}, {60, 67, 64, 60, 67, 64, 60}},
                      PatternCase{
                          "UpAndDownOneOctave", 2, 3, 2, {64, 60, 67}, {60, 64, 67, 64, 60, 64, 67, 64}},
                      PatternCase{"UpInPlayOrder", 3, 3, 1, {67, 60, 64}, {67, 60, 64, 67, 60, 64}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ProcessorArpeggiatorModes, RandomStaysWithinTheChordAndItsOctaves)
{
    ArpRig arp(
        [](ProcessorRig& rig)
        {
            rig.setIndex("Arpeggiator Mode", 0);
            rig.setIndex("Arpeggiator Range", 2); // 2 OCT
        });
    arp.hold({60, 64, 67});
    const auto notes = singleNotes(arp.steps(40));

    const std::set<int> allowed{60, 64, 67, 72, 76, 79};
    std::set<int> seen;
    for (const int n : notes)
    {
        EXPECT_TRUE(allowed.count(n) == 1) << n;
        seen.insert(n);
    }
    EXPECT_GE(seen.size(), 4u) << "forty random steps should visit most of the six notes";
}

TEST(ProcessorArpeggiatorModes, ChordOrderPlaysTheWholeChordPerStep)
{
    ArpRig arp(
        [](ProcessorRig& rig)
        {
            rig.setIndex("Arpeggiator Mode", 3);
            rig.setIndex("Arpeggiator Range", 2);
            rig.setIndex("Arpeggiator Note Order", 0); // CHORD
        });
    arp.hold({60, 64, 67});
    const auto steps = arp.steps(4);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].notes, (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(steps[1].notes, (std::vector<int>{72, 76, 79}));
    EXPECT_EQ(steps[2].notes, (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(steps[3].notes, (std::vector<int>{72, 76, 79}));
}

// Sixteen steps to a bar and three keys: without a reset each bar starts on another key;
// with "1 BAR" every step on a bar line plays the lowest key again.
TEST(ProcessorArpeggiatorModes, BarResetRestartsThePatternOnTheBar)
{
    for (const bool reset : {true, false})
    {
        ArpRig arp(
            [&](ProcessorRig& rig)
            {
                rig.setIndex("Arpeggiator Mode", 3);
                rig.setIndex("Arpeggiator Bar Reset", reset ? 2 : 3); // "1 BAR" or OFF
            });
        arp.hold({60, 64, 67});
        const auto steps = arp.steps(16 * 4 + 2);

        std::vector<int> onBars;
        for (size_t i = 0; i + 1 < steps.size(); ++i)
        {
            const double grid = gridBeat(steps[i]);
            if (grid > 0.0 && std::fmod(grid, 4.0) == 0.0)
            {
                onBars.push_back(steps[i].notes.at(0));
                if (reset)
                    EXPECT_EQ(steps[i + 1].notes.at(0), 64) << "the pattern goes on from the lowest key";
            }
        }
        ASSERT_GE(onBars.size(), 3u);
        const bool allLowest = std::all_of(onBars.begin(), onBars.end(), [](int n) { return n == 60; });
        EXPECT_EQ(allLowest, reset) << (reset ? "with" : "without") << " bar reset";
    }
}

// Switching the arpeggiator off while the keys are held: the chord sounds again at once,
// at its sustain level rather than through a new attack.
TEST(ProcessorArpeggiatorModes, SwitchingOffRestartsTheHeldChordWithoutAttack)
{
    ArpRig arp(
        [](ProcessorRig& rig)
        {
            rig.setIndex("Arpeggiator Mode", 3);
            rig.set("ENV1 Attack", 0.6f); // an attack long enough to hear
        });
    arp.hold({60, 64, 67});
    arp.steps(6);

    arp.rig.setOn("Arpeggiator Enable", false);
    const auto restarted = arp.rig.render(arp.rig.samples(0.05));
    EXPECT_EQ(arp.rig.gatedNotes(), (std::vector<int>{60, 64, 67}));
    auto& engine = arp.rig.engine();
    for (int i = 0; i < engine.voiceCount; ++i)
        if (engine.voices[i].gate > 0.0f)
            EXPECT_EQ(engine.voices[i].env1.stage, ravo::EnvelopeStage::DecaySustain)
                << "note " << engine.voices[i].note;

    // Level: the restarted chord is at full level after 50 ms; a new note with this attack
    // would still be rising.
    const auto later = arp.rig.render(arp.rig.samples(0.5));
    const auto half = restarted.size() / 2;
    EXPECT_GT(ravo::test::rms(restarted, half), 0.5 * ravo::test::rms(later, later.size() / 2));
}
} // namespace

namespace
{
// Hosts send all notes off (controller 123) when their transport stops, and the
// arpeggiator answers it with a reset of the controllers. With "Hold" on, the key it held
// keeps sounding after that and keys released later are still held; without "Hold" the
// reset lifts the pedal. The wheels go back to rest either way.
TEST(ProcessorHold, HoldKeepsHoldingThroughTheHostsAllNotesOff)
{
    for (const bool hold : {true, false})
    {
        SCOPED_TRACE(hold ? "Hold on" : "pedal only");
        ProcessorRig rig;
        auto& engine = rig.engine();
        rig.setOn("Hold", hold);
        if (!hold)
            rig.controller(64, 127);
        rig.noteOn(60);
        rig.render(rig.samples(0.05));
        rig.noteOff(60);
        rig.controller(1, 100);
        rig.midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 0);
        rig.render(rig.samples(0.05));
        ASSERT_EQ(rig.gatedNotes(), (std::vector<int>{60}));

        rig.controller(123, 0);
        rig.render(rig.samples(0.1));
        EXPECT_EQ(engine.sustainOn, hold);
        EXPECT_EQ(engine.modWheel.load(), 0.0f);
        EXPECT_EQ(engine.pitchBend.load(), 0.0f);
        EXPECT_EQ(rig.gatedNotes(), hold ? std::vector<int>{60} : std::vector<int>{});

        rig.noteOn(64);
        rig.render(rig.samples(0.05));
        rig.noteOff(64);
        const auto after = rig.render(rig.samples(0.2));
        EXPECT_EQ(rig.gatedNotes(), hold ? (std::vector<int>{60, 64}) : std::vector<int>{});
        if (hold)
            EXPECT_GT(ravo::test::rms(after, after.size() / 2), 0.01) << "the held keys still sound";
    }
}

// What a host reports that the arpeggiator, the LFO and the echo cannot use: a tempo
// that is not finite and positive counts as 120 beats per minute, a position that is not
// finite as 0, for all three alike.
struct HostReport
{
    const char* label;
    double bpm, ppq;
    bool playing;
    double usableBpm, usablePpq; // what the report counts as
};

void PrintTo(const HostReport& r, std::ostream* os)
{
    *os << r.label;
}

// What followed from 0.3 s of one host report repeated for every block: the arpeggiator
// plays a held chord on the host clock and the LFO runs synchronised.
struct Followed
{
    std::vector<std::vector<int>> notes; // after each block
    float arpTempo;
    double arpPosition;
    uint32_t lfoPhase;
    int32_t lfoIncrement;
    double echoTempo;
};

Followed follow(double bpm, double ppq, bool playing)
{
    ScriptedPlayHead head;
    head.bpm = bpm;
    head.ppq = ppq;
    head.playing = playing;
    ProcessorRig rig(48000.0, 64);
    rig.usePlayHead(head);
    rig.setOn("Arpeggiator Sync", true);
    rig.set("Arpeggiator Rate", quarterBeatRate);
    rig.setOn("LFO Sync", true);
    rig.setOn("Arpeggiator Enable", true);
    rig.noteOn(60);
    rig.noteOn(67);

    Followed f{};
    for (int block = 0; block < 225; ++block)
    {
        head.ppq = ppq; // the same report every time
        rig.renderBlock();
        f.notes.push_back(rig.gatedNotes());
    }
    auto& engine = rig.engine();
    f.arpTempo = engine.arpeggiator.getTempo();
    f.arpPosition = engine.arpeggiator.getPosition();
    f.lfoPhase = engine.lfo.getPhase();
    f.lfoIncrement = engine.lfo.getSyncIncrement();
    f.echoTempo = RavoProcessorTestAccess::echo(rig.proc()).getTempo();
    return f;
}

class UnusableHostTiming : public ::testing::TestWithParam<HostReport>
{
};

TEST_P(UnusableHostTiming, CountsAsTheUsableValue)
{
    const auto& r = GetParam();
    const auto got = follow(r.bpm, r.ppq, r.playing);
    const auto want = follow(r.usableBpm, r.usablePpq, r.playing);
    EXPECT_EQ(got.arpTempo, want.arpTempo);
    EXPECT_EQ(got.arpPosition, want.arpPosition);
    EXPECT_EQ(got.lfoPhase, want.lfoPhase);
    EXPECT_EQ(got.lfoIncrement, want.lfoIncrement);
    EXPECT_EQ(got.echoTempo, want.echoTempo);
    EXPECT_EQ(got.notes, want.notes);
    EXPECT_EQ(got.echoTempo, r.usableBpm);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Reports, UnusableHostTiming,
    ::testing::Values(HostReport{"TempoNaN", nan, 1.5, false, 120.0, 1.5},
                      HostReport{"TempoInfinite", infinity, 1.5, false, 120.0, 1.5},
                      HostReport{"TempoMinusInfinite", -infinity, 1.5, true, 120.0, 1.5},
                      HostReport{"TempoZero", 0.0, 1.5, false, 120.0, 1.5},
                      HostReport{"TempoNegative", -90.0, 1.5, true, 120.0, 1.5},
                      HostReport{"PositionNaN", 140.0, nan, true, 140.0, 0.0},
                      HostReport{"PositionInfinite", 140.0, infinity, true, 140.0, 0.0},
                      HostReport{"PositionMinusInfinite", 140.0, -infinity, true, 140.0, 0.0},
                      HostReport{"PositionBeyondAnySong", 140.0, 1.0e30, true, 140.0, 0.0},
                      HostReport{"PositionFarBeforeZero", 140.0, -1.0e19, true, 140.0, 0.0},
                      HostReport{"BothUnusable", nan, nan, true, 120.0, 0.0}),
    [](const auto& info) { return std::string(info.param.label); });
} // namespace
