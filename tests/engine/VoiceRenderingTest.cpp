/*
 * Checks per-voice rendering state after driving a fresh engine through the test helpers. The
 * tests cover pulse width, filter targets compared with a separately built LadderFilter, velocity
 * gain, per-voice age offsets, release down to silence, the gate-mode hold-off, the ways voices
 * are silenced, the filter snap countdown, pitch and start phases. Most tests play a key, render
 * one or more 16-sample chunks so the voice picks up its parameters, and then read the first
 * active voice found by firstActive.
 */
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace ravo;
using namespace ravo::test;

namespace
{
// Returns the lowest-indexed voice whose isActive() is nonzero, or nullptr when every voice is
// idle; tests use nullptr to show that all voices have stopped.
SynthVoice* firstActive(SynthEngine& e)
{
    for (int i = 0; i < e.voiceCount; ++i)
        if (e.voices[i].isActive() != 0)
            return &e.voices[i];
    return nullptr;
}
} // namespace

TEST(VoiceRendering, PulseWidthAtTheManualSettingLimits)
{
    const struct
    {
        float pwm, width;
    } cases[] = {{0.0f, 0.486f}, {10.0f, 0.036f}, {5.0f, 0.036f + 5.0f * 0.045f}};
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        e->setParameter(EngineParam::vcaMode, 0.0f);
        e->setParameter(EngineParam::dcoMod, 1.0f);
        e->setParameter(EngineParam::dcoPwm, c.pwm);
        e->setParameter(EngineParam::dcoPulse, 1.0f);
        noteOn(*e, 60);
        render(*e, 16);
        SynthVoice* v = firstActive(*e);
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v->oscillator.getPulseWidth(), c.width) << c.pwm;
    }
}

// The default cutoff setting of 10 maps to 38000 Hz. With resonance at 0, the voice filter must
// target exactly the coefficient a fresh LadderFilter computes for 38000 Hz at the internal rate,
// with zero feedback.
TEST(VoiceRendering, FullCutoffReachesTheTopOfTheTable)
{
    auto e = makeEngine();
    ASSERT_EQ(e->params[EngineParam::vcfFreq], 10.0f);
    e->setParameter(EngineParam::vcfRes, 0.0f);
    EXPECT_EQ(e->cutoffHz(10.0f), 38000.0f);

    noteOn(*e, 60);
    render(*e, 16);
    SynthVoice* v = firstActive(*e);
    ASSERT_NE(v, nullptr);

    LadderFilter reference;
    reference.setSampleRate(e->internalRate);
    reference.setCutoffAndResonance(38000.0f, 0.0f);
    EXPECT_EQ(v->filter.getTargetCoefficient(), reference.getTargetCoefficient());
    EXPECT_EQ(v->filter.getTargetFeedback(), 0.0f);
}

// With the cutoff setting at 0, full velocity and vel2Cut at 10 give a velocity cutoff of 10, and
// that alone drives the filter to the same 38000 Hz coefficient.
TEST(VoiceRendering, VelocityCutoffPinsTheCutoffAtTheTop)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::vcfFreq, 0.0f);
    e->setParameter(EngineParam::vel2Cut, 10.0f);
    noteOn(*e, 60, 127);
    render(*e, 16);
    SynthVoice* v = firstActive(*e);
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->velocityCutoff, 10.0f);

    LadderFilter reference;
    reference.setSampleRate(e->internalRate);
    reference.setCutoffAndResonance(38000.0f, 0.0f);
    EXPECT_EQ(v->filter.getTargetCoefficient(), reference.getTargetCoefficient());
}

// setVelocity is called directly on voice 0, with no note-on. With vel2Vol at 10, velocity 127
// gives unity and velocity 0 gives 2^-7.9375, about -47.8 dB; with vel2Vol at 0, every velocity
// gives unity.
TEST(VoiceRendering, VelocityResponse)
{
    auto e = makeEngine();
    SynthVoice& v = e->voices[0];
    const struct
    {
        float vel2Vol;
        int velocity;
        float gain;
    } cases[] = {{10.0f, 127, 1.0f}, {10.0f, 0, std::exp2(-7.9375f)}, {0.0f, 0, 1.0f}, {0.0f, 64, 1.0f}};
    for (const auto& c : cases)
    {
        e->setParameter(EngineParam::vel2Vol, c.vel2Vol);
        v.setVelocity(c.velocity);
        EXPECT_FLOAT_EQ(v.velocityGain, c.gain) << c.vel2Vol << " " << c.velocity;
    }
}

// Age 0 leaves every age set at cutoff 0 and level 1, and the twelve voices started take those
// values. At age 10 the sets spread within ±0.3 in cutoff and ±0.1 in level, with at least one
// cutoff moved. A voice already sounding keeps the values it took at note-on.
TEST(VoiceRendering, AgeZeroLeavesEveryVoiceUnchanged)
{
    auto e = makeEngine();
    for (const auto& set : e->ageSets)
    {
        EXPECT_EQ(set.cutoff, 0.0f);
        EXPECT_EQ(set.level, 1.0f);
    }
    for (int key = 60; key < 72; ++key)
        noteOn(*e, key);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(e->voices[i].ageCutoff, 0.0f);
        EXPECT_EQ(e->voices[i].ageLevel, 1.0f);
    }

    e->setParameter(EngineParam::age, 10.0f);
    bool varied = false;
    for (const auto& set : e->ageSets)
    {
        EXPECT_LE(std::abs(set.cutoff), 0.3f + 1.0e-6f);
        EXPECT_LE(std::abs(set.level - 1.0f), 0.1f + 1.0e-6f);
        varied = varied || set.cutoff != 0.0f;
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(e->voices[0].ageLevel, 1.0f); // sounding voices keep their set
}

// Runs the release test once for each amplifier mode: vcaMode 0, named Gate, and vcaMode 1, named
// Envelope.
class ReleasedNote : public ::testing::TestWithParam<int>
{
};

TEST_P(ReleasedNote, DecaysToExactSilenceAndTheVoiceBecomesInactive)
{
    ScopedFlushToZero ftz;
    auto e = makeEngine();
    e->setParameter(EngineParam::vcaMode, static_cast<float>(GetParam()));
    e->setParameter(EngineParam::envS, 10.0f);
    e->setParameter(EngineParam::envR, 3.0f);
    noteOn(*e, 57);
    render(*e, 4410);
    noteOff(*e, 57);

    // The amplifier lands on each chunk's target during the release.
    render(*e, 64);
    SynthVoice* v = firstActive(*e);
    ASSERT_NE(v, nullptr);
    // In envelope mode the amplifier must equal its chunk target exactly: envelope level times
    // velocity gain times one tenth of vcaLevel times the age level.
    if (GetParam() == 1)
        EXPECT_EQ(v->vcaCurrent,
                  v->env1.level * v->velocityGain * e->params[EngineParam::vcaLevel] * 0.1f * v->ageLevel);

    const int voice = static_cast<int>(v - e->voices);
    // The test expects the release set by envR 3 to end within three seconds, leaving no voice
    // active and, in envelope mode, the amplifier at exactly zero.
    render(*e, 44100 * 3);
    EXPECT_EQ(firstActive(*e), nullptr);
    if (GetParam() == 1)
        EXPECT_EQ(e->voices[voice].vcaCurrent, 0.0f); // the release lands exactly on zero

    // What is left is the engine high-pass letting go of its last offset.
    auto tail = render(*e, 44100 * 2);
    EXPECT_LT(peak(tail, tail.size() - 4410), 1.0e-30f);
}

INSTANTIATE_TEST_SUITE_P(VcaModes, ReleasedNote, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Gate" : "Envelope"; });

// After 50 chunks the key is released. Counting starts at the first chunk where the smoothed gate
// is at most 1/2048, the amplifier at most 0.001 and envelope 1 at or below FastRelease. It runs
// until the voice goes inactive and must come out at holdOffChunks, give or take one.
TEST(VoiceRendering, GateModeVoiceRendersOneHundredChunksPastItsGate)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::vcaMode, 0.0f);
    noteOn(*e, 60);
    float chunk[16];
    for (int i = 0; i < 50; ++i)
        e->renderChunk(chunk);
    noteOff(*e, 60);

    SynthVoice& v = *firstActive(*e);
    int chunksAfterGate = -1;
    // The 2000-chunk limit ends the loop if the voice never goes inactive.
    for (int i = 0; i < 2000 && v.isActive() != 0; ++i)
    {
        e->renderChunk(chunk);
        if (chunksAfterGate < 0 && v.gateSmoothed <= 1.0f / 2048.0f && v.vcaCurrent <= 0.001f &&
            v.env1.stage <= EnvelopeStage::FastRelease)
            chunksAfterGate = 0;
        else if (chunksAfterGate >= 0)
            ++chunksAfterGate;
    }
    EXPECT_EQ(v.isActive(), 0);
    EXPECT_NEAR(chunksAfterGate, SynthVoice::holdOffChunks, 1);
}

// In gate mode a voice whose smoothed gate stays up counts as active: silencing must zero
// the gate as well, or the voice comes back within a couple of milliseconds.
TEST(VoiceRendering, SilencedGateModeVoicesStaySilent)
{
    const struct
    {
        const char* name;
        void (*silence)(SynthEngine&);
    } silencers[] = {
        // clang-format off
        { "all sound off", [](SynthEngine& e) { controller(e, 120, 0); } },
        { "prepare", [](SynthEngine& e) { e.prepare(48000.0f); } },
        { "arpeggiator on", [](SynthEngine& e) { e.setParameter(EngineParam::arpOn, 1.0f); } },
        { "fewer voices", [](SynthEngine& e) { e.setParameter(EngineParam::poly, 6.0f); } },
        // clang-format on
    };
    // Each silencer runs on its own engine holding ten gate-mode voices; 480 samples later, the
    // affected voices must be inactive with the amplifier and smoothed gate both at zero.
    for (const auto& s : silencers)
    {
        SCOPED_TRACE(s.name);
        auto e = makeEngine();
        e->setParameter(EngineParam::vcaMode, 0.0f);
        for (int key = 60; key < 70; ++key)
            noteOn(*e, key); // voices 0..9: the last four survive fewer voices only above 6
        render(*e, 1024);

        s.silence(*e);
        render(*e, 480);
        // The arpeggiator may start a new voice of its own above these.
        const int first = std::string(s.name) == "fewer voices" ? 6 : 0;
        for (int i = first; i < 10; ++i)
        {
            EXPECT_EQ(e->voices[i].isActive(), 0) << i;
            EXPECT_EQ(e->voices[i].vcaCurrent, 0.0f) << i;
            EXPECT_EQ(e->voices[i].gateSmoothed, 0.0f) << i;
        }
    }
}

TEST(VoiceRendering, FilterSnapCountdownRestsAfterTheSnap)
{
    auto e = makeEngine();
    noteOn(*e, 60);
    float chunk[16];
    e->renderChunk(chunk);
    SynthVoice& v = *firstActive(*e);
    // The first chunk sets the countdown to the number of control ticks in 1.8 ms, less one; at a
    // control rate of 11025 Hz that would be 19, leaving 18.
    EXPECT_EQ(v.filterSnapCountdown, static_cast<int>(e->controlRate * 0.0018f) - 1);
    for (int i = 0; i < 200; ++i)
        e->renderChunk(chunk);
    // After 200 more chunks, the countdown must rest at -1 and not go below it.
    EXPECT_EQ(v.filterSnapCountdown, -1);
}

// Key 69 with octave 1 and tune 5 is the 440 Hz reference. Each octave step doubles or halves it,
// tune 0 lowers it by seven semitones, and with bendDco at 10 a full downward bend drops it one
// octave to 220 Hz.
TEST(VoiceRendering, PitchFollowsKeyOctaveTuneAndBend)
{
    const struct
    {
        const char* name;
        int octave;
        float tune, bendDco, bend, hz;
    } cases[] = {
        // clang-format off
        { "centre", 1, 5.0f, 0.0f, 0.0f, 440.0f },
        { "octave up", 2, 5.0f, 0.0f, 0.0f, 880.0f },
        { "octave down", 0, 5.0f, 0.0f, 0.0f, 220.0f },
        { "tune down", 1, 0.0f, 0.0f, 0.0f, 440.0f * std::exp2(-7.0f / 12.0f) },
        { "full bend down", 1, 5.0f, 10.0f, -1.0f, 220.0f },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        e->setParameter(EngineParam::octave, static_cast<float>(c.octave));
        e->setParameter(EngineParam::tune, c.tune);
        e->setParameter(EngineParam::modDco, 5.0f);
        e->setParameter(EngineParam::bendDco, c.bendDco);
        e->pitchBend.store(c.bend);
        noteOn(*e, 69);
        render(*e, 16);
        SynthVoice* v = firstActive(*e);
        ASSERT_NE(v, nullptr);
        // The increment is in cycles per internal sample, so multiplying by internalRate gives Hz;
        // the tolerance is 0.1 %.
        EXPECT_NEAR(v->oscillator.getIncrement() * e->internalRate, c.hz, c.hz * 1.0e-3f) << c.name;
    }
}

// At 48 kHz, after a 0.1 s warm-up, one second of output should hold about 440 upward zero
// crossings, one for each cycle of the saw at key 69.
TEST(VoiceRendering, SawAtKey69SoundsAt440Hz)
{
    auto e = makeEngine(48000.0f);
    e->setParameter(EngineParam::tune, 5.0f);
    e->setParameter(EngineParam::vcaMode, 1.0f);
    e->setParameter(EngineParam::envS, 10.0f);
    noteOn(*e, 69);
    render(*e, 4800);
    const auto out = render(*e, 48000);
    int rising = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i - 1] < 0.0f && out[i] >= 0.0f)
            ++rising;
    EXPECT_NEAR(rising, 440, 2);
}

// Before any note, each voice's oscillator phase must be a whole number of chunks of key 60 at
// 44.1 kHz, about 0.095 per chunk, from zero to seven chunks. At least four voices must start at
// different phases.
TEST(VoiceRendering, VoicesStartAtTheirOwnPhases)
{
    auto e = makeEngine();
    std::set<float> phases;
    const float chunkPhase = 16.0f * 261.6256f / 44100.0f; // one chunk of key 60 at 44.1 kHz
    for (const auto& v : e->voices)
    {
        const float phase = v.oscillator.getPhase();
        phases.insert(phase);
        // Zero to seven chunks of warm-up.
        EXPECT_LT(phase, 7.0f * chunkPhase + 1.0e-3f);
        EXPECT_NEAR(phase / chunkPhase, std::round(phase / chunkPhase), 1.0e-2f);
    }
    EXPECT_GE(phases.size(), 4u);
}
