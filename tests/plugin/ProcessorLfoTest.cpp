// The engine LFO driven through the processor: "LFO Rate" as a free rate, and "LFO
// Sync" locked to the host's tempo and song position.
#include "ProcessorTestSupport.h"

namespace
{
using ravo::test::ProcessorRig;
using ravo::test::ScriptedPlayHead;

constexpr double phaseScale = 4294967296.0; // one LFO cycle

// Renders `seconds` and returns the LFO's speed in cycles per second, from the phase
// moves between block boundaries (each far below a cycle, so none is ambiguous).
double measureLfoHz(ProcessorRig& rig, double seconds)
{
    auto& lfo = rig.engine().lfo;
    std::uint32_t previous = lfo.getPhase();
    double cycles = 0.0;
    const int blocks = static_cast<int>(seconds * rig.sampleRate / rig.blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        rig.renderBlock();
        const std::uint32_t phase = lfo.getPhase();
        cycles += static_cast<double>(static_cast<std::uint32_t>(phase - previous)) / phaseScale;
        previous = phase;
    }
    return cycles * rig.sampleRate / (static_cast<double>(blocks) * rig.blockSize);
}

struct FreeRateCase
{
    const char* name;
    float rate;        // "LFO Rate"
    float engineValue; // LFORATE
    double hz;

    friend void PrintTo(const FreeRateCase& c, std::ostream* out) { *out << c.name; }
};

class ProcessorLfoFreeRate : public ::testing::TestWithParam<FreeRateCase>
{
};

TEST_P(ProcessorLfoFreeRate, RunsAtTheTableRate)
{
    const auto c = GetParam();
    ProcessorRig rig(48000.0, 256);
    rig.setOn("LFO Sync", false);
    rig.set("LFO Rate", c.rate);
    rig.set("DCO LFO", 0.3f);
    rig.noteOn(60);
    rig.renderBlock();
    EXPECT_FLOAT_EQ(rig.engine().params[6], c.engineValue);

    const double hz = measureLfoHz(rig, 2.0);
    EXPECT_NEAR(hz / c.hz, 1.0, 0.005) << "measured " << hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Table, ProcessorLfoFreeRate,
                         ::testing::Values(FreeRateCase{"Slowest", 0.0f, 0.0f, 0.02},
                                           FreeRateCase{"Middle", 0.5f, 5.0f, 3.7},
                                           FreeRateCase{"Fastest", 1.0f, 10.0f, 30.0}),
                         ::testing::PrintToStringParamName());

// One beat per cycle: 2 Hz at 120 beats per minute and 1.5 Hz at 90, from the tempo alone
// while the host is stopped.
TEST(ProcessorLfoSync, OneBeatFollowsTheHostTempo)
{
    for (const double bpm : {120.0, 90.0})
    {
        ProcessorRig rig(48000.0, 256);
        ScriptedPlayHead head;
        head.bpm = bpm;
        head.playing = false;
        rig.usePlayHead(head);
        rig.setOn("LFO Sync", true);
        rig.set("LFO Rate", 0.5f); // LFOSTEP 11.5: one beat
        rig.noteOn(60);
        rig.renderBlock();
        ASSERT_FLOAT_EQ(rig.engine().params[38], 11.5f);

        const double hz = measureLfoHz(rig, 2.0);
        EXPECT_NEAR(hz, bpm / 60.0, 1e-3) << bpm;
    }
}

// While the host plays, the phase follows the song position: at every block boundary
// the LFO is where the beat is (within the engine's one chunk of lookahead).
TEST(ProcessorLfoSync, PhaseFollowsTheSongPositionWhilePlaying)
{
    ProcessorRig rig(48000.0, 256);
    ScriptedPlayHead head;
    head.ppq = 3.3;
    rig.usePlayHead(head);
    rig.setOn("LFO Sync", true);
    rig.set("LFO Rate", 0.5f);
    rig.noteOn(60);

    double worst = 0.0;
    for (int b = 0; b < 400; ++b)
    {
        rig.renderBlock();
        const double lfoCycle = rig.engine().lfo.getPhase() / phaseScale;
        const double beat = head.ppq - std::floor(head.ppq);
        worst = std::max(worst, std::abs(std::remainder(lfoCycle - beat, 1.0)));
        if (b == 150)
            head.ppq += 0.37; // the host jumps: the LFO must jump with it
    }
    EXPECT_LT(worst, 2e-3);
}
} // namespace
