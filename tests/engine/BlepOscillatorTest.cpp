#include "VoiceDspSpectrum.h"
#include "engine/down.h"
#include "engine/ravoosc.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using ravo::BlepOscillator;

namespace
{
constexpr int oscChunk = BlepOscillator::chunkSize;

std::vector<float> renderChunks(BlepOscillator& osc, int mode, int chunks)
{
    std::vector<float> out(size_t(chunks * oscChunk));
    for (int c = 0; c < chunks; ++c)
        osc.render(out.data() + c * oscChunk, mode);
    return out;
}

// Oscillator at a rate where one period is a whole number of samples-ish and easy to read.
BlepOscillator makeOscillator(float sampleRate, float pitch)
{
    BlepOscillator osc;
    osc.setSampleRate(sampleRate);
    osc.setPitch(pitch);
    osc.setSubOscillator(0.0f, 0);
    return osc;
}

// Indices where the signal crosses from >= threshold to < threshold (falling) or the reverse.
std::vector<size_t> crossings(const std::vector<float>& s, float threshold, bool rising, size_t from)
{
    std::vector<size_t> at;
    for (size_t i = std::max<size_t>(from, 1); i < s.size(); ++i)
        if (rising ? (s[i - 1] < threshold && s[i] >= threshold)
                   : (s[i - 1] >= threshold && s[i] < threshold))
            at.push_back(i);
    return at;
}
} // namespace

TEST(BlepOscillatorTest, StepTableMatchesReferenceRows)
{
    struct Row
    {
        int row;
        float values[16];
    };
    const Row reference[] = {
        {0,
         {0.00000f, -0.00009f, -0.00009f, 0.00439f, 0.00439f, -0.03964f, -0.03964f, 0.24905f, -0.25294f,
          0.03575f, 0.03575f, -0.00829f, -0.00829f, -0.00380f, -0.00380f, -0.00389f}},
        {64,
         {-0.00000f, -0.00016f, 0.00037f, 0.00621f, -0.00175f, -0.05306f, -0.00116f, 0.36938f, -0.14813f,
          0.05421f, 0.02095f, -0.01105f, -0.00652f, -0.00365f, -0.00385f, -0.00389f}},
        {128,
         {-0.00001f, -0.00023f, 0.00125f, 0.00743f, -0.01166f, -0.06088f, 0.06003f, 0.49805f, -0.06392f,
          0.05698f, 0.00777f, -0.01132f, -0.00514f, -0.00366f, -0.00388f, -0.00389f}},
        {192,
         {-0.00004f, -0.00024f, 0.00263f, 0.00716f, -0.02485f, -0.05810f, 0.14424f, 0.62673f, -0.00273f,
          0.04916f, -0.00214f, -0.01010f, -0.00426f, -0.00373f, -0.00389f, -0.00389f}},
        {255,
         {-0.00009f, -0.00009f, 0.00437f, 0.00446f, -0.03941f, -0.04008f, 0.24727f, 0.74529f, 0.03531f,
          0.03598f, -0.00822f, -0.00831f, -0.00381f, -0.00380f, -0.00389f, -0.00389f}},
    };
    const auto& table = BlepOscillator::stepTable();
    for (const auto& r : reference)
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(table[size_t(r.row)][size_t(k)], r.values[k], 1.0e-5f)
                << "row " << r.row << " tap " << k;

    // Rows are smooth in the sub-sample position: no tap jumps between neighbouring rows.
    for (int row = 1; row < BlepOscillator::stepRows; ++row)
        for (int k = 0; k < 16; ++k)
            EXPECT_LT(std::abs(table[size_t(row)][size_t(k)] - table[size_t(row - 1)][size_t(k)]), 0.003f);
}

TEST(BlepOscillatorTest, SawSwingsFullRangeAroundZeroWithOneFallPerPeriod)
{
    // 100 samples per period: pitch of 441 Hz at 44.1 kHz.
    auto osc = makeOscillator(44100.0f, 12.0f * std::log2(441.0f / 8.1758f));
    const auto out = renderChunks(osc, BlepOscillator::saw, 200);
    const std::vector<float> settled(out.begin() + 800, out.begin() + 800 + 2000);

    double sum = 0.0;
    for (float v : settled)
        sum += v;
    EXPECT_NEAR(sum / double(settled.size()), 0.0, 0.01);
    const auto [lo, hi] = std::minmax_element(settled.begin(), settled.end());
    EXPECT_NEAR(*lo, -0.5f, 0.06f); // the band-limited fall rings slightly past the range
    EXPECT_NEAR(*hi, 0.5f, 0.06f);

    const auto falls = crossings(out, 0.0f, false, 800);
    ASSERT_GE(falls.size(), 10u);
    for (size_t i = 1; i < falls.size(); ++i)
        EXPECT_NEAR(double(falls[i] - falls[i - 1]), 100.0, 1.0);
}

TEST(BlepOscillatorTest, SubOnlyModeIsSilentWithSubOff)
{
    auto osc = makeOscillator(44100.0f, 60.0f);
    for (float v : renderChunks(osc, BlepOscillator::subOnly, 50))
        EXPECT_EQ(v, 0.0f);
}

TEST(BlepOscillatorTest, PulseWidthSetsDutyCycleAndIsNeverShorterThanOneSample)
{
    struct Case
    {
        float width;
        float pitch;
        double expectedHighFraction;
    };
    // At 441 Hz a period is 100 samples; 0.001 is widened to the phase step (one sample)
    // and then to the 0.01 minimum of setPulseWidth.
    const float pitch441 = 12.0f * std::log2(441.0f / 8.1758f);
    const Case cases[] = {{0.5f, pitch441, 0.5}, {0.25f, pitch441, 0.75}, {0.001f, pitch441, 0.99}};
    for (const auto& c : cases)
    {
        auto osc = makeOscillator(44100.0f, c.pitch);
        osc.setPulseWidth(c.width);
        const auto out = renderChunks(osc, BlepOscillator::pulse, 400);
        size_t high = 0, total = 0;
        for (size_t i = 1000; i < 1000 + 4000; ++i, ++total)
            high += out[i] > 0.0f ? 1 : 0;
        EXPECT_NEAR(double(high) / double(total), c.expectedHighFraction, 0.015) << "width " << c.width;
    }

    // A width below the phase step of one sample is widened to one sample: at 4410 Hz the
    // step is 0.1, so width 0.01 still gives a pulse 10 % of the period long.
    auto osc = makeOscillator(44100.0f, 12.0f * std::log2(4410.0f / 8.1758f));
    osc.setPulseWidth(0.01f);
    EXPECT_FLOAT_EQ(osc.getPulseWidth(), 0.01f);
    const auto out = renderChunks(osc, BlepOscillator::pulse, 100);
    double sum = 0.0;
    for (size_t i = 200; i < 1200; ++i)
        sum += out[i];
    // Levels -0.5 for 10 % and +0.5 for 90 % of each period: mean +0.4.
    EXPECT_NEAR(sum / 1000.0, 0.4, 0.02);
}

TEST(BlepOscillatorTest, SetPitchRecomputesOnlyOnChangeOrAfterNewRate)
{
    BlepOscillator osc;
    osc.setPitch(69.0f);
    const float at44 = osc.getIncrement();
    EXPECT_NEAR(at44, 440.0f / 44100.0f, 1.0e-6f);

    osc.setSampleRate(88200.0f);
    EXPECT_EQ(osc.getIncrement(), at44); // nothing recomputed until the next setPitch
    osc.setPitch(69.0f);                 // same pitch, but the rate changed: recomputed
    EXPECT_NEAR(osc.getIncrement(), at44 * 0.5f, 1.0e-7f);

    const float before = osc.getIncrement();
    osc.setPitch(69.0f);
    EXPECT_EQ(osc.getIncrement(), before);
}

TEST(BlepOscillatorTest, SubOscillatorPeriodFollowsDivider)
{
    struct Case
    {
        int octave;
        double periodsPerCycle;
    };
    const Case cases[] = {{0, 2.0}, {1, 4.0}, {2, 8.0}, {3, 2.0}};
    const float pitch441 = 12.0f * std::log2(441.0f / 8.1758f); // 100-sample period
    for (const auto& c : cases)
    {
        auto osc = makeOscillator(44100.0f, pitch441);
        osc.setSubOscillator(0.5f, c.octave);
        const auto out = renderChunks(osc, BlepOscillator::subOnly, 500);
        const auto rises = crossings(out, 0.0f, true, 500);
        ASSERT_GE(rises.size(), 3u) << "octave " << c.octave;
        for (size_t i = 1; i < rises.size(); ++i)
            EXPECT_NEAR(double(rises[i] - rises[i - 1]), 100.0 * c.periodsPerCycle, 1.0)
                << "octave " << c.octave;
        const auto [lo, hi] = std::minmax_element(out.begin() + 500, out.end());
        EXPECT_NEAR(*hi, 0.5f, 0.06f);
        EXPECT_NEAR(*lo, -0.5f, 0.06f);
    }
}

TEST(BlepOscillatorTest, AllModesRenderWithoutAllocating)
{
    BlepOscillator osc;
    osc.setSampleRate(176400.0f);
    osc.setSubOscillator(0.5f, 1);
    float out[oscChunk];
    ravo::test::AllocationCounter counter;
    counter.start();
    for (int i = 0; i < 1000; ++i)
    {
        osc.setPitch(float(i % 128));
        osc.setPulseWidth(0.036f + 0.00045f * float(i % 1000));
        osc.render(out, i & 3);
    }
    counter.stop();
    EXPECT_TRUE(counter.clean());
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
}

// A saw at note 96 (2093 Hz) rendered at 176.4 kHz and decimated to 44.1 kHz: every
// component below 20 kHz that is not a harmonic must lie at least 80 dB under the
// fundamental.
TEST(BlepOscillatorTest, SawAtNote96HasNoAudibleAliasing)
{
    constexpr int factor = 4;
    constexpr double hostRate = 44100.0;
    constexpr size_t fftSize = 1 << 16;

    auto osc = makeOscillator(float(hostRate * factor), 96.0f);
    ravo::Downsampler down;
    down.setFactor(factor);

    std::vector<float> signal;
    signal.reserve(fftSize);
    float internal[oscChunk * factor];
    float host[oscChunk];
    const int settleChunks = 64;
    for (int c = 0; signal.size() < fftSize; ++c)
    {
        for (int f = 0; f < factor; ++f)
            osc.render(internal + f * oscChunk, BlepOscillator::saw);
        down.process(internal, host);
        if (c >= settleChunks)
            signal.insert(signal.end(), host, host + oscChunk);
    }

    const auto mags = ravo::test::windowedMagnitudes(signal);
    const double binHz = hostRate / double(fftSize);
    const double fundamentalHz = 8.1758 * std::pow(2.0, 96.0 / 12.0);

    const auto fundamentalBin = size_t(std::lround(fundamentalHz / binHz));
    double fundamental = 0.0;
    for (size_t b = fundamentalBin - 4; b <= fundamentalBin + 4; ++b)
        fundamental = std::max(fundamental, mags[b]);

    // Exclude the main lobes of the true harmonics (below the host Nyquist) and of DC.
    constexpr double guardBins = 8.0;
    double worstAlias = 0.0, worstAliasHz = 0.0;
    for (size_t b = size_t(guardBins); b * binHz < 20000.0; ++b)
    {
        const double hz = double(b) * binHz;
        const double nearestHarmonic = std::round(hz / fundamentalHz) * fundamentalHz;
        if (std::abs(hz - nearestHarmonic) <= guardBins * binHz)
            continue;
        if (mags[b] > worstAlias)
        {
            worstAlias = mags[b];
            worstAliasHz = hz;
        }
    }
    const double aliasDb = ravo::test::decibels(worstAlias / fundamental);
    RecordProperty("worstAliasDb", std::to_string(aliasDb));
    EXPECT_LT(aliasDb, -80.0) << "strongest alias at " << worstAliasHz << " Hz";
}
