/*
 * Checks the render path. It covers the oversampling factor chosen for each host rate, the
 * 16-sample chunk grid that renderMono keeps across calls, and when a note arriving mid-chunk
 * starts to sound. It also checks the volume ramp, the high-pass coefficient across rates, the
 * cutoff and glide tables, that rendering allocates nothing, and that stereo output copies the
 * mono signal.
 */
#include "EngineTestHelpers.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace ravo;
using namespace ravo::test;

TEST(EngineRendering, OversamplingReachesTheInternalRate)
{
    const struct
    {
        float hostRate;
        int factor;
    } cases[] = {{22050.0f, 8}, {44100.0f, 4}, {48000.0f, 4}, {96000.0f, 2}, {192000.0f, 1}};

    auto e = makeEngine();
    for (const auto& c : cases)
    {
        e->prepare(c.hostRate);
        EXPECT_EQ(e->oversampling, c.factor) << c.hostRate;
        EXPECT_EQ(e->internalRate, c.hostRate * static_cast<float>(c.factor)) << c.hostRate;
        EXPECT_EQ(e->decimator.getFactor(), c.factor) << c.hostRate;
        EXPECT_EQ(e->controlRate, e->internalRate / 16.0f);
    }
}

// The LFO moves once per internal chunk, so its phase counts the chunks computed.
TEST(EngineRendering, RenderCallsFollowTheSixteenSampleGrid)
{
    auto e = makeEngine(44100.0f);
    // The LFO phase advance for one 16-sample internal chunk; unsigned subtraction below keeps the
    // differences right across a wrap.
    const uint32_t perChunk = 16u * static_cast<uint32_t>(e->lfo.getFreeIncrement());
    const uint32_t start = e->lfo.getPhase();

    // At 44100 the factor is 4, so the first sample computes one 16-sample host chunk made of four
    // internal chunks.
    render(*e, 5);
    EXPECT_EQ(e->lfo.getPhase() - start, 4u * perChunk); // one host chunk = four internal ones
    EXPECT_EQ(e->outputPos, 5);

    // These 11 samples come from the chunk already computed, so the phase stays put and outputPos
    // reaches 16.
    render(*e, 11);
    EXPECT_EQ(e->lfo.getPhase() - start, 4u * perChunk);
    EXPECT_EQ(e->outputPos, 16);

    // The 17th sample needs a new host chunk: four more internal chunks, eight in all.
    render(*e, 1);
    EXPECT_EQ(e->lfo.getPhase() - start, 8u * perChunk);

    float unused[1] = {};
    e->renderMono(unused, 0);
    e->renderMono(unused, -3);
    // Zero and negative counts render nothing; outputPos is 1 from the 17th sample.
    EXPECT_EQ(e->outputPos, 1);
}

TEST(EngineRendering, NoteInTheMiddleOfAChunkSoundsFromTheNextChunk)
{
    auto early = makeEngine();
    auto late = makeEngine();
    auto aligned = makeEngine();

    std::vector<float> a = render(*early, 8);
    // Eight samples in, the note arrives inside a chunk that is already computed.
    noteOn(*early, 60);
    auto a2 = render(*early, 2000);
    a.insert(a.end(), a2.begin(), a2.end());

    std::vector<float> b = render(*late, 16);
    // Sixteen samples in, the note arrives exactly at the next chunk boundary.
    noteOn(*late, 60);
    auto b2 = render(*late, 1992);
    b.insert(b.end(), b2.begin(), b2.end());

    noteOn(*aligned, 60);
    auto c = render(*aligned, 2008);

    // Both runs are 2008 samples long and must match sample for sample.
    EXPECT_EQ(a, b);
    // The peak over everything equals the peak from sample 16 on, and the loop below shows the
    // first 16 samples are exactly zero.
    EXPECT_EQ(peak(a, 0), peak(a, 16)); // nothing before the chunk boundary
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[static_cast<size_t>(i)], 0.0f);
    EXPECT_GT(peak(a), 0.01f);
    EXPECT_NE(a, c); // a note at a chunk boundary starts a chunk earlier
}

TEST(EngineRendering, VolumeSetsASteadyGainAndZeroSilences)
{
    auto e = makeEngine();
    render(*e, 44100);
    // The default volume of 5 gives a target of 5 × 5 × 0.02 = 0.5.
    EXPECT_NEAR(e->volumeGain, 0.5f, 1.0e-4f); // the ramp's last steps fall below float resolution

    noteOn(*e, 60);
    e->setParameter(EngineParam::volume, 0.0f);
    // Three tenths of a second lets the ramp fall towards zero.
    render(*e, 44100 * 3 / 10);
    EXPECT_LT(e->volumeGain, 1.0e-6f);
    EXPECT_LT(peak(render(*e, 256)), 1.0e-6f);
}

TEST(EngineRendering, HighPassCornerIsTheSameAtEveryRate)
{
    auto at48 = makeEngine();
    at48->prepare(6000.0f); // 8x: 48 kHz internal
    // The 8x factor is used for low host rates, so 6000 and 12000 give 48 and 96 kHz internally.
    EXPECT_NEAR(at48->hpfCoefficient, 0.0014f, 1.0e-6f);

    auto at96 = makeEngine();
    at96->prepare(12000.0f); // 8x: 96 kHz internal
    const double pole48 = 1.0 - at48->hpfCoefficient;
    const double pole96 = 1.0 - at96->hpfCoefficient;
    // At twice the rate, the pole squared equals the pole at half the rate, so the corner stays at
    // the same frequency in hertz.
    EXPECT_NEAR(pole96 * pole96, pole48, 1.0e-6);

    for (auto* e : {at48.get(), at96.get()})
        e->setParameter(EngineParam::hpf, 3.0f);
    // Each engine renders once before its coefficient is read again.
    render(*at48, 16);
    render(*at96, 16);
    EXPECT_NEAR((1.0 - at96->hpfCoefficient) * (1.0 - at96->hpfCoefficient), 1.0 - at48->hpfCoefficient,
                1.0e-6);
    // With HPF at 3 the 48 kHz pole is 0.9986 − 0.156 = 0.8426, giving a coefficient of 0.1574.
    EXPECT_NEAR(at48->hpfCoefficient, 1.0f - (0.9986f - 0.013f * 12.0f), 1.0e-6f);
}

TEST(EngineRendering, CutoffTableSpansTheElevenPoints)
{
    auto e = makeEngine();
    // Settings 0 to 10 map to these points, rising by a factor of about 2.3 each step.
    const float points[] = {10, 20, 46, 107, 248, 574, 1328, 3071, 7103, 16429, 38000};
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(e->cutoffHz(static_cast<float>(i)), points[i], points[i] * 1.0e-5f) << i;
    // Settings outside 0 to 10 clamp to the end points.
    EXPECT_EQ(e->cutoffHz(-3.0f), 10.0f);
    EXPECT_EQ(e->cutoffHz(12.0f), 38000.0f);
    // Geometric steps inside an interval.
    EXPECT_NEAR(e->cutoffHz(0.5f), 10.0f * std::sqrt(2.0f), 1.0e-4f);
}

TEST(EngineRendering, GlideSpeedFollowsTheGlideTable)
{
    auto e = makeEngine();
    const float rate = e->internalRate;
    const struct
    {
        float setting;
        // At whole settings from 1 up, r is 3^(n−1) × 1e-6 (9 gives 6561e-6, 10 gives 19683e-6);
        // 5.5 gives 162e-6, halfway between 81e-6 and 243e-6; 0.5 gives the same as 1.
        float r;
    } cases[] = {{10.0f, 0.019683f}, {1.0f, 1.0e-6f}, {0.5f, 1.0e-6f}, {5.5f, 162.0e-6f}, {9.0f, 6561.0e-6f}};
    for (const auto& c : cases)
    {
        e->setParameter(EngineParam::glideRate, c.setting);
        EXPECT_NEAR(e->glideStep(), 2.25f / (c.r * rate + 3.0f), 1.0e-6f) << c.setting;
    }
}

TEST(EngineRendering, GlideMovesTowardsTheNewKey)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::glideRate, 6.0f);
    e->setParameter(EngineParam::glideMode, 0.0f);
    noteOn(*e, 48);
    noteOff(*e, 48);
    // A full second lets the glide come to rest on key 48 after the release.
    render(*e, 44100);
    ASSERT_EQ(e->glideCurrent, 48.0f);
    noteOn(*e, 60);
    render(*e, 256);
    EXPECT_GT(e->glideCurrent, 48.0f);
    EXPECT_LT(e->glideCurrent, 60.0f);
    render(*e, 44100);
    EXPECT_EQ(e->glideCurrent, 60.0f);
}

TEST(EngineRendering, RenderingAllocatesNothing)
{
    auto e = makeEngine();
    // Turns on the arpeggiator, noise and unison, so those paths are included in the rendering
    // counted for allocations.
    e->setParameter(EngineParam::arpOn, 1.0f);
    e->setParameter(EngineParam::dcoNoise, 5.0f);
    e->setParameter(EngineParam::unison, 3.0f);
    std::vector<float> left(512), right(512);

    AllocationCounter counter;
    counter.start();
    noteOn(*e, 60);
    noteOn(*e, 64);
    e->renderStereo(left.data(), right.data(), 512);
    e->setParameter(EngineParam::arpOn, 0.0f);
    e->renderMono(left.data(), 512);
    // Controller 120 with value 0 is sent inside the counted window as well.
    controller(*e, 120, 0);
    e->renderMono(left.data(), 512);
    counter.stop();
    EXPECT_TRUE(counter.clean()) << counter.allocations();
}

TEST(EngineRendering, StereoWritesTheMonoSignalToBothSides)
{
    auto a = makeEngine();
    auto b = makeEngine();
    // Both engines come from makeEngine's fixed warm-up seed, so their voices start alike.
    noteOn(*a, 60);
    noteOn(*b, 60);
    std::vector<float> left(1000), right(1000);
    a->renderStereo(left.data(), right.data(), 1000);
    auto mono = render(*b, 1000);
    EXPECT_EQ(left, mono);
    EXPECT_EQ(right, mono);
}
