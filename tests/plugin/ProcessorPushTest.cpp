// Host parameter values reach the engine, the chorus and the effects: the values the
// push and the change callback deliver, the chorus switches, the echo timing and the
// power switch.
#include "ProcessorTestSupport.h"
#include "support/RavoProcessorTestAccess.h"

namespace
{
namespace E = ravo::EngineParam;
using ravo::test::ProcessorRig;
using ravo::test::ScriptedPlayHead;

// One host setting: a normalised value, or a choice index when `isIndex`.
struct Setting
{
    const char* name;
    float value;
    bool isIndex = false;
};

Setting value(const char* name, float v)
{
    return {name, v, false};
}
Setting index(const char* name, int k)
{
    return {name, static_cast<float>(k), true};
}

struct EngineValue
{
    E::Index index;
    float expected;
};

struct PushCase
{
    const char* label;
    std::vector<Setting> settings;
    std::vector<EngineValue> expected;
};

void PrintTo(const PushCase& c, std::ostream* os)
{
    *os << c.label;
}

void apply(ProcessorRig& rig, const std::vector<Setting>& settings)
{
    for (const auto& s : settings)
    {
        if (s.isIndex)
            rig.setIndex(s.name, static_cast<int>(s.value));
        else
            rig.set(s.name, s.value);
    }
}

class ParameterPush : public ::testing::TestWithParam<PushCase>
{
};

// The value is set off the audio thread, before any block: both roads (the push at the
// block start, and the change callback's queue) must have delivered it after one block.
TEST_P(ParameterPush, DeliversTheScaledEngineValue)
{
    ProcessorRig rig;
    apply(rig, GetParam().settings);
    rig.renderBlock();

    const auto& params = rig.engine().params;
    for (const auto& e : GetParam().expected)
        EXPECT_NEAR(params[e.index], e.expected, 1e-5f) << "engine index " << e.index;
}

INSTANTIATE_TEST_SUITE_P(
    HostToEngine, ParameterPush,
    ::testing::Values(
        PushCase{"VcfFrequency", {value("VCF Frequency", 0.66f)}, {{E::vcfFreq, 6.6f}}},
        PushCase{"HighpassTop", {value("Highpass", 1.0f)}, {{E::hpf, 3.0f}}},
        PushCase{"DcoModulationEnv2", {index("DCO Modulation", 0)}, {{E::dcoMod, 3.0f}}},
        PushCase{"DcoModulationManual", {index("DCO Modulation", 2)}, {{E::dcoMod, 1.0f}}},
        PushCase{"DcoModulationLfo", {index("DCO Modulation", 3)}, {{E::dcoMod, 2.0f}}},
        PushCase{"VcaModeGate", {value("VCA Mode", 1.0f)}, {{E::vcaMode, 0.0f}}},
        PushCase{"VcfEnvelopeNegative", {value("VCF Envelope Mode", 1.0f)}, {{E::vcfMode, 0.0f}}},
        PushCase{"SubOctave", {index("DCO Suboscillator Octave", 2)}, {{E::subDiv, 2.0f}}},
        PushCase{"LfoWaveSampleAndHold", {index("LFO Wave", 5)}, {{E::lfoShape, 5.0f}}},
        PushCase{"LfoSynced",
                 {value("LFO Sync", 1.0f), value("LFO Rate", 0.5f)},
                 {{E::lfoSync, 1.0f}, {E::lfoStep, 11.5f}}},
        PushCase{"LfoFree",
                 {value("LFO Sync", 0.0f), value("LFO Rate", 0.37f)},
                 {{E::lfoSync, 0.0f}, {E::lfoRate, 3.7f}}},
        PushCase{"Env2Release", {value("ENV2 Release", 0.9f)}, {{E::env2R, 9.0f}}},
        PushCase{"ModDco", {value("Mod DCO", 0.2f)}, {{E::modDco, 2.0f}}},
        PushCase{"TuneTop", {value("Tune", 1.0f)}, {{E::tune, 10.0f}}},
        PushCase{"VolumeBottom", {value("Volume", 0.0f)}, {{E::volume, 0.0f}}},
        // Every other parameter of the block push at once, each at a value of its own, so
        // that a row sending to the wrong index shows up.
        PushCase{"EveryOtherBlockRow",
                 {value("DCO LFO", 0.11f),
                  value("DCO PWM", 0.12f),
                  value("DCO Pulse", 0.0f),
                  value("DCO Saw", 0.0f),
                  value("DCO Suboscillator", 1.0f),
                  value("DCO Suboscillator Volume", 0.13f),
                  value("DCO Noise", 0.14f),
                  value("VCF Resonance", 0.15f),
                  value("VCF Envelope", 0.16f),
                  value("VCF Envelope Source", 1.0f),
                  value("VCF LFO", 0.17f),
                  value("VCF Keyboard Tracking", 0.18f),
                  value("Velocity", 0.19f),
                  value("VCF Velocity", 0.21f),
                  value("LFO Delay", 0.22f),
                  value("VCA Level", 0.23f),
                  value("ENV1 Attack", 0.24f),
                  value("ENV1 Decay", 0.25f),
                  value("ENV1 Sustain", 0.26f),
                  value("ENV1 Release", 0.27f),
                  value("ENV2 Attack", 0.28f),
                  value("ENV2 Decay", 0.29f),
                  value("ENV2 Sustain", 0.31f),
                  value("Glide Legato", 1.0f),
                  value("Glide", 0.32f),
                  value("LFO Trigger", 1.0f),
                  value("Bend DCO", 0.33f),
                  value("Bend VCF", 0.34f),
                  value("Mod VCF", 0.35f)},
                 {{E::dcoLfo, 1.1f},    {E::dcoPwm, 1.2f},    {E::dcoPulse, 0.0f}, {E::dcoSaw, 0.0f},
                  {E::dcoSub, 1.0f},    {E::dcoSubVol, 1.3f}, {E::dcoNoise, 1.4f}, {E::vcfRes, 1.5f},
                  {E::vcfEnv, 1.6f},    {E::vcfEnvSel, 1.0f}, {E::vcfLfo, 1.7f},   {E::vcfKybd, 1.8f},
                  {E::vel2Vol, 1.9f},   {E::vel2Cut, 2.1f},   {E::lfoDelay, 2.2f}, {E::vcaLevel, 2.3f},
                  {E::envA, 2.4f},      {E::envD, 2.5f},      {E::envS, 2.6f},     {E::envR, 2.7f},
                  {E::env2A, 2.8f},     {E::env2D, 2.9f},     {E::env2S, 3.1f},    {E::glideMode, 1.0f},
                  {E::glideRate, 3.2f}, {E::lfoTrig, 1.0f},   {E::bendDco, 3.3f},  {E::bendVcf, 3.4f},
                  {E::modVcf, 3.5f}}},
        // Pushed by the change callback.
        PushCase{"VoicesMost", {index("Voices", 26)}, {{E::poly, 32.0f}}},
        PushCase{"VoicesFewest", {index("Voices", 0)}, {{E::poly, 6.0f}}},
        PushCase{"BarResetOff", {index("Arpeggiator Bar Reset", 3)}, {{E::arpReset, 0.0f}}},
        PushCase{"BarResetFourBars", {index("Arpeggiator Bar Reset", 0)}, {{E::arpReset, 3.0f}}},
        PushCase{"ArpRateSynced",
                 {value("Arpeggiator Sync", 1.0f), value("Arpeggiator Rate", 0.3f)},
                 {{E::arpSync, 2.0f}, {E::arpStep, 6.9f}}},
        PushCase{"ArpRateFree",
                 {value("Arpeggiator Sync", 0.0f), value("Arpeggiator Rate", 0.3f)},
                 {{E::arpSync, 0.0f}, {E::arpRate, 3.0f}}},
        PushCase{"ArpModeRandom", {index("Arpeggiator Mode", 0)}, {{E::arpMode, 3.0f}}},
        PushCase{"ArpModeUp", {index("Arpeggiator Mode", 3)}, {{E::arpMode, 2.0f}}},
        PushCase{"ArpRangeThreeOctaves", {index("Arpeggiator Range", 1)}, {{E::arpRange, 1.0f}}},
        PushCase{"ArpOrderChord", {index("Arpeggiator Note Order", 0)}, {{E::arpOrder, 2.0f}}},
        PushCase{"ArpVelocityLast", {value("Arpeggiator Velocity", 1.0f)}, {{E::arpVelMode, 0.0f}}},
        PushCase{"LfoTriggerModWheel", {index("LFO Trigger Mode", 0)}, {{E::lfoMode, 2.0f}}},
        PushCase{"LfoTriggerAuto", {index("LFO Trigger Mode", 2)}, {{E::lfoMode, 1.0f}}},
        PushCase{"OctaveUp", {index("Octave", 2)}, {{E::octave, 2.0f}}},
        PushCase{"MonophonicOn", {value("Monophonic", 1.0f)}, {{E::mode, 1.0f}}},
        PushCase{"LegatoOn", {value("Legato", 1.0f)}, {{E::trigOff, 0.0f}}},
        PushCase{"UnisonSix", {index("Unison Amount", 5)}, {{E::unison, 5.0f}}},
        PushCase{"UnisonFat", {value("Unison Fat", 0.7f)}, {{E::fatness, 7.0f}}},
        PushCase{"Age", {value("Age", 0.4f)}, {{E::age, 4.0f}}},
        PushCase{"HoldOn", {value("Hold", 1.0f)}, {{E::hold, 1.0f}}},
        PushCase{"ArpOn", {value("Arpeggiator Enable", 1.0f)}, {{E::arpOn, 1.0f}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ParameterPushRoads, BlockPushLeavesCallbackOnlyEngineValuesAlone)
{
    ProcessorRig rig;
    rig.renderBlock();

    // Values the block push must not overwrite: it would undo the engine's own state
    // (voice count, octave, age) on every parameter change.
    auto& engine = rig.engine();
    engine.setParameter(E::poly, 20.0f);
    engine.setParameter(E::octave, 2.0f);
    engine.setParameter(E::age, 7.0f);

    rig.set("VCF Frequency", 0.25f);
    rig.renderBlock();

    EXPECT_FLOAT_EQ(engine.params[E::vcfFreq], 2.5f);
    EXPECT_FLOAT_EQ(engine.params[E::poly], 20.0f);
    EXPECT_FLOAT_EQ(engine.params[E::octave], 2.0f);
    EXPECT_FLOAT_EQ(engine.params[E::age], 7.0f);
}

// Blocks in which nothing changed hand the smoothers nothing; a change after them, by the
// host or by a learned controller inside a block, still reaches its smoother in that next
// block, for every continuous and two-state parameter.
TEST(ParameterPushRoads, EverySmootherTakesAChangeAfterQuietBlocks)
{
    ProcessorRig rig(44100.0, 64);
    auto& parameters = RavoProcessorTestAccess::parameters(rig.proc());
    for (int i = 0; i < RavoParameters::count; ++i)
    {
        auto* parameter = parameters.all[static_cast<size_t>(i)];
        auto* continuous = dynamic_cast<vortel::VortelParameterFloat*>(parameter);
        auto* twoState = dynamic_cast<vortel::VortelParameterBool*>(parameter);
        if (continuous == nullptr && twoState == nullptr)
            continue;
        SCOPED_TRACE(parameter->getName(100));
        const auto& smoother = continuous != nullptr ? continuous->valueSmoother : twoState->valueSmoother;
        const auto value = [&] { return continuous != nullptr ? continuous->get() : twoState->getValue(); };

        rig.renderBlock();
        rig.renderBlock();
        parameter->setValueNotifyingHost(parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        rig.renderBlock();
        EXPECT_EQ(smoother.target, value()) << "set by the host";

        rig.renderBlock();
        rig.proc().setMidiLearnController(i, 20);
        rig.controller(20, parameter->getValue() < 0.5f ? 127 : 0);
        rig.renderBlock();
        EXPECT_EQ(smoother.target, value()) << "set by a learned controller";
        rig.proc().setMidiLearnController(i, -1);
    }
}

// While no block runs (a stopped device) the changes wait for one; far more of them than
// the engine's queue holds still end on the latest values.
TEST(ParameterPushRoads, ChangesPastTheQueuesRoomEndOnTheLatestValues)
{
    ProcessorRig rig;
    for (int i = 0; i < 1000; ++i)
    {
        rig.setIndex("Voices", i % 27);
        rig.setIndex("Unison Amount", i % 6);
    }
    rig.setIndex("Voices", 5);
    rig.renderBlock();

    EXPECT_EQ(rig.engine().params[E::poly], 11.0f);
    EXPECT_EQ(rig.engine().voiceCount, 11);
    EXPECT_EQ(rig.engine().params[E::unison], static_cast<float>(999 % 6));
}

TEST(ParameterPushRoads, DcoLfoExtendedWidensTheDepthRange)
{
    ProcessorRig rig;
    rig.setOn("DCO LFO Extended", true);
    rig.renderBlock();
    EXPECT_FLOAT_EQ(rig.engine().lfoDepthRange, 1.2f);
    rig.setOn("DCO LFO Extended", false);
    rig.renderBlock();
    EXPECT_FLOAT_EQ(rig.engine().lfoDepthRange, 0.2f);
}

// The chorus switches, in sequence: each mode ramps the wet amount to 0.5; switching
// both off keeps the last mode and ramps to dry.
TEST(ParameterPushRoads, ChorusSwitchesSelectModeAndWetTarget)
{
    struct Step
    {
        bool one, two;
        int mode;
        float wet;
    };
    ProcessorRig rig;
    for (const auto s :
         {Step{true, false, 0, 0.5f}, Step{false, true, 1, 0.5f}, Step{true, true, 2, 0.5f},
          Step{false, false, 2, 0.0f}, Step{false, true, 1, 0.5f}, Step{false, false, 1, 0.0f}})
    {
        rig.setOn("Chorus I", s.one);
        rig.setOn("Chorus II", s.two);
        rig.renderBlock();
        EXPECT_EQ(RavoProcessorTestAccess::chorus(rig.proc()).getMode(), s.mode) << s.one << s.two;
        EXPECT_EQ(RavoProcessorTestAccess::chorusWet(rig.proc()).target, s.wet) << s.one << s.two;
    }
}

struct EchoCase
{
    const char* name;
    bool sync;
    float rate;
    double bpm;
    int division;
    float storedRate;
    float delaySeconds;

    friend void PrintTo(const EchoCase& c, std::ostream* out) { *out << c.name; }
};

class EchoTimingPush : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P(EchoTimingPush, SetsDivisionRateAndDelay)
{
    const auto c = GetParam();
    ProcessorRig rig;
    ScriptedPlayHead head;
    head.bpm = c.bpm;
    head.playing = false;
    rig.usePlayHead(head);
    // The echo takes the host tempo first; a later tempo change re-times the delay from
    // the stored rate, which is not what this case is about.
    rig.renderBlock();

    rig.setOn("Echo Sync", c.sync);
    rig.set("Echo Rate", c.rate);
    rig.renderBlock();

    auto& echo = RavoProcessorTestAccess::echo(rig.proc());
    EXPECT_EQ(echo.isSynced(), c.sync);
    EXPECT_EQ(echo.getDivisionIndex(), c.division);
    EXPECT_FLOAT_EQ(echo.getRate(), c.storedRate);
    EXPECT_NEAR(echo.getDelayTime(), c.delaySeconds, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EchoTimingPush,
    ::testing::Values(
        EchoCase{"FreeLongestDelay", false, 0.0f, 120.0, 0, 0.001f, 1.0f}, // rate 0 is stored as 0.001
        EchoCase{"FreeShortestDelay", false, 1.0f, 120.0, 20, 1.0f, 0.001f},
        EchoCase{"SyncedAt120", true, 0.0f, 120.0, 0, 0.001f, 4.0f}, // two bars of 4 beats
        EchoCase{"SyncedAt90", true, 0.0f, 90.0, 0, 0.001f, 8.0f * 60.0f / 90.0f},
        EchoCase{"SyncedAtTempoZero", true, 0.0f, 0.0, 0, 0.001f, 4.0f}), // tempo 0 counts as 120
    ::testing::PrintToStringParamName());

// A tempo change from the host re-times the echo from its stored rate: the synced
// length at the new tempo, or the free time of the stored rate (0.001 for a rate of 0).
TEST(ParameterPushRoads, HostTempoChangeRetimesTheEcho)
{
    for (const bool sync : {true, false})
    {
        ProcessorRig rig;
        ScriptedPlayHead head;
        rig.usePlayHead(head);
        rig.setOn("Echo Sync", sync);
        rig.set("Echo Rate", 0.0f);
        rig.renderBlock();

        head.bpm = 100.0;
        rig.renderBlock();
        EXPECT_EQ(RavoProcessorTestAccess::echo(rig.proc()).getTempo(), 100.0);
        EXPECT_NEAR(RavoProcessorTestAccess::echo(rig.proc()).getDelayTime(),
                    sync ? 4.8f : 1.0f - 0.999f * 0.001f, 1e-5f)
            << sync;
    }
}

// "Bypass" off: the block is silent and its notes are dropped, but learned controllers
// still move their parameters (and the push still reaches the engine); a request for all
// notes off made meanwhile is carried out once the processor sounds again.
TEST(ParameterPushRoads, BypassSilencesButMidiLearnStillWorks)
{
    ProcessorRig rig;
    auto& proc = rig.proc();
    const auto hostIndex = [&](const char* name)
    {
        const auto& all = rig.params().all;
        return static_cast<int>(std::find(all.begin(), all.end(), rig.params().find(name)) - all.begin());
    };
    proc.setMidiLearnController(hostIndex("VCF Frequency"), 20);
    proc.setMidiLearnController(hostIndex("Octave"), 21);

    rig.noteOn(60);
    rig.render(rig.samples(0.1));
    ASSERT_FALSE(rig.gatedNotes().empty());

    rig.setOn("Bypass", false);
    rig.renderBlock();
    EXPECT_TRUE(proc.isBypassed());

    proc.requestAllNotesOff();
    rig.controller(20, 127);
    rig.controller(21, 127);
    rig.noteOn(72);
    const auto out = rig.render(rig.samples(0.1));
    EXPECT_EQ(ravo::test::peak(out), 0.0f);
    EXPECT_FLOAT_EQ(rig.params().vcfFrequency->getValue(), 1.0f);
    EXPECT_EQ(rig.params().octave->getIndex(), 2);
    EXPECT_FLOAT_EQ(rig.engine().params[E::vcfFreq], 10.0f);
    EXPECT_FLOAT_EQ(rig.engine().params[E::octave], 2.0f);
    EXPECT_TRUE(RavoProcessorTestAccess::allNotesOffRequest(proc).load())
        << "the request waits for the sound to return";

    rig.setOn("Bypass", true);
    rig.renderBlock();
    EXPECT_FALSE(proc.isBypassed());
    EXPECT_FALSE(RavoProcessorTestAccess::allNotesOffRequest(proc).load());
    EXPECT_TRUE(rig.gatedNotes().empty()) << "the held note was stopped and the bypassed one never started";
}
} // namespace
