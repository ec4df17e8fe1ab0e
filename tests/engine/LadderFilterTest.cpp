#include "engine/rflt.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using ravo::LadderFilter;

namespace
{
constexpr int filterChunk = LadderFilter::chunkSize;

// Runs a constant input through the filter for a number of chunks; returns the last output.
float runConstant(LadderFilter& filter, float value, int chunks)
{
    float in[filterChunk], out[filterChunk];
    std::fill(in, in + filterChunk, value);
    for (int c = 0; c < chunks; ++c)
        filter.process(in, out);
    return out[filterChunk - 1];
}
} // namespace

TEST(LadderFilterTest, CoefficientTableMatchesReferenceEntries)
{
    struct Entry
    {
        int index;
        float value;
    };
    const Entry reference[] = {{0, 0.0f},         {1, 0.0057399f},  {2, 0.0116506f},   {4, 0.0233742f},
                               {8, 0.046254f},    {16, 0.0884889f}, {32, 0.1629966f},  {64, 0.279881f},
                               {96, 0.3667194f},  {128, 0.433013f}, {160, 0.4848406f}, {192, 0.5259017f},
                               {224, 0.5588889f}, {256, 0.5854255f}};
    const auto& table = LadderFilter::coefficientTable();
    for (const auto& e : reference)
        EXPECT_NEAR(table[size_t(e.index)], e.value, 5.0e-8f + e.value * 2.0e-7f) << "entry " << e.index;

    // Between the reference entries the curve rises smoothly and stays close to the
    // coefficient at which the loop turns the phase by 180 degrees.
    for (int i = 1; i < LadderFilter::tableSize; ++i)
    {
        EXPECT_GT(table[size_t(i)], table[size_t(i - 1)]) << "entry " << i;
        const double omega = 2.0 * M_PI * i / 1024.0;
        const double t = std::tan((M_PI - omega) / 4.0);
        const double analytic = 1.0 - t / (std::sin(omega) + t * std::cos(omega));
        const double ratio = table[size_t(i)] / analytic;
        EXPECT_LE(ratio, 1.0) << "entry " << i;
        EXPECT_GE(ratio, i >= 128 ? 0.998 : 0.94) << "entry " << i;
    }
}

TEST(LadderFilterTest, CutoffAndResonanceSetTargets)
{
    struct Case
    {
        float cutoffHz;
        float resonance;
        float expectedCoefficient;
        float expectedFeedback;
        float expectedGain;
    };
    const auto& table = LadderFilter::coefficientTable();
    // 44.1 kHz: a = cutoff / 44100 * 1024, k = 0.03 a + 4.4.
    const Case cases[] = {
        // clang-format off
        { 0.0f, 1.0f, 0.0f, 4.4f, 1.11f },                                 // no cutoff: feedback 4.4, gain 1.11
        { 44100.0f / 16.0f, 0.0f, table[64], 0.0f, 0.45f },                // exact entry, no resonance
        { 20000.0f, 0.5f, table[256], 12.08f * 0.5f, float(12.08 * 0.5 * 0.15 + 0.45) }, // above fs/4: entry 256
        { 44100.0f * 10.5f / 1024.0f, 0.0f, 0.5f * (table[10] + table[11]), 0.0f, 0.45f }, // halfway between entries
        // clang-format on
    };
    for (const auto& c : cases)
    {
        LadderFilter filter;
        filter.setCutoffAndResonance(c.cutoffHz, c.resonance);
        EXPECT_NEAR(filter.getTargetCoefficient(), c.expectedCoefficient, 1.0e-6f) << c.cutoffHz;
        EXPECT_NEAR(filter.getTargetFeedback(), c.expectedFeedback, 1.0e-5f) << c.cutoffHz;
        EXPECT_NEAR(filter.getTargetGain(), c.expectedGain, 1.0e-5f) << c.cutoffHz;
    }
}

TEST(LadderFilterTest, SaturationLimitsAndJoinsSmoothly)
{
    EXPECT_FLOAT_EQ(LadderFilter::saturate(3.0f), 1.74f);
    EXPECT_FLOAT_EQ(LadderFilter::saturate(-3.0f), -1.96f);
    EXPECT_FLOAT_EQ(LadderFilter::saturate(0.7f), 0.7f);
    // Value and slope meet the straight line at the knees and the limit at the hard points.
    const float eps = 1.0e-3f;
    for (float edge : {1.2f, 2.28f, -1.3f, -2.62f})
    {
        EXPECT_NEAR(LadderFilter::saturate(edge - eps), LadderFilter::saturate(edge + eps), 3.0f * eps)
            << edge;
        const float slopeBelow =
            (LadderFilter::saturate(edge - eps) - LadderFilter::saturate(edge - 2 * eps)) / eps;
        const float slopeAbove =
            (LadderFilter::saturate(edge + 2 * eps) - LadderFilter::saturate(edge + eps)) / eps;
        EXPECT_NEAR(slopeBelow, slopeAbove, 0.02f) << edge;
    }
}

TEST(LadderFilterTest, WithoutResonancePassesLowFrequenciesAtNineTenths)
{
    LadderFilter filter;
    filter.setSampleRate(176400.0f);
    filter.setCutoffAndResonance(2000.0f, 0.0f);
    filter.snap();
    // Two summed inputs times the output gain 0.45.
    EXPECT_NEAR(runConstant(filter, 0.5f, 2000), 0.45f, 1.0e-4f);
}

TEST(LadderFilterTest, InputBeyondHardPointIsLimited)
{
    // 3.0 + 3.0 at the input is past the hard point: any larger input gives the same output,
    // and no stage rises above the limit 1.74.
    float results[2];
    const float inputs[] = {3.0f, 50.0f};
    for (int i = 0; i < 2; ++i)
    {
        LadderFilter filter;
        filter.setCutoffAndResonance(20000.0f, 0.0f); // fastest stages
        filter.snap();
        results[i] = runConstant(filter, inputs[i], 200);
        EXPECT_LE(results[i], 1.74f * filter.getGain());
        EXPECT_GT(results[i], 0.5f);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(LadderFilterTest, FullResonanceAtLowCutoffSelfOscillatesAtStableLevel)
{
    struct Case
    {
        float sampleRate;
        float cutoffHz;
    };
    const Case cases[] = {{44100.0f, 100.0f}, {176400.0f, 50.0f}, {176400.0f, 400.0f}, {192000.0f, 30.0f}};
    for (const auto& c : cases)
    {
        LadderFilter filter;
        filter.setSampleRate(c.sampleRate);
        filter.setCutoffAndResonance(c.cutoffHz, 1.0f);
        filter.snap();

        float silence[filterChunk] = {}, out[filterChunk];
        const int chunksPerSecond = int(c.sampleRate) / filterChunk;
        float firstPeak = 0.0f, lastPeak = 0.0f;
        bool finite = true;
        for (int second = 0; second < 4; ++second)
        {
            float peak = 0.0f;
            for (int n = 0; n < chunksPerSecond; ++n)
            {
                filter.process(silence, out);
                for (float v : out)
                {
                    finite = finite && std::isfinite(v);
                    peak = std::max(peak, std::abs(v));
                }
            }
            if (second == 1)
                firstPeak = peak;
            lastPeak = peak;
        }
        ASSERT_TRUE(finite) << c.sampleRate << " " << c.cutoffHz;
        EXPECT_GT(lastPeak, 0.5f) << "no self-oscillation at " << c.cutoffHz;
        EXPECT_LT(lastPeak, 2.5f) << "saturation did not limit at " << c.cutoffHz;
        EXPECT_NEAR(lastPeak, firstPeak, 0.02f * firstPeak) << "level drifts at " << c.cutoffHz;
    }
}

TEST(LadderFilterTest, StartNoteAndSnapMoveSmoothedValuesToTargets)
{
    LadderFilter filter;
    filter.setCutoffAndResonance(10000.0f, 0.8f);
    // The starting coefficient is small, so a note start keeps it; feedback and gain jump.
    const float startCoefficient = filter.getCoefficient();
    filter.startNote();
    EXPECT_EQ(filter.getCoefficient(), startCoefficient);
    EXPECT_EQ(filter.getFeedback(), filter.getTargetFeedback());
    EXPECT_EQ(filter.getGain(), filter.getTargetGain());

    // Lowering the cutoff below the current coefficient: a note start drops it to the target.
    filter.snap();
    filter.setCutoffAndResonance(100.0f, 0.8f);
    filter.startNote();
    EXPECT_EQ(filter.getCoefficient(), filter.getTargetCoefficient());

    // Snap kicks the state: silence in gives a non-zero response.
    LadderFilter kicked;
    kicked.setSampleRate(44100.0f);
    const float settled = runConstant(kicked, 0.0f, 20000);
    EXPECT_NEAR(settled, 0.0f, 1.0e-6f);
    kicked.snap();
    float silence[filterChunk] = {}, out[filterChunk];
    kicked.process(silence, out);
    EXPECT_GT(std::abs(out[filterChunk - 1]), 1.0e-5f);
}

TEST(LadderFilterTest, ProcessesWithoutAllocating)
{
    LadderFilter filter;
    filter.setSampleRate(176400.0f);
    float buffer[filterChunk];
    for (int i = 0; i < filterChunk; ++i)
        buffer[i] = (i & 1) ? 0.5f : -0.5f;
    ravo::test::AllocationCounter counter;
    counter.start();
    for (int c = 0; c < 1000; ++c)
    {
        filter.setCutoffAndResonance(float(20 + c * 30), float(c % 11) * 0.1f);
        filter.process(buffer, buffer);
    }
    counter.stop();
    EXPECT_TRUE(counter.clean());
}
