// The phaser: notches at the sweep's ends, the sweep's rate, bounded feedback at both
// extremes, a reset that stops the ringing, and its mix law.
#include "effects/Phaser.h"
#include "support/AllocationCounter.h"
#include "tests/plugin/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <memory>

using namespace ravo::test;

namespace
{
// Sets rate and feedback before prepare; feedbackValue is a knob position mapped by
// feedbackForValue, where 0, 0.5 and 1 give -0.99, 0 and 0.99.
std::unique_ptr<Phaser> preparedPhaser(float rateHz, float feedbackValue)
{
    auto phaser = std::make_unique<Phaser>();
    phaser->setRate(rateHz);
    phaser->setFeedback(Phaser::feedbackForValue(feedbackValue));
    phaser->prepare(effectRate);
    return phaser;
}

// Lowest notch of dry plus wet for the sweep frequency sweepHz: where the sixteen
// all-pass stages, with coefficient 0.666 (1 - w) / (1 + w) for w = sweepHz / (rate / 2),
// turn the phase by half a cycle.
double predictedLowestNotch(double sweepHz)
{
    // w is the sweep frequency as a fraction of Nyquist; at 48 kHz, 8000 Hz gives w = 1/3 and k =
    // 0.333, and 80 Hz gives k ≈ 0.662.
    const auto w = sweepHz / (effectRate * 0.5);
    const auto k = 0.666 * (1.0 - w) / (1.0 + w);
    // Phase of one first-order all-pass at omega radians per sample; it falls from 0 towards -π as
    // omega rises.
    auto stagePhase = [k](double omega)
    {
        const auto z = std::polar(1.0, -omega);
        return std::arg((-k + z) / (1.0 - k * z));
    };

    // Bisection on the total phase of sixteen stages, which falls steadily with frequency; 60
    // halvings leave an interval far below a hertz.
    double lo = 1.0e-6, hi = juce::MathConstants<double>::pi - 1.0e-6;
    for (int i = 0; i < 60; ++i)
    {
        // While the total phase is still above -π the notch lies higher, so lo moves up; otherwise
        // hi moves down.
        const auto mid = 0.5 * (lo + hi);
        (16.0 * stagePhase(mid) > -juce::MathConstants<double>::pi ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi) * effectRate / (2.0 * juce::MathConstants<double>::pi);
}

// Magnitude of the response's discrete-time Fourier transform at hz, summed directly over all
// samples with no window.
double magnitudeAt(const std::vector<float>& response, double hz)
{
    std::complex<double> sum;
    const auto w = 2.0 * juce::MathConstants<double>::pi * hz / effectRate;
    for (size_t i = 0; i < response.size(); ++i)
        sum += static_cast<double>(response[i]) * std::polar(1.0, -w * static_cast<double>(i));
    return std::abs(sum);
}

// At 0.5 Hz the sine sweep starts in its middle, tops out (8 kHz) after 0.5 s and bottoms
// out (80 Hz) after 1.5 s; an impulse's response there shows the notch of a steady sweep.
TEST(Phaser, NotchesReachBothEndsOfTheSweep)
{
    struct Case
    {
        double seconds;
        double sweepHz;
    };

    constexpr size_t responseLength = 512;
    auto phaser = preparedPhaser(0.5f, 0.5f);
    // Mix 0.5 sets dry and wet both to full level, as the mix-law test checks.
    EffectControls controls(0.5f); // dry and wet at full level
    size_t elapsed = 0;
    double notches[2]{};
    int n = 0;

    // Cases run in time order on one phaser; elapsed counts the samples already rendered, so the
    // second case only renders the remaining gap.
    for (const auto& c : {Case{0.5, 8000.0}, Case{1.5, 80.0}})
    {
        // Centred on the turning point, allowing for the LFO's 1.6 ms smoothing lag.
        const auto at = static_cast<size_t>((c.seconds + 0.0016) * effectRate) - responseLength / 2;
        StereoBuffer idle(std::vector<float>(at - elapsed, 0.0f));
        renderBlocks(*phaser, idle, controls);

        std::vector<float> impulse(responseLength, 0.0f);
        impulse[0] = 1.0f;
        StereoBuffer response(impulse);
        renderBlocks(*phaser, response, controls);
        elapsed = at + responseLength;

        const auto expected = predictedLowestNotch(c.sweepHz);
        double deepest = expected, lowest = 1.0e9;
        for (double hz = expected * 0.7; hz < expected * 1.3; hz *= 1.001)
            if (const auto m = magnitudeAt(response.left, hz); m < lowest)
            {
                lowest = m;
                deepest = hz;
            }

        EXPECT_NEAR(deepest / expected, 1.0, 0.005) << c.sweepHz;
        EXPECT_LT(lowest, 0.05) << c.sweepHz;
        // Below the notch nothing cancels: the low end passes at twice the level.
        EXPECT_NEAR(magnitudeAt(response.left, expected * 0.25), 2.0, 0.3) << c.sweepHz;
        notches[n++] = deepest;
    }
    // The top-of-sweep notch must lie more than twice as high as the bottom one, so the sweep
    // really moves it.
    EXPECT_GT(notches[0] / notches[1], 2.0);
}

// A steady tone swells and fades as the notches pass, once per cycle of the sweep.
TEST(Phaser, SweepsAtTheSetRate)
{
    for (auto rateHz : {1.0f, 4.0f})
    {
        auto phaser = preparedPhaser(rateHz, 0.5f);
        EffectControls controls(0.5f);
        // Takes the notch for a sweep of 800 Hz, the geometric middle of 80 Hz and 8 kHz, so
        // notches cross the tone as the sweep moves.
        const auto tone = predictedLowestNotch(std::sqrt(80.0 * 8000.0));
        StereoBuffer buffer(sine(tone, 0.5f, static_cast<int>(4.0 / rateHz * effectRate)));
        renderBlocks(*phaser, buffer, controls);

        constexpr size_t window = 96; // 2 ms
        std::vector<double> envelope;
        for (size_t start = 0; start + window <= buffer.size(); start += window)
            envelope.push_back(rms(buffer.left, start, window));
        // Removing the mean makes the autocorrelation follow the swell rather than the overall
        // level.
        double mean = 0.0;
        for (auto e : envelope)
            mean += e / static_cast<double>(envelope.size());
        for (auto& e : envelope)
            e -= mean;

        // Sweep period in windows; at 1 Hz and 48 kHz this is 48000 / 96 = 500.
        const auto period = effectRate / rateHz / window;
        size_t bestLag = 0;
        double best = -1.0e9;
        for (auto lag = static_cast<size_t>(period * 0.5); lag < static_cast<size_t>(period * 1.5); ++lag)
        {
            double sum = 0.0;
            for (size_t i = 0; i + lag < envelope.size(); ++i)
                sum += envelope[i] * envelope[i + lag];
            // Dividing by the count of products keeps longer lags from losing only because fewer
            // terms overlap.
            sum /= static_cast<double>(envelope.size() - lag);
            if (sum > best)
            {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_NEAR(static_cast<double>(bestLag) / period, 1.0, 0.03) << rateHz;
    }
}

TEST(Phaser, FeedbackExtremesStayBoundedAndRingOut)
{
    juce::ScopedNoDenormals noDenormals;
    EXPECT_FLOAT_EQ(Phaser::feedbackForValue(0.0f), -0.99f);
    EXPECT_FLOAT_EQ(Phaser::feedbackForValue(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Phaser::feedbackForValue(1.0f), 0.99f);

    for (auto feedbackValue : {0.0f, 1.0f})
    {
        auto phaser = preparedPhaser(5.0f, feedbackValue);
        EffectControls controls(1.0f);

        float loudest = 0.0f;
        for (int chunk = 0; chunk < 30; ++chunk)
        {
            // Even chunks are white noise; odd chunks are a sine of 200 × (chunk + 1) Hz, so 400
            // Hz up to 6 kHz.
            auto input = whiteNoise(1.0f, 48000, chunk);
            const auto tone = sine(200.0 * (chunk + 1), 1.0f, 48000);
            for (size_t i = 0; i < input.size(); ++i)
                input[i] = chunk % 2 == 0 ? input[i] : tone[i];
            StereoBuffer buffer(input);
            renderBlocks(*phaser, buffer, controls);
            ASSERT_TRUE(allFinite(buffer.left)) << chunk;
            loudest = std::max(loudest, peak(buffer.left, 0, buffer.size()));
        }
        EXPECT_LT(loudest, 8.0f) << feedbackValue;

        StereoBuffer tail(std::vector<float>(3 * 48000, 0.0f));
        renderBlocks(*phaser, tail, controls);
        // The last of three silent seconds must be below 1e-6, so even ±0.99 feedback rings out.
        EXPECT_LT(peak(tail.left, 2 * 48000, 48000), 1.0e-6f) << feedbackValue;
    }
}

TEST(Phaser, ResetStopsTheRingingAtOnce)
{
    auto phaser = preparedPhaser(0.3f, 1.0f);
    EffectControls controls(1.0f);
    StereoBuffer loud(whiteNoise(1.0f, 4800, 9));
    renderBlocks(*phaser, loud, controls);

    // After reset, silence must give exact zeros on both channels, so no state from the loud burst
    // survives.
    phaser->reset();
    StereoBuffer silence(std::vector<float>(4800, 0.0f));
    renderBlocks(*phaser, silence, controls);
    EXPECT_EQ(peak(silence.left, 0, silence.size()), 0.0f);
    EXPECT_EQ(peak(silence.right, 0, silence.size()), 0.0f);
}

TEST(Phaser, MixLawAddsBothAtFullLevelAroundTheMiddle)
{
    struct Case
    {
        float mix, wet, dry;
    };

    // Reference wet signal from a fresh phaser at mix 1; each case uses its own fresh phaser with
    // the same settings, so the wet parts match sample for sample.
    const auto input = whiteNoise(0.5f, 4096, 21);
    auto wetPhaser = preparedPhaser(2.0f, 0.8f);
    EffectControls wetOnly(1.0f);
    StereoBuffer wet(input);
    renderBlocks(*wetPhaser, wet, wetOnly);

    // Wet and dry gains per mix: both at full level at 0.5, the fading side at 0.45 a quarter from
    // either end, and silent at the ends.
    for (const auto& c : {Case{0.0f, 0.0f, 1.0f}, Case{0.25f, 0.45f, 1.0f}, Case{0.5f, 1.0f, 1.0f},
                          Case{0.75f, 1.0f, 0.45f}, Case{1.0f, 1.0f, 0.0f}})
    {
        auto phaser = preparedPhaser(2.0f, 0.8f);
        EffectControls controls(c.mix);
        StereoBuffer mixed(input);
        renderBlocks(*phaser, mixed, controls);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(mixed.left[i], c.wet * wet.left[i] + c.dry * input[i], 1.0e-5f)
                << c.mix << " at " << i;
    }
}
} // namespace
