// The engine renders its voices in groups whose filters run side by side, on vectors of
// four lanes or, where the processor has them, eight. That must not change a single bit:
// each case below plays the same busy script into two identical engines, one rendering
// with renderChunk and one with the voice-by-voice renderChunkReference, and compares
// every sample exactly, at both vector widths.
#include "EngineTestHelpers.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace ravo;
using namespace ravo::test;

namespace
{
struct Scenario
{
    int poly;
    int unison;
    bool mono;
    bool envelopeAmp; // VCAMODE 1: the amplifier follows envelope 1
    int lfoShape;
    float hostRate;
};

void configure(SynthEngine& e, const Scenario& c)
{
    const struct
    {
        int index;
        float value;
    } settings[] = {
        // clang-format off
        { EngineParam::poly, static_cast<float>(c.poly) },
        { EngineParam::unison, static_cast<float>(c.unison) },
        { EngineParam::mode, c.mono ? 1.0f : 0.0f },
        { EngineParam::vcaMode, c.envelopeAmp ? 1.0f : 0.0f },
        { EngineParam::lfoShape, static_cast<float>(c.lfoShape) },
        { EngineParam::fatness, 7.0f },
        { EngineParam::dcoPulse, 1.0f },
        { EngineParam::dcoSaw, 1.0f },
        { EngineParam::dcoSub, 1.0f },
        { EngineParam::dcoSubVol, 6.0f },
        { EngineParam::dcoNoise, 2.0f },
        { EngineParam::dcoMod, 2.0f }, // pulse width from the LFO
        { EngineParam::dcoPwm, 6.0f },
        { EngineParam::dcoLfo, 3.0f },
        { EngineParam::lfoRate, 8.0f },
        { EngineParam::vcfFreq, 4.5f },
        { EngineParam::vcfRes, 9.5f }, // close to self-oscillation: the saturation works hard
        { EngineParam::vcfEnv, 6.0f },
        { EngineParam::vcfLfo, 4.0f },
        { EngineParam::vcfKybd, 5.0f },
        { EngineParam::envA, 2.0f },
        { EngineParam::envD, 3.0f },
        { EngineParam::envS, 5.0f },
        { EngineParam::envR, 3.0f },
        { EngineParam::env2A, 1.0f },
        { EngineParam::env2D, 2.0f },
        { EngineParam::env2S, 3.0f },
        { EngineParam::env2R, 2.0f },
        { EngineParam::glideMode, 0.0f },
        { EngineParam::glideRate, 4.0f },
        { EngineParam::vel2Vol, 5.0f },
        { EngineParam::vel2Cut, 3.0f },
        { EngineParam::age, 6.0f },
        { EngineParam::hpf, 1.0f },
        // clang-format on
    };
    for (const auto& s : settings)
        e.setParameter(s.index, s.value);
}

// Notes, releases, the pedal, the wheel and the bend at chunks chosen by a fixed generator,
// so that voices start, steal and end at many different chunks.
class Script final
{
public:
    void step(SynthEngine& a, SynthEngine& b)
    {
        const uint32_t r = next();
        if ((r & 7u) != 0)
            return;
        const int key = 30 + static_cast<int>((r >> 8) % 60u);
        const int velocity = 1 + static_cast<int>((r >> 16) % 127u);
        uint8_t msg[3] = {0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};
        switch ((r >> 3) % 8u)
        {
        case 0:
        case 1:
        case 2:
            break; // note on
        case 3:
        case 4:
            msg[0] = 0x80;
            break;
        case 5:
            msg[0] = 0xb0;
            msg[1] = 64;
            msg[2] = (r >> 24) & 1u ? 127 : 0;
            break;
        case 6:
            msg[0] = 0xb0;
            msg[1] = 1;
            msg[2] = static_cast<uint8_t>(velocity);
            break;
        default:
            msg[0] = 0xe0;
            msg[1] = static_cast<uint8_t>(key);
            break;
        }
        a.handleMidiMessage(msg, true);
        b.handleMidiMessage(msg, true);
    }

private:
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    uint32_t state = 0x9e3779b9u;
};

// The group widths to try: four-lane vectors always, eight-lane ones where present.
std::vector<bool> vectorWidths()
{
    std::vector<bool> widths{false};
    if (LadderFilter::wideVectorsAvailable())
        widths.push_back(true);
    return widths;
}

// Puts the engine's choice of vectors back as it was.
struct ScopedVectorWidth
{
    const bool wide = LadderFilter::usesWideVectors();
    ~ScopedVectorWidth() { LadderFilter::forTestsUseWideVectors(wide); }
};

// renderNextChunk's work done plainly: each oversampled chunk rendered voice by voice and
// run through its output stage, then all of them through the decimator in one go (none
// without oversampling).
void renderHostChunkPlainly(SynthEngine& e, float* out)
{
    e.arpeggiator.tick();
    uint8_t msg[3];
    while (e.arpeggiator.popMessage(msg))
        e.handleMidiMessage(msg, false);
    if (e.oversampling <= 1)
    {
        e.renderChunkReference(out);
        return;
    }
    for (int k = 0; k < e.oversampling; ++k)
        e.renderChunkReference(e.oversampledBuffer + k * SynthEngine::chunkSize);
    e.decimator.process(e.oversampledBuffer, out);
}

int activeVoices(SynthEngine& e)
{
    int n = 0;
    for (int i = 0; i < e.voiceCount; ++i)
        n += e.voices[i].isActive() != 0 ? 1 : 0;
    return n;
}

// Runs the check on two engines set up alike for every case, at every vector width.
template <size_t count, class Check> void forEveryScenario(const Scenario (&cases)[count], Check&& check)
{
    const ScopedVectorWidth restore;
    for (const bool wide : vectorWidths())
        for (const auto& c : cases)
        {
            LadderFilter::forTestsUseWideVectors(wide);
            SCOPED_TRACE(testing::Message()
                         << "poly " << c.poly << ", unison " << c.unison << ", mono " << c.mono << ", rate "
                         << c.hostRate << (wide ? ", eight-lane vectors" : ""));
            const ScopedFlushToZero ftz;
            auto tested = makeEngine(c.hostRate);
            auto reference = makeEngine(c.hostRate);
            configure(*tested, c);
            configure(*reference, c);
            check(c, *tested, *reference);
        }
}

// The first sample where two chunks differ in their bits, or an empty text.
std::string firstDifference(const float (&a)[SynthEngine::chunkSize],
                            const float (&b)[SynthEngine::chunkSize])
{
    if (std::memcmp(a, b, sizeof(a)) == 0)
        return {};
    for (int s = 0; s < SynthEngine::chunkSize; ++s)
        if (std::memcmp(&a[s], &b[s], sizeof(float)) != 0)
            return "sample " + std::to_string(s) + ": " + std::to_string(a[s]) + " against " +
                   std::to_string(b[s]);
    return "differs";
}
} // namespace

TEST(GroupedRendering, MatchesTheVoiceByVoiceRenderBitForBit)
{
    const Scenario cases[] = {
        // clang-format off
        { 6, 0, false, false, 0, 44100.0f },  { 7, 1, false, true, 1, 48000.0f },
        { 13, 2, false, false, 5, 96000.0f }, { 16, 0, false, true, 3, 44100.0f },
        { 25, 3, false, false, 2, 48000.0f }, { 32, 5, false, false, 5, 44100.0f },
        { 32, 1, false, true, 4, 192000.0f }, { 32, 5, true, false, 0, 48000.0f },
        // One voice at a time, a group that runs the output stage inside its loop.
        { 32, 0, true, false, 1, 96000.0f },
        // clang-format on
    };
    constexpr int chunks = 6000;

    forEveryScenario(cases,
                     [&](const Scenario& c, SynthEngine& grouped, SynthEngine& reference)
                     {
                         Script script;
                         int mostActive = 0;
                         float loudest = 0.0f;
                         AllocationCounter allocations;
                         allocations.start();
                         for (int k = 0; k < chunks; ++k)
                         {
                             script.step(grouped, reference);

                             float a[SynthEngine::chunkSize], b[SynthEngine::chunkSize];
                             grouped.renderChunk(a);
                             reference.renderChunkReference(b);

                             const auto difference = firstDifference(a, b);
                             ASSERT_EQ(difference, "") << "chunk " << k;
                             for (float v : a)
                                 loudest = std::max(loudest, std::abs(v));
                             if (k % 64 == 0)
                                 mostActive = std::max(mostActive, activeVoices(grouped));
                         }

                         allocations.stop();
                         EXPECT_TRUE(allocations.clean());
                         // The script must really fill the voices, or the groups go untested.
                         EXPECT_EQ(mostActive, c.mono ? c.unison + 1 : c.poly);
                         EXPECT_GT(loudest, 0.01f);
                     });
}

TEST(GroupedRendering, OversampledChunksMatchThePlainRenderBitForBit)
{
    // renderNextChunk prepares each chunk's voices before the last chunk's output stage,
    // runs a lone voice's output stage and decimation inside its filter loop, and
    // decimates chunk by chunk. Quiet stretches bring the output stage and the decimator
    // to rest, so that notes also start from there.
    const Scenario cases[] = {
        // clang-format off
        { 32, 0, true, false, 1, 48000.0f },  // one voice at a time, four chunks per output chunk
        { 32, 0, true, true, 0, 22050.0f },   // eight
        { 6, 0, false, false, 2, 96000.0f },  // two, up to six voices
        { 32, 1, false, false, 3, 44100.0f }, // up to 32 voices: two groups
        // clang-format on
    };
    constexpr int playingChunks = 600;
    constexpr double quietSeconds = 0.8; // long enough for the last release to end

    forEveryScenario(cases,
                     [&](const Scenario& c, SynthEngine& pipelined, SynthEngine& plain)
                     {
                         Script script;
                         int mostActive = 0;
                         float loudest = 0.0f;
                         AllocationCounter allocations;
                         allocations.start();
                         const int stretch = playingChunks + static_cast<int>(quietSeconds * c.hostRate) /
                                                                 SynthEngine::chunkSize;
                         for (int k = 0; k < 2 * stretch; ++k)
                         {
                             if (k % stretch < playingChunks)
                                 script.step(pipelined, plain);
                             else if (k % stretch == playingChunks)
                                 for (auto* e : {&pipelined, &plain})
                                 {
                                     controller(*e, 64, 0);
                                     for (int key = 0; key < 128; ++key)
                                         noteOff(*e, key);
                                 }

                             float a[SynthEngine::chunkSize], b[SynthEngine::chunkSize];
                             pipelined.renderNextChunk(a);
                             renderHostChunkPlainly(plain, b);

                             const auto difference = firstDifference(a, b);
                             ASSERT_EQ(difference, "") << "host chunk " << k;
                             for (float v : a)
                                 loudest = std::max(loudest, std::abs(v));
                             if (k % 16 == 0)
                                 mostActive = std::max(mostActive, activeVoices(pipelined));
                         }

                         allocations.stop();
                         EXPECT_TRUE(allocations.clean());
                         EXPECT_EQ(mostActive, c.mono ? c.unison + 1 : c.poly);
                         EXPECT_GT(loudest, 0.01f);
                         // The quiet stretch ends in silence.
                         EXPECT_EQ(activeVoices(pipelined), 0);
                     });
}

TEST(GroupedRendering, FilterGroupsMatchSingleFiltersAtEveryGroupSize)
{
    // Different cutoffs, resonances and drives per filter, large enough to reach the
    // saturation's hard limits, with in and out the same buffer; both forms of the vector
    // saturation.
    const ScopedVectorWidth restore;
    for (const bool wide : vectorWidths())
        for (const bool curvesAlways : {false, true})
            for (int count = 1; count <= LadderFilter::maxGroup; ++count)
            {
                LadderFilter::forTestsUseWideVectors(wide);
                LadderFilter grouped[LadderFilter::maxGroup], single[LadderFilter::maxGroup];
                for (int j = 0; j < count; ++j)
                {
                    grouped[j].setSampleRate(176400.0f);
                    single[j].setSampleRate(176400.0f);
                }

                for (int chunk = 0; chunk < 200; ++chunk)
                {
                    float groupBuffers[LadderFilter::maxGroup][LadderFilter::chunkSize];
                    float singleBuffers[LadderFilter::maxGroup][LadderFilter::chunkSize];
                    LadderFilter* filters[LadderFilter::maxGroup];
                    float* buffers[LadderFilter::maxGroup];
                    for (int j = 0; j < count; ++j)
                    {
                        const float cutoff = 200.0f * static_cast<float>((j + 1) * (chunk % 37 + 1));
                        const float resonance = static_cast<float>((chunk + 3 * j) % 11) / 10.0f;
                        grouped[j].setCutoffAndResonance(cutoff, resonance);
                        single[j].setCutoffAndResonance(cutoff, resonance);
                        if (chunk % 50 == 7 * j)
                        {
                            grouped[j].startNote();
                            single[j].startNote();
                        }
                        for (int s = 0; s < LadderFilter::chunkSize; ++s)
                        {
                            const float x =
                                static_cast<float>(((chunk * 16 + s) * (j + 3)) % 23) * 0.4f - 4.0f;
                            groupBuffers[j][s] = singleBuffers[j][s] = x;
                        }
                        filters[j] = &grouped[j];
                        buffers[j] = groupBuffers[j];
                        single[j].process(singleBuffers[j], singleBuffers[j]);
                    }

                    LadderFilter::processGroup(filters, count, buffers, buffers, curvesAlways);

                    for (int j = 0; j < count; ++j)
                        ASSERT_EQ(std::memcmp(groupBuffers[j], singleBuffers[j], sizeof(groupBuffers[j])), 0)
                            << "group of " << count << ", filter " << j << ", chunk " << chunk
                            << (curvesAlways ? ", curves always" : "")
                            << (wide ? ", eight-lane vectors" : "");
                }
                for (int j = 0; j < count; ++j)
                {
                    EXPECT_EQ(grouped[j].getCoefficient(), single[j].getCoefficient());
                    EXPECT_EQ(grouped[j].getFeedback(), single[j].getFeedback());
                    EXPECT_EQ(grouped[j].getGain(), single[j].getGain());
                }
            }
}

TEST(GroupedRendering, SaturationQuickTestAgreesWithBothKnees)
{
    // The two-knee definition, written out plainly.
    const auto plain = [](float v)
    {
        if (v > LadderFilter::upperKnee)
        {
            if (v > LadderFilter::upperHard)
                return LadderFilter::upperLimit;
            const float d = v - LadderFilter::upperKnee;
            return v - d * d * LadderFilter::upperCurve;
        }
        if (v < LadderFilter::lowerKnee)
        {
            if (v < LadderFilter::lowerHard)
                return LadderFilter::lowerLimit;
            const float d = v - LadderFilter::lowerKnee;
            return v - d * d * LadderFilter::lowerCurve;
        }
        return v;
    };

    uint32_t kneeBits;
    std::memcpy(&kneeBits, &LadderFilter::upperKnee, sizeof(kneeBits));
    EXPECT_EQ(kneeBits, LadderFilter::upperKneeMagnitudeBits);

    const float inf = std::numeric_limits<float>::infinity();
    const float knees[] = {LadderFilter::upperKnee, -LadderFilter::upperKnee, LadderFilter::lowerKnee,
                           LadderFilter::upperHard, LadderFilter::lowerHard};
    std::vector<float> values = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-40f, inf, -inf};
    for (float k : knees)
        for (float v = std::nextafter(std::nextafter(k, -inf), -inf),
                   end = std::nextafter(std::nextafter(k, inf), inf);
             v <= end; v = std::nextafter(v, inf))
            values.push_back(v);
    for (int i = -4000; i <= 4000; ++i)
        values.push_back(static_cast<float>(i) * 0.001f);

    for (float v : values)
    {
        const float a = LadderFilter::saturate(v), b = plain(v);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << v;
    }
    EXPECT_TRUE(std::isnan(LadderFilter::saturate(std::numeric_limits<float>::quiet_NaN())));
}

TEST(GroupedRendering, RestingChunksMatchThePlainRenderAndLeaveTheSameState)
{
    // While nothing sounds, renderNextChunk moves on only the engine-wide state. The
    // controls change during the rest (the volume ramp, the high-pass, the wheel, the bend,
    // the LFO's clock), a glide is still under way, and notes follow: every sample and the
    // state left behind must be those of the plain render.
    const Scenario cases[] = {
        // clang-format off
        { 32, 0, true, false, 5, 48000.0f },  // four chunks per output chunk
        { 6, 1, false, false, 1, 22050.0f },  // eight
        { 32, 0, true, true, 3, 96000.0f },   // two
        { 8, 0, false, false, 0, 192000.0f }, // none
        // clang-format on
    };

    const auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; };
    const auto expectSameState = [&](const SynthEngine& a, const SynthEngine& b, const char* when)
    {
        // (No SCOPED_TRACE: it allocates, and the allocation count covers these checks.)
        EXPECT_EQ(a.lfo.getPhase(), b.lfo.getPhase()) << when;
        EXPECT_TRUE(sameBits(a.lfo.getValue(), b.lfo.getValue())) << when;
        EXPECT_TRUE(sameBits(a.lfo.getFade(), b.lfo.getFade())) << when;
        EXPECT_TRUE(sameBits(a.volumeGain, b.volumeGain)) << when;
        EXPECT_TRUE(sameBits(a.glideCurrent, b.glideCurrent)) << when;
        EXPECT_TRUE(sameBits(a.hpfState, b.hpfState)) << when;
        EXPECT_TRUE(sameBits(a.preEmphasisLast, b.preEmphasisLast)) << when;
        EXPECT_TRUE(sameBits(a.hpfCoefficient, b.hpfCoefficient)) << when;
        EXPECT_TRUE(a.decimator.hasState(b.decimator.getState())) << when;
    };

    forEveryScenario(cases,
                     [&](const Scenario& c, SynthEngine& tested, SynthEngine& plain)
                     {
                         int restingChunks = 0;
                         int repeatedChunks = 0;
                         float loudest = 0.0f;
                         const auto renderBoth = [&](int chunks)
                         {
                             for (int k = 0; k < chunks; ++k)
                             {
                                 restingChunks += tested.restsThisChunk() ? 1 : 0;
                                 repeatedChunks += tested.repeatsThisChunk() ? 1 : 0;
                                 float a[SynthEngine::chunkSize], b[SynthEngine::chunkSize];
                                 tested.renderNextChunk(a);
                                 renderHostChunkPlainly(plain, b);
                                 const auto difference = firstDifference(a, b);
                                 ASSERT_EQ(difference, "") << "host chunk " << k;
                                 for (float v : a)
                                     loudest = std::max(loudest, std::abs(v));
                             }
                         };
                         const auto both = [&](auto&& change)
                         {
                             change(tested);
                             change(plain);
                         };

                         AllocationCounter allocations;
                         allocations.start();

                         // From construction: at rest while the volume ramps up to its target.
                         // (The first chunk after anything touched the voices asks them all.)
                         renderBoth(200);
                         EXPECT_EQ(restingChunks, 200 - 1);
                         expectSameState(tested, plain, "after the first rest");

                         // A long glide, still under way when preparing again silences everything and
                         // brings the output stage and the decimator back to rest.
                         both(
                             [](SynthEngine& e)
                             {
                                 e.setParameter(EngineParam::glideRate, 10.0f);
                                 noteOn(e, 40);
                             });
                         renderBoth(100);
                         both([](SynthEngine& e) { noteOn(e, 90); });
                         renderBoth(100);
                         both([&](SynthEngine& e) { e.prepare(c.hostRate); });
                         const float glideAtRest = tested.glideCurrent;

                         // Controls that move during the rest.
                         restingChunks = 0;
                         for (int step = 0; step < 6; ++step)
                         {
                             both(
                                 [step](SynthEngine& e)
                                 {
                                     e.setParameter(EngineParam::volume, static_cast<float>(2 + step));
                                     e.setParameter(EngineParam::hpf, static_cast<float>(step % 4));
                                     e.setParameter(EngineParam::lfoSync, static_cast<float>(step % 2));
                                     controller(e, 1, 20 * step);
                                     send(e, 0xe0, 0, 10 * step);
                                 });
                             renderBoth(150);
                         }
                         EXPECT_EQ(restingChunks, 6 * (150 - 1));
                         EXPECT_NE(tested.glideCurrent, glideAtRest);
                         expectSameState(tested, plain, "after the controls moved at rest");

                         // Notes from rest, and their tails.
                         both([](SynthEngine& e) { noteOn(e, 64, 90); });
                         renderBoth(400);
                         both([](SynthEngine& e) { noteOff(e, 64); });
                         renderBoth(static_cast<int>(c.hostRate) / SynthEngine::chunkSize);
                         expectSameState(tested, plain, "after the notes");

                         // Under flush-to-zero the tail ends stuck at a tiny constant rather
                         // than at rest, and the chunks repeat. A change of the volume or of
                         // the high-pass moves it on, and it settles again.
                         const int twoSeconds = 2 * static_cast<int>(c.hostRate) / SynthEngine::chunkSize;
                         const struct
                         {
                             float volume, hpf;
                         } settings[] = {{4.0f, 0.0f}, {9.0f, 0.0f}, {9.0f, 1.0f}, {4.0f, 0.0f}};
                         for (const auto& setting : settings)
                         {
                             both(
                                 [&](SynthEngine& e)
                                 {
                                     e.setParameter(EngineParam::volume, setting.volume);
                                     e.setParameter(EngineParam::hpf, setting.hpf);
                                 });
                             repeatedChunks = 0;
                             renderBoth(twoSeconds);
                             EXPECT_GT(repeatedChunks, twoSeconds / 4)
                                 << setting.volume << ", " << setting.hpf;
                             EXPECT_FALSE(tested.restsThisChunk());
                             expectSameState(tested, plain, "after the repeated tail");
                         }

                         // The output stage stuck while the decimator still carries a loud
                         // tail: the chunks repeat only once the decimator has settled too.
                         const float stuck = tested.hpfState;
                         both([](SynthEngine& e) { noteOn(e, 64, 127); });
                         renderBoth(50);
                         both(
                             [&](SynthEngine& e)
                             {
                                 e.reset(true);
                                 e.hpfState = stuck;
                                 e.preEmphasisLast = -stuck;
                             });
                         renderBoth(8);
                         expectSameState(tested, plain, "after the stuck stage");

                         // At rest with the glide arrived and the volume ramp settled, on both
                         // LFO clocks.
                         both([](SynthEngine& e) { e.setParameter(EngineParam::glideRate, 0.0f); });
                         for (const float synced : {0.0f, 1.0f})
                         {
                             both(
                                 [&](SynthEngine& e)
                                 {
                                     e.prepare(c.hostRate);
                                     e.setParameter(EngineParam::lfoSync, synced);
                                 });
                             renderBoth(2 * static_cast<int>(c.hostRate) / SynthEngine::chunkSize);
                             EXPECT_EQ(tested.glideCurrent, tested.glideTarget);
                             const float volume = tested.params[EngineParam::volume];
                             const float target = volume * volume * 0.02f;
                             EXPECT_EQ(tested.volumeGain + (target - tested.volumeGain) * tested.volumeStep,
                                       tested.volumeGain);
                             expectSameState(tested, plain, "after the settled rest");
                         }

                         allocations.stop();
                         EXPECT_TRUE(allocations.clean());
                         EXPECT_GT(loudest, 0.01f);
                     });
}
