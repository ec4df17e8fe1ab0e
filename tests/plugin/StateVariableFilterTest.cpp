// The effects' state-variable filter: its measured responses against the analytic
// response of the trapezoidal topology, the cutoff limits, the 10 ms glide and what
// prepare and reset do to a glide.
#include "effects/dsp/StateVariableFilter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double damping = 0.99; // the fixed resonance 0.01 gives R = 0.99

// Analytic magnitude of the trapezoidal SVF: the analog prototype with R, evaluated at the
// prewarped frequency tan(π f / fs) / g.
double analyticGainDb(int mode, double cutoff, double frequency, double sampleRate)
{
    const auto g = std::tan(pi * cutoff / sampleRate);
    const std::complex<double> s(0.0, std::tan(pi * frequency / sampleRate) / g);
    const auto denominator = s * s + 2.0 * damping * s + 1.0;
    std::complex<double> h = 1.0 / denominator;
    if (mode == StateVariableFilter::bandPass)
        h = s / denominator;
    else if (mode == StateVariableFilter::highPass)
        h = s * s / denominator;
    return 20.0 * std::log10(std::abs(h));
}

// Steady-state gain in dB of a sine at `frequency` through channel 0 (and the same on
// channel 1, which must agree).
double measuredGainDb(StateVariableFilter& filter, double frequency, double sampleRate)
{
    filter.reset();
    const auto settle = (int) sampleRate;              // 1 s
    const auto length = (int) (sampleRate / 10.0) * 4; // a whole number of periods below
    double sumSin = 0.0, sumCos = 0.0, sumRight = 0.0, sumLeft = 0.0;

    for (int n = 0; n < settle + length; ++n)
    {
        const auto phase = 2.0 * pi * frequency * n / sampleRate;
        const auto x = (float) std::sin(phase);
        const auto y = filter.processSample(x, 0);
        const auto yRight = filter.processSample(x, 1);
        if (n >= settle)
        {
            sumSin += y * std::sin(phase);
            sumCos += y * std::cos(phase);
            sumLeft += (double) y * y;
            sumRight += (double) yRight * yRight;
        }
    }
    EXPECT_NEAR(sumLeft, sumRight, sumLeft * 1.0e-5 + 1.0e-12);
    const auto amplitude = 2.0 * std::hypot(sumSin, sumCos) / length;
    return 20.0 * std::log10(amplitude);
}
} // namespace

TEST(StateVariableFilter, ResponsesMatchTheTopologyAtSeveralCutoffs)
{
    constexpr double sampleRate = 48000.0;
    const int modes[] = {StateVariableFilter::lowPass, StateVariableFilter::bandPass,
                         StateVariableFilter::highPass};
    const double cutoffs[] = {100.0, 1000.0, 8000.0};
    const double ratios[] = {0.25, 0.5, 1.0, 2.0, 4.0};

    StateVariableFilter filter;
    filter.prepare(sampleRate);

    for (const auto mode : modes)
    {
        filter.setMode(mode);
        for (const auto cutoff : cutoffs)
        {
            filter.setCutoffFrequency((float) cutoff);
            for (const auto ratio : ratios)
            {
                // Frequencies on the 10 Hz grid, so the measurement spans whole periods.
                const auto frequency = std::round(cutoff * ratio / 10.0) * 10.0;
                if (frequency > 0.45 * sampleRate)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << " cutoff " << cutoff << " f " << frequency);
                EXPECT_NEAR(measuredGainDb(filter, frequency, sampleRate),
                            analyticGainDb(mode, cutoff, frequency, sampleRate), 0.1);
            }
        }
    }
}

TEST(StateVariableFilter, LowPassIsAboutSixDbDownAtTheCutoffWithoutAPeak)
{
    StateVariableFilter filter;
    filter.prepare(48000.0);
    filter.setCutoffFrequency(1000.0f);
    EXPECT_NEAR(filter.getQ(), 1.0f / 1.98f, 1.0e-6f);
    EXPECT_NEAR(measuredGainDb(filter, 1000.0, 48000.0), -5.93, 0.1);
    EXPECT_LT(measuredGainDb(filter, 700.0, 48000.0), 0.0);
}

TEST(StateVariableFilter, CutoffIsLimitedToOneHertzAndTheRateCeiling)
{
    struct Case
    {
        double sampleRate;
        float requested, expected;
    };
    const Case cases[] = {
        // clang-format off
        {44100.0, 0.5f, 1.0f},
        {44100.0, 30000.0f, 22000.0f},
        {32000.0, 30000.0f, 15999.0f},
        {48000.0, 2500.0f, 2500.0f},
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.requested);
        StateVariableFilter filter;
        filter.prepare(c.sampleRate);
        filter.reset();
        filter.setCutoffFrequency(c.requested);
        filter.reset(); // ends the glide at its target
        EXPECT_EQ(filter.getCutoff(), c.expected);
    }
}

TEST(StateVariableFilter, CutoffGlidesLinearlyOverTenMilliseconds)
{
    struct Case
    {
        double sampleRate;
        bool retimed;
        int expectedSteps;
    };
    // Until the ramps are first re-timed they keep the construction length of 441.
    const Case cases[] = {{44100.0, false, 441}, {44100.0, true, 440}, {48000.0, true, 479}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, re-timed " << c.retimed);
        StateVariableFilter filter;
        filter.prepare(c.sampleRate);
        filter.setCutoffFrequency(1000.0f);
        if (c.retimed)
            filter.reset();
        else
            for (int i = 0; i < 441; ++i)
                filter.processSample(0.0f, 0);
        ASSERT_EQ(filter.getCutoff(), 1000.0f);

        filter.setCutoffFrequency(2000.0f);
        for (int i = 1; i <= c.expectedSteps; ++i)
        {
            filter.processSample(0.0f, 0);
            filter.processSample(0.0f, 1); // channel 1 never advances the glide
            EXPECT_NEAR(filter.getCutoff(), 1000.0f + 1000.0f * (float) i / (float) c.expectedSteps, 0.05f)
                << i;
        }
        EXPECT_FALSE(filter.isGliding());
        EXPECT_EQ(filter.getCutoff(), 2000.0f);
    }
}

TEST(StateVariableFilter, PrepareAndResetEndGlidesOnlyWhenTheyShould)
{
    StateVariableFilter filter;
    filter.prepare(48000.0);
    filter.setCutoffFrequency(500.0f);
    filter.reset();
    filter.setCutoffFrequency(4000.0f);
    filter.processSample(1.0f, 0);
    const auto midGlide = filter.getCutoff();

    filter.prepare(48000.0); // same rate: nothing happens, the glide goes on
    EXPECT_TRUE(filter.isGliding());
    EXPECT_EQ(filter.getCutoff(), midGlide);

    filter.prepare(44100.0); // new rate: the glide ends at its target, states kept
    EXPECT_FALSE(filter.isGliding());
    EXPECT_EQ(filter.getCutoff(), 4000.0f);
    EXPECT_EQ(filter.getGlideSamples(), 440);
    EXPECT_NE(filter.processSample(0.0f, 0), 0.0f);

    filter.setCutoffFrequency(200.0f);
    filter.reset(); // clears the states and ends the glide
    EXPECT_FALSE(filter.isGliding());
    EXPECT_EQ(filter.getCutoff(), 200.0f);
    EXPECT_EQ(filter.processSample(0.0f, 0), 0.0f);
    EXPECT_EQ(filter.processSample(0.0f, 1), 0.0f);
}

TEST(StateVariableFilter, BlockProcessingMatchesSampleCallsAndAllocatesNothing)
{
    StateVariableFilter a, b;
    for (auto* f : {&a, &b})
    {
        f->prepare(48000.0);
        f->setMode(StateVariableFilter::highPass);
        f->setCutoffFrequency(300.0f);
        f->reset();
        f->setCutoffFrequency(3000.0f); // glide during the block
    }

    std::vector<float> left(1024), right(1024);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = (float) std::sin(0.05 * (double) i);
        right[i] = (float) std::cos(0.13 * (double) i);
    }
    auto expectedLeft = left, expectedRight = right;
    for (size_t i = 0; i < left.size(); ++i)
    {
        expectedLeft[i] = b.processSample(expectedLeft[i], 0);
        expectedRight[i] = b.processSample(expectedRight[i], 1);
    }

    ravo::test::AllocationCounter counter;
    counter.start();
    a.processBlock(left.data(), right.data(), (int) left.size());
    counter.stop();
    EXPECT_TRUE(counter.clean());
    EXPECT_EQ(left, expectedLeft);
    EXPECT_EQ(right, expectedRight);
}
