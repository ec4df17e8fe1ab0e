// Pink noise: the row schedule of the Voss-McCartney sum, its range, independent seeding
// and a spectrum that falls 3 dB per octave.
#include "effects/PinkNoise.h"
#include "support/AllocationCounter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float outputScale = 0.4330127f * 0.2f;
} // namespace

TEST(PinkNoise, RowsChangeOnTheVossMcCartneySchedule)
{
    PinkNoise noise;
    noise.setSeed(1234);
    juce::Random reference(1234);

    // Replay the sum with the same draws: call n replaces row (lowest set bit of n).
    float rows[16] = {};
    float sum = 0.0f;
    for (unsigned n = 1; n <= 5000; ++n)
    {
        int k = 0;
        while (((n >> k) & 1u) == 0u)
            ++k;
        const auto r = 2.0f * reference.nextFloat() - 1.0f;
        sum += r - rows[k];
        rows[k] = r;
        ASSERT_EQ(noise.next(), sum * 0.4330127f * 0.2f) << "call " << n;
    }
}

TEST(PinkNoise, StaysInRangeAndInstancesDiffer)
{
    PinkNoise a, b;
    int differing = 0;
    float peak = 0.0f;
    for (int i = 0; i < 100000; ++i)
    {
        const auto x = a.next();
        peak = std::max(peak, std::abs(x));
        if (x != b.next())
            ++differing;
    }
    EXPECT_LE(peak, 16.0f * outputScale);
    EXPECT_GT(peak, 0.1f);
    EXPECT_GT(differing, 99000);
}

// Power density of the 16-row sum at frequency f: each row is an independent random
// hold refreshed every 2^(k+1) samples (row 15 every 2^15), whose density is
// (sin (π f L / fs) / sin (π f / fs))² / L.
static double rowSumDensity(double frequency, double sampleRate)
{
    const auto x = 3.141592653589793 * frequency / sampleRate;
    double sum = 0.0;
    for (int k = 0; k < 16; ++k)
    {
        const auto hold = k < 15 ? std::ldexp(1.0, k + 1) : std::ldexp(1.0, 15);
        const auto r = std::sin(x * hold) / std::sin(x);
        sum += r * r / hold;
    }
    return sum;
}

TEST(PinkNoise, SpectrumFallsThreeDbPerOctaveAndFollowsTheRowModel)
{
    constexpr double sampleRate = 44100.0;
    constexpr int order = 13;
    constexpr int size = 1 << order;
    constexpr int frames = 600;

    PinkNoise noise;
    noise.setSeed(42);
    juce::dsp::FFT fft(order);
    juce::dsp::WindowingFunction<float> window((size_t) size, juce::dsp::WindowingFunction<float>::hann,
                                               false);
    std::vector<float> buffer((size_t) size * 2);
    std::vector<double> power((size_t) size / 2 + 1, 0.0);

    for (int i = 0; i < 1 << 16; ++i) // let the slowest rows fill
        noise.next();

    for (int f = 0; f < frames; ++f)
    {
        for (int i = 0; i < size; ++i)
            buffer[(size_t) i] = noise.next();
        window.multiplyWithWindowingTable(buffer.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform(buffer.data());
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += (double) buffer[k] * buffer[k];
    }

    // Third-octave bands from 50 Hz to 10 kHz, as density times frequency (flat for a fall
    // of 3 dB per octave), measured and for the row model, each relative to its mean.
    struct Band
    {
        double centre, measured, model;
    };
    std::vector<Band> bands;
    const auto third = std::pow(2.0, 1.0 / 3.0);
    for (double low = 50.0; low < 10000.0; low *= third)
    {
        const auto high = low * third;
        double measured = 0.0, model = 0.0;
        int bins = 0;
        for (size_t k = 1; k < power.size(); ++k)
        {
            const auto frequency = (double) k * sampleRate / size;
            if (frequency >= low && frequency < high)
            {
                measured += power[k];
                model += rowSumDensity(frequency, sampleRate);
                ++bins;
            }
        }
        ASSERT_GT(bins, 0);
        const auto centre = std::sqrt(low * high);
        bands.push_back(
            {centre, 10.0 * std::log10(measured / bins * centre), 10.0 * std::log10(model / bins * centre)});
    }

    auto centreLevels = [&bands](double Band::*level, double upTo)
    {
        double mean = 0.0;
        int n = 0;
        for (const auto& b : bands)
            if (b.centre <= upTo)
            {
                mean += b.*level;
                ++n;
            }
        return mean / n;
    };

    // Up to 4 kHz the fall is 3 dB per octave within 1 dB.
    const auto lowMean = centreLevels(&Band::measured, 4000.0);
    for (const auto& b : bands)
        if (b.centre <= 4000.0)
            EXPECT_NEAR(b.measured, lowMean, 1.0) << "band at " << b.centre << " Hz";

    // Over the whole range the spectrum follows the row model within 0.5 dB, including the
    // droop of about 3 dB towards 10 kHz that the fastest row's two-sample hold causes.
    const auto measuredMean = centreLevels(&Band::measured, 20000.0);
    const auto modelMean = centreLevels(&Band::model, 20000.0);
    for (const auto& b : bands)
        EXPECT_NEAR(b.measured - measuredMean, b.model - modelMean, 0.5) << "band at " << b.centre << " Hz";
}

TEST(PinkNoise, NextAllocatesNothing)
{
    PinkNoise noise;
    ravo::test::AllocationCounter counter;
    counter.start();
    float sum = 0.0f;
    for (int i = 0; i < 70000; ++i)
        sum += noise.next();
    counter.stop();
    EXPECT_TRUE(counter.clean());
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(PinkNoise, FillGivesWhatNextGivesBitForBit)
{
    // Blocks of several lengths, past the counter's wrap of the highest row, and a fill
    // and a next taking turns on the same generator.
    PinkNoise byBlock, bySample;
    byBlock.setSeed(77);
    bySample.setSeed(77);
    std::vector<float> block(1000);
    ravo::test::AllocationCounter counter;
    int n = 0;
    for (const int length : {1, 7, 64, 1000, 256, 3})
        for (int round = 0; round < 60; ++round)
        {
            counter.start();
            byBlock.fill(block.data(), length);
            counter.stop();
            for (int i = 0; i < length; ++i, ++n)
                ASSERT_EQ(block[(size_t) i], bySample.next()) << "sample " << n;
            ASSERT_EQ(byBlock.next(), bySample.next());
        }
    EXPECT_GT(n, 1 << 16);
    EXPECT_TRUE(counter.clean());
}
