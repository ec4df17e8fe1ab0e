/*
 * Checks the noise generator: the 32-bit hold increment that prepare derives from the sample rate,
 * draws at about 40000 per second, identical bounded output from two generators prepared alike
 * that fades at level zero, and rendering without allocation. The draw count is found by replaying
 * the shift register from its seed until it equals the final state.
 */
#include "engine/rnoise.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using ravo::NoiseGenerator;

namespace
{
constexpr int noiseChunk = NoiseGenerator::chunkSize;

// Renders chunks back to back into one zero-filled vector, passing the same level to every render
// call.
std::vector<float> renderNoise(NoiseGenerator& noise, float level, int chunks)
{
    std::vector<float> out(size_t(chunks * noiseChunk), 0.0f);
    for (int c = 0; c < chunks; ++c)
        noise.render(out.data() + c * noiseChunk, level);
    return out;
}
} // namespace

// 2^32 * 40000 / rate exceeds a signed 32-bit integer below 80 kHz, starting with the
// 44.1 kHz preparation of the constructor.
TEST(NoiseGeneratorTest, HoldIncrementIsExactAtEveryRate)
{
    struct Case
    {
        float rate;
        std::uint32_t expected;
    };
    const Case cases[] = {
        // clang-format off
        { 44100.0f, std::uint32_t(1.717987e14 / 44100.0) },   // about 3.9e9, above INT32_MAX
        { 48000.0f, std::uint32_t(1.717987e14 / 48000.0) },
        { 79999.0f, std::uint32_t(1.717987e14 / 79999.0) },
        { 176400.0f, std::uint32_t(1.717987e14 / 176400.0) },
        { 40000.0f, 0xFFFFFFFFu },                             // at and below 40 kHz: every sample
        { 22050.0f, 0xFFFFFFFFu },
        { 40000.004f, std::uint32_t(1.717987e14 / double(40000.004f)) }, // the first float above 40 kHz
        // clang-format on
    };
    for (const auto& c : cases)
    {
        NoiseGenerator noise;
        noise.prepare(c.rate);
        EXPECT_EQ(noise.getHoldIncrement(), c.expected) << c.rate;
    }
    NoiseGenerator fresh;
    EXPECT_GT(fresh.getHoldIncrement(), 3800000000u); // the constructor's own 44.1 kHz preparation
}

TEST(NoiseGeneratorTest, DrawsAtFortyKilohertz)
{
    struct Case
    {
        float rate;
        double samplesPerDraw;
    };
    // Samples per draw is rate / 40000, for example 176400 / 40000 = 4.41; at 32 kHz it is held at
    // one draw per sample.
    const Case cases[] = {{176400.0f, 4.41}, {44100.0f, 1.1025}, {32000.0f, 1.0}};
    for (const auto& c : cases)
    {
        NoiseGenerator noise;
        noise.prepare(c.rate);
        // Each draw shifts the register once; count shifts by replaying the register.
        const int samples = 16000;
        renderNoise(noise, 1.0f, samples / noiseChunk);
        std::uint32_t s = NoiseGenerator::seed;
        int draws = 0;
        // The bound of twice the sample count stops the replay if the final state is never
        // reached; the ratio then falls below the expected value and the check fails.
        while (s != noise.getState() && draws < samples * 2)
        {
            s = (s << 1) ^ ((s & 0x80000000u) ? NoiseGenerator::feedbackTaps : 0u);
            ++draws;
        }
        // At 176.4 kHz, 16000 samples should take about 3628 draws, within 1%.
        EXPECT_NEAR(double(samples) / draws, c.samplesPerDraw, c.samplesPerDraw * 0.01) << c.rate;
    }
}

TEST(NoiseGeneratorTest, IsDeterministicBoundedAndDecaysAtLevelZero)
{
    NoiseGenerator a, b;
    a.prepare(176400.0f);
    b.prepare(176400.0f);
    const auto first = renderNoise(a, 0.5f, 2000);
    EXPECT_EQ(first, renderNoise(b, 0.5f, 2000));

    double energy = 0.0;
    for (float v : first)
    {
        EXPECT_LE(std::abs(v), 0.5f);
        energy += double(v) * v;
    }
    EXPECT_GT(std::sqrt(energy / double(first.size())), 0.05); // audible, not stuck

    // Only the final sample must be near zero, so the output may fade over these 200 chunks rather
    // than stop at once.
    const auto silent = renderNoise(a, 0.0f, 200);
    EXPECT_NEAR(silent.back(), 0.0f, 1.0e-6f);
}

TEST(NoiseGeneratorTest, RendersWithoutAllocating)
{
    NoiseGenerator noise;
    float buffer[noiseChunk] = {};
    ravo::test::AllocationCounter counter;
    counter.start();
    for (int c = 0; c < 1000; ++c)
        noise.render(buffer, 0.05f);
    counter.stop();
    EXPECT_TRUE(counter.clean());
}
