#include "engine/down.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using ravo::Downsampler;

namespace
{
constexpr int chunk = Downsampler::chunkSize;
constexpr double hostRate = 44100.0;

// Steady-state gain in dB of a sine at frequencyHz fed at factor times the host rate.
double gainDb(int factor, double frequencyHz)
{
    Downsampler down;
    down.setFactor(factor);
    const double internalRate = hostRate * factor;
    std::vector<float> in(size_t(chunk * factor));
    float out[chunk];
    double energy = 0.0;
    long count = 0, index = 0;
    for (int c = 0; c < 500; ++c)
    {
        for (auto& v : in)
            v = float(std::sin(2.0 * M_PI * frequencyHz * double(index++) / internalRate));
        down.process(in.data(), out);
        if (c >= 4) // past the 28-sample start-up transient
            for (float v : out)
            {
                energy += double(v) * v;
                ++count;
            }
    }
    return 10.0 * std::log10(2.0 * energy / double(count));
}

// The forms of the rows' additions to try: the plain loop always, eight-lane vectors
// where the processor has them.
std::vector<bool> rowForms()
{
    std::vector<bool> forms{false};
    if (Downsampler::wideRowsAvailable())
        forms.push_back(true);
    return forms;
}

// Puts the decimator's choice of form back as it was.
struct ScopedRowForm
{
    const bool wide = Downsampler::usesWideRows();
    ~ScopedRowForm() { Downsampler::forTestsUseWideRows(wide); }
};
} // namespace

TEST(DownsamplerTest, FactorIsRoundedUpToPowerOfTwo)
{
    struct Case
    {
        int requested, factor, stride;
        float gain;
    };
    const Case cases[] = {{0, 1, 32, 1.0f},  {1, 1, 32, 1.0f},      {2, 2, 16, 0.5f},     {3, 4, 8, 0.25f},
                          {8, 8, 4, 0.125f}, {33, 32, 1, 0.03125f}, {64, 32, 1, 0.03125f}};
    for (const auto& c : cases)
    {
        Downsampler down;
        down.setFactor(c.requested);
        EXPECT_EQ(down.getFactor(), c.factor) << c.requested;
        EXPECT_EQ(down.getStride(), c.stride) << c.requested;
        EXPECT_EQ(down.getGain(), c.gain) << c.requested;
    }
}

TEST(DownsamplerTest, ConstantInputSettlesToTableSumAndDelayIsFourteenSamples)
{
    const auto& h = Downsampler::table();
    for (int factor : {1, 2, 4, 8})
    {
        Downsampler down;
        down.setFactor(factor);
        const int stride = 32 / factor;

        double expected = 0.0;
        for (int r = 0; r < factor; ++r)
            for (int k = 0; k < Downsampler::taps; ++k)
                expected += h[size_t(r * stride)][size_t(k)];
        expected /= factor;
        EXPECT_NEAR(expected, 1.0, 0.01) << "factor " << factor;

        std::vector<float> ones(size_t(chunk * factor), 1.0f);
        float out[chunk];
        for (int c = 0; c < 3; ++c)
            down.process(ones.data(), out);
        EXPECT_NEAR(out[chunk - 1], expected, 1.0e-5) << "factor " << factor;

        // An impulse at the first input position comes out centred 13.5 host samples later.
        down.reset();
        std::vector<float> in(size_t(chunk * factor * 2), 0.0f);
        in[0] = float(factor);
        float response[chunk * 2];
        down.process(in.data(), response);
        down.process(in.data() + chunk * factor, response + chunk);
        int peak = 0;
        for (int i = 1; i < chunk * 2; ++i)
            if (response[i] > response[peak])
                peak = i;
        EXPECT_TRUE(peak == 13 || peak == 14) << "factor " << factor;
        EXPECT_NEAR(response[13], response[14], 1.0e-6f) << "factor " << factor;
        EXPECT_EQ(response[29], 0.0f) << "factor " << factor; // 29 taps: nothing after
    }
}

TEST(DownsamplerTest, PassbandIsFlatAndStopbandKeepsFoldedSoundsInaudible)
{
    for (int factor : {1, 2, 4, 8})
    {
        for (double hz : {441.0, 1000.0, 5000.0, 10000.0, 15000.0})
            EXPECT_NEAR(gainDb(factor, hz), 0.0, 0.02) << "factor " << factor << " at " << hz;
        EXPECT_NEAR(gainDb(factor, 19845.0), -6.0, 0.1) << "factor " << factor; // the cutoff

        // Everything from 26 kHz up (which folds below 18.1 kHz) is at least 85 dB down.
        double worst = -300.0;
        for (double hz = 26000.0; hz < hostRate * factor * 0.5; hz += 1031.0)
            worst = std::max(worst, gainDb(factor, hz));
        if (factor > 1)
            EXPECT_LT(worst, -85.0) << "factor " << factor;
    }
}

TEST(DownsamplerTest, ProcessesWithoutAllocating)
{
    Downsampler down;
    down.setFactor(8);
    std::vector<float> in(size_t(chunk * 8), 0.25f);
    float out[chunk];
    ravo::test::AllocationCounter counter;
    counter.start();
    for (int c = 0; c < 1000; ++c)
        down.process(in.data(), out);
    counter.stop();
    EXPECT_TRUE(counter.clean());
}

TEST(DownsamplerTest, OutputIsThePolyphaseSumBitForBit)
{
    // Each output is the sum, input by input in time order and then times the gain, of
    // the inputs weighted by their table rows: whatever vectors the decimator runs on,
    // every partial sum takes the same products in the same order. Silent stretches in
    // between exercise the skipping of silent chunks.
    const auto& h = Downsampler::table();
    const ScopedRowForm restore;
    for (const bool wide : rowForms())
        for (const int factor : {1, 2, 4, 8, 16, 32})
        {
            Downsampler::forTestsUseWideRows(wide);
            ASSERT_EQ(Downsampler::usesWideRows(), wide);
            SCOPED_TRACE(testing::Message()
                         << "factor " << factor << (wide ? ", eight-lane rows" : ", plain rows"));
            Downsampler down;
            down.setFactor(factor);
            const int stride = Downsampler::phases / factor;
            const float gain = 1.0f / float(factor);
            std::vector<float> sums(size_t(chunk * 40 + Downsampler::rowLength), 0.0f);
            std::vector<float> in(size_t(chunk * factor));
            float out[chunk];
            unsigned state = 12345u;
            for (int c = 0; c < 40; ++c)
            {
                const bool silent = c % 7 >= 4;
                for (auto& v : in)
                {
                    state = state * 1664525u + 1013904223u;
                    v = silent ? 0.0f : float(int(state >> 8) - (1 << 23)) / float(1 << 23);
                }
                for (int i = 0; i < chunk * factor; ++i)
                {
                    const int m = c * chunk + i / factor;
                    const auto& row = h[size_t((i % factor) * stride)];
                    for (int k = 0; k < Downsampler::rowLength; ++k)
                        sums[size_t(m + k)] += in[size_t(i)] * row[size_t(k)];
                }
                down.process(in.data(), out);
                for (int m = 0; m < chunk; ++m)
                    ASSERT_EQ(out[m], sums[size_t(c * chunk + m)] * gain) << "chunk " << c;
            }
        }
}

TEST(DownsamplerTest, StepwiseInputGivesWhatProcessGivesBitForBit)
{
    // The engine hands a chunk over slice by slice: each slice's outputs one at a time
    // (addOutput) or together (addOutputs, which may leave silent slices for finish).
    // Slices of zeros of either sign, between loud ones and alone, must not change a bit.
    const ScopedRowForm restore;
    for (const bool wide : rowForms())
        for (const int factor : {2, 4, 8})
        {
            Downsampler::forTestsUseWideRows(wide);
            SCOPED_TRACE(testing::Message()
                         << "factor " << factor << (wide ? ", eight-lane rows" : ", plain rows"));
            Downsampler stepwise, whole;
            stepwise.setFactor(factor);
            whole.setFactor(factor);
            const int slices = factor; // each slice is one internal chunk of 16 inputs
            const int outputsPerSlice = chunk / factor;
            std::vector<float> in(size_t(chunk * factor));
            unsigned state = 777u;
            for (int c = 0; c < 120; ++c)
            {
                for (int p = 0; p < slices; ++p)
                {
                    const int pattern = (c + p * 3) % 5; // 0, 1: loud; 2: +0; 3: -0; 4: mixed zeros
                    for (int i = 0; i < chunk; ++i)
                    {
                        state = state * 1664525u + 1013904223u;
                        const float loud = float(int(state >> 8) - (1 << 23)) / float(1 << 23);
                        const float zero = pattern == 3 || (pattern == 4 && (state & 1u)) ? -0.0f : 0.0f;
                        in[size_t(p * chunk + i)] = pattern < 2 && c % 11 < 8 ? loud : zero;
                    }
                }
                float a[chunk], b[chunk];
                stepwise.start();
                for (int p = 0; p < slices; ++p)
                {
                    if ((c + p) % 2 == 0)
                        for (int m = p * outputsPerSlice; m < (p + 1) * outputsPerSlice; ++m)
                            stepwise.addOutput(m, in.data() + m * factor);
                    else
                        stepwise.addOutputs(p * outputsPerSlice, outputsPerSlice, in.data());
                }
                stepwise.finish(in.data(), a);
                whole.process(in.data(), b);
                ASSERT_EQ(std::memcmp(a, b, sizeof(a)), 0) << "chunk " << c;
            }
        }
}
