// The drive: from clean to saturated as the amount rises, bounded output, the tone
// corner at 500 × 10^v Hz, its linear mix law and a frozen state while switched off.
#include "effects/Drive.h"
#include "support/AllocationCounter.h"
#include "tests/plugin/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <utility>

using namespace ravo::test;

namespace
{
// Small-signal gain of the clipper: 1.25 × erf'(0) = 1.25 × 2 / sqrt(pi).
constexpr double clipperSlope = 1.4104739588693906;

Drive preparedDrive(float amountValue, float toneValue)
{
    Drive drive;
    drive.setAmount(Drive::amountForValue(amountValue));
    drive.setTone(Drive::toneHzForValue(toneValue));
    drive.prepare(effectRate);
    return drive;
}

// Response of the effects' two-pole filter (damping 0.99) at hz for a corner fc, exact for
// the digital filter: its frequency warping is that of tan(pi f / rate).
std::complex<double> svfResponse(double hz, double fc, bool highPass)
{
    const auto omega = std::tan(juce::MathConstants<double>::pi * hz / effectRate) /
                       std::tan(juce::MathConstants<double>::pi * fc / effectRate);
    const std::complex<double> s{0.0, omega};
    const auto denominator = 1.0 + 2.0 * 0.99 * s + s * s;
    return highPass ? s * s / denominator : 1.0 / denominator;
}

TEST(Drive, SaturatesMoreAsTheAmountRisesAndStaysBounded)
{
    constexpr double hz = 187.5; // a whole number of cycles per 0.5 s window
    double lastDistortion = -1.0;

    for (auto amountValue : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        auto drive = preparedDrive(amountValue, 1.0f);
        EffectControls controls;
        StereoBuffer buffer(sine(hz, 0.5f, 48000));

        AllocationCounter counter;
        counter.start();
        renderBlocks(drive, buffer, controls);
        counter.stop();
        EXPECT_TRUE(counter.clean());

        // Third harmonic against the fundamental over the settled second half.
        const auto fundamental = amplitudeAt(buffer.left, hz, 24000, 24000);
        const auto distortion = amplitudeAt(buffer.left, 3.0 * hz, 24000, 24000) / fundamental;
        EXPECT_GT(distortion, lastDistortion) << amountValue;
        lastDistortion = distortion;

        EXPECT_LE(peak(buffer.left, 0, buffer.size()), 0.93f) << amountValue;
        EXPECT_EQ(buffer.left, buffer.right);
    }
    EXPECT_GT(lastDistortion, 0.15); // nearly square at full drive

    // Clean at no drive: a quiet sine passes with the clipper's small-signal gain.
    auto drive = preparedDrive(0.0f, 1.0f);
    EffectControls controls;
    StereoBuffer quiet(sine(hz, 0.01f, 48000));
    renderBlocks(drive, quiet, controls);
    const auto gain = amplitudeAt(quiet.left, hz, 24000, 24000) / 0.01;
    const auto expected =
        clipperSlope * std::abs(svfResponse(hz, 15.9, true) * svfResponse(hz, 5000.0, false));
    EXPECT_NEAR(gain, expected, 0.02); // the rational curve bends by under 1 % at this level
    EXPECT_LT(amplitudeAt(quiet.left, 3.0 * hz, 24000, 24000) / 0.01, 0.01);

    // At full drive the clipper's flat top is erf(1.25 x / (1 + x)) for the peak gain x,
    // never more than erf(1.25) however loud the input.
    for (auto [amplitude, flatTop] :
         {std::pair{1.0f, std::erf(1.25 * 4.5 / 5.5)}, std::pair{100.0f, std::erf(1.25 * 450.0 / 451.0)}})
    {
        auto hot = preparedDrive(1.0f, 1.0f);
        StereoBuffer loud(sine(hz, amplitude, 48000));
        renderBlocks(hot, loud, controls);
        EXPECT_NEAR(peak(loud.left, 24000, 24000), flatTop, 0.01) << amplitude;
        EXPECT_LE(peak(loud.left, 0, loud.size()), 0.93f) << amplitude;
    }
}

TEST(Drive, ToneCornerFollowsFiveHundredTimesTenToTheValue)
{
    for (auto toneValue : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        const auto corner = 500.0 * std::pow(10.0, static_cast<double>(toneValue));
        EXPECT_NEAR(Drive::toneHzForValue(toneValue), corner, corner * 1.0e-5);

        for (auto ratio : {0.5, 1.0, 2.0})
        {
            const auto hz = corner * ratio;
            auto drive = preparedDrive(0.0f, toneValue);
            EffectControls controls;
            StereoBuffer buffer(sine(hz, 0.001f, 48000));
            renderBlocks(drive, buffer, controls);

            const auto measured = amplitudeAt(buffer.left, hz, 24000, 24000) / 0.001;
            const auto expected =
                clipperSlope * std::abs(svfResponse(hz, 15.9, true) * svfResponse(hz, corner, false));
            EXPECT_NEAR(measured / expected, 1.0, 0.02)
                << "tone " << toneValue << " at " << ratio << " x corner";
        }
    }
}

TEST(Drive, MixesLinearly)
{
    const auto input = whiteNoise(0.7f, 4096, 11);

    auto wetDrive = preparedDrive(0.6f, 0.4f);
    EffectControls wetOnly(1.0f);
    StereoBuffer wet(input);
    renderBlocks(wetDrive, wet, wetOnly);

    for (auto mixValue : {0.0f, 0.25f, 0.5f, 0.8f})
    {
        auto drive = preparedDrive(0.6f, 0.4f);
        EffectControls controls(mixValue);
        StereoBuffer mixed(input);
        renderBlocks(drive, mixed, controls);

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(mixed.left[i], mixValue * wet.left[i] + (1.0f - mixValue) * input[i], 1.0e-5f)
                << "mix " << mixValue << " sample " << i;
    }
}

// Switched off and idle, the drive leaves the block alone and does not run, so its filters
// resume from where they stopped; switching on fades it in over the enable ramp.
TEST(Drive, SwitchedOffKeepsItsStateAndFadesBackIn)
{
    const auto input = whiteNoise(0.5f, 2048, 5);
    const auto firstHalf = std::vector<float>(input.begin(), input.begin() + 1024);
    const auto secondHalf = std::vector<float>(input.begin() + 1024, input.end());

    auto reference = preparedDrive(0.5f, 0.5f);
    EffectControls alwaysOn;
    StereoBuffer expected(input);
    renderBlocks(reference, expected, alwaysOn);

    auto drive = preparedDrive(0.5f, 0.5f);
    EffectControls controls;
    StereoBuffer first(firstHalf);
    renderBlocks(drive, first, controls);

    controls.enable.setValue(0.0f);
    controls.enable.updateSmoother();
    controls.enable.valueSmoother.reset(effectRate, 0.01); // settled off
    StereoBuffer untouched(secondHalf);
    renderBlocks(drive, untouched, controls);
    EXPECT_EQ(untouched.left, secondHalf);

    controls.enable.setValue(1.0f);
    StereoBuffer resumed(secondHalf);
    renderBlocks(drive, resumed, controls);

    constexpr int rampSamples = 480; // 10 ms at 48 kHz
    for (size_t i = 0; i < secondHalf.size(); ++i)
    {
        const auto e = std::min(1.0f, static_cast<float>(i + 1) / static_cast<float>(rampSamples));
        const auto wetValue = expected.left[1024 + i];
        ASSERT_NEAR(resumed.left[i], secondHalf[i] * (1.0f - e) + wetValue * e, 1.0e-5f) << i;
    }
}
} // namespace
