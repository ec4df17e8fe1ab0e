// The echo: an impulse returns after the free or synchronised delay, repeats decay at the
// set feedback, full feedback stays bounded, a new delay glides, unusable tempos count as
// 120, delays longer than the ring wrap around it, and the first second after prepare keeps
// its delay.
#include "effects/Echo.h"
#include "base/RavoParameterTexts.h"
#include "support/AllocationCounter.h"
#include "tests/plugin/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace ravo::test;

namespace
{
constexpr double wobbleSeconds = 0.0008;

std::unique_ptr<Echo> preparedEcho(bool sync, float rateValue, float feedbackValue, double bpm = 120.0,
                                   double rate = effectRate)
{
    auto echo = std::make_unique<Echo>();
    echo->prepare(rate);
    echo->setHostTempo(bpm);
    echo->setTiming(sync, rateValue);
    echo->setFeedback(Echo::feedbackForValue(feedbackValue));
    echo->setInputGate(true);
    echo->prepare(rate); // settles the ramps on the pushed values, as prepareToPlay does
    echo->reset();
    return echo;
}

std::vector<float> impulse(int numSamples, size_t at = 0)
{
    std::vector<float> x(static_cast<size_t>(numSamples), 0.0f);
    x[at] = 1.0f;
    return x;
}

// A 1 kHz burst of 10 ms with soft edges, inside the loop filters' passband.
std::vector<float> burst(float amplitude, int numSamples)
{
    auto x = sine(1000.0, amplitude, numSamples);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= i < 480 ? static_cast<float>(0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi *
                                                                  static_cast<double>(i) / 480.0))
                        : 0.0f;
    return x;
}

size_t samplesFor(double seconds, double rate = effectRate)
{
    return static_cast<size_t>(std::lround(seconds * rate));
}

// The echo of an impulse arrives at the delay, give or take the wobble, with nothing
// but the loop noise before it.
void expectEchoAt(const std::vector<float>& out, double delaySeconds, size_t impulseAt = 0,
                  double rate = effectRate)
{
    const auto expected = impulseAt + samplesFor(delaySeconds, rate);
    const auto slack = samplesFor(wobbleSeconds + 0.0005, rate);
    const auto from = expected > slack ? expected - slack : impulseAt + 1;
    const auto found = indexOfPeak(out, from, 2 * slack);
    EXPECT_NEAR(static_cast<double>(found), static_cast<double>(expected), static_cast<double>(slack))
        << "delay " << delaySeconds;
    EXPECT_GT(std::abs(out[found]), 0.1f) << "delay " << delaySeconds;
    if (from > impulseAt + 1)
        EXPECT_LT(peak(out, impulseAt + 1, from - impulseAt - 1), 0.005f) << "delay " << delaySeconds;
}

TEST(Echo, ImpulseReturnsAfterTheSetDelay)
{
    struct Case
    {
        bool sync;
        float rateValue;
        double bpm;
        double seconds;
    };

    const Case cases[]{
        // clang-format off
        { false, 1.0f, 120.0, 0.001 },        // shortest free time
        { false, 0.5f, 120.0, 0.5005 },
        { false, 0.0f, 120.0, 1.0 },          // longest free time
        { true, 0.0f, 120.0, 4.0 },           // "2 BARS"
        { true, 0.35f, 120.0, 0.5 },          // "1/4"
        { true, 1.0f, 120.0, 0.0208 },        // "1/64T" as stored: 0.0416 beats
        { true, 0.2f, 90.0, 4.0 / 3.0 },      // "1/2"
        { true, 0.65f, 90.0, 1.0 / 6.0 },     // "1/16"
        // clang-format on
    };

    for (const auto& c : cases)
    {
        auto echo = preparedEcho(c.sync, c.rateValue, 0.0f, c.bpm);
        EXPECT_NEAR(echo->getDelayTime(), c.seconds, 1.0e-6 + c.seconds * 1.0e-6);

        EffectControls controls;
        StereoBuffer buffer(impulse(static_cast<int>(samplesFor(c.seconds + 0.05))));

        AllocationCounter counter;
        counter.start();
        renderBlocks(*echo, buffer, controls);
        counter.stop();
        EXPECT_TRUE(counter.clean());

        expectEchoAt(buffer.left, c.seconds);
        expectEchoAt(buffer.right, c.seconds);
    }
}

// Each division name, typed while sync is on, parses to a value that names the same
// division again and sets the delay to that note length at the tempo.
TEST(Echo, EveryDivisionSelectsItsNoteLength)
{
    // Note lengths in beats, "2 BARS" to "1/64T".
    const double beats[]{8.0,    4.0,       3.0,       8.0 / 3.0, 2.0,        1.5,       4.0 / 3.0,
                         1.0,    0.75,      2.0 / 3.0, 0.5,       0.375,      1.0 / 3.0, 0.25,
                         0.1875, 1.0 / 6.0, 0.125,     0.09375,   1.0 / 12.0, 0.0625,    1.0 / 24.0};

    vortel::VortelParameterBool echoSync{juce::ParameterID{"Echo Sync", 1}, true, nullptr};
    vortel::VortelParameterBool* syncSlot = &echoSync;
    const auto texts = ravo::echoRateTexts(syncSlot);

    auto echo = preparedEcho(true, 0.5f, 0.0f, 90.0);
    for (int k = 0; k < Echo::divisionCount; ++k)
    {
        const juce::String name = ravo::echoDivisions[static_cast<size_t>(k)];
        for (auto value : {texts.parse(name), static_cast<float>(k) / 20.0f})
        {
            EXPECT_EQ(texts.text(value, value, 100), name) << k;
            echo->setTiming(true, value);
            EXPECT_EQ(echo->getDivisionIndex(), k) << name;
            // The stored lengths are rounded to four digits (0.0416 for 1/24).
            EXPECT_NEAR(echo->getDelayTime(), beats[k] * 60.0 / 90.0, beats[k] * 60.0 / 90.0 * 0.002) << name;
        }
    }
}

TEST(Echo, RepeatsDecayAtTheSetFeedback)
{
    constexpr double delay = 0.1;
    for (auto feedbackValue : {0.5f, 0.8f})
    {
        const auto gain = static_cast<double>(Echo::feedbackForValue(feedbackValue));
        auto echo = preparedEcho(false, (1.0f - static_cast<float>(delay)) / 0.999f, feedbackValue);
        EffectControls controls;
        StereoBuffer buffer(burst(0.1f, static_cast<int>(samplesFor(0.55))));
        renderBlocks(*echo, buffer, controls);

        // Energy of repeats 1 to 4; each pass adds the feedback gain times a loop gain near
        // 1 (the saturation's 1.13 slope at its wandering level of 0.9 to 1, the filters' loss).
        double previous = 0.0;
        for (int repeat = 1; repeat <= 4; ++repeat)
        {
            const auto level = rms(buffer.left, samplesFor(repeat * delay - 0.005), samplesFor(0.02));
            if (repeat > 1)
                EXPECT_NEAR(level / previous / gain, 0.93, 0.08)
                    << "feedback " << gain << " repeat " << repeat;
            previous = level;
        }
    }
}

TEST(Echo, FullFeedbackStaysBoundedForMinutes)
{
    juce::ScopedNoDenormals noDenormals;
    auto echo = preparedEcho(false, 0.7f, 1.0f);
    EffectControls controls(0.5f);

    // A loud second, then three minutes of silence while the loop sustains itself.
    StereoBuffer buffer(whiteNoise(2.0f, 48000, 3));
    renderBlocks(*echo, buffer, controls);
    EXPECT_TRUE(allFinite(buffer.left));

    float loudest = 0.0f;
    double lastLevel = 0.0;
    for (int second = 0; second < 180; ++second)
    {
        StereoBuffer silence(std::vector<float>(48000, 0.0f));
        renderBlocks(*echo, silence, controls);
        ASSERT_TRUE(allFinite(silence.left) && allFinite(silence.right)) << second;
        loudest = std::max({loudest, peak(silence.left, 0, 48000), peak(silence.right, 0, 48000)});
        lastLevel = rms(silence.left, 0, 48000);
    }
    EXPECT_LT(loudest, 1.5f);
    EXPECT_GT(lastLevel, 0.05); // feedback 1.15 keeps the loop going, limited by the saturation
}

// A new delay time bends the pitch while the read position glides, like a tape changing
// speed; it never jumps, which would show as a step in the delayed sine.
TEST(Echo, DelayChangeGlidesWithoutClicks)
{
    constexpr double hz = 441.0;
    const auto input = sine(hz, 0.2f, 5 * 48000);

    auto echo = preparedEcho(false, (1.0f - 0.3f) / 0.999f, 0.0f);
    EffectControls controls;
    StereoBuffer steady(std::vector<float>(input.begin(), input.begin() + 48000));
    renderBlocks(*echo, steady, controls);

    echo->setTiming(false, (1.0f - 0.5f) / 0.999f);
    StereoBuffer gliding(std::vector<float>(input.begin() + 48000, input.end()));
    renderBlocks(*echo, gliding, controls);

    auto largestStep = [](const std::vector<float>& x, size_t from, size_t length)
    {
        float step = 0.0f;
        for (size_t i = from + 1; i < from + length; ++i)
            step = std::max(step, std::abs(x[i] - x[i - 1]));
        return step;
    };
    auto crossings = [](const std::vector<float>& x, size_t from, size_t length)
    {
        int count = 0;
        for (size_t i = from + 1; i < from + length; ++i)
            count += (x[i - 1] < 0.0f) != (x[i] < 0.0f) ? 1 : 0;
        return count;
    };

    const auto steadyStep = largestStep(steady.left, samplesFor(0.4), samplesFor(0.6));
    EXPECT_LT(largestStep(gliding.left, 0, gliding.size()), 1.5f * steadyStep);

    // The lengthening delay lowers the pitch at first (time constant about 0.35 s); four
    // seconds later the echo is back at the input's pitch.
    const auto steadyCrossings = crossings(steady.left, samplesFor(0.5), samplesFor(0.5));
    EXPECT_NEAR(steadyCrossings, 441, 3);
    EXPECT_LT(crossings(gliding.left, 0, samplesFor(0.5)), 0.8 * steadyCrossings);
    EXPECT_NEAR(crossings(gliding.left, samplesFor(3.5), samplesFor(0.5)), steadyCrossings, 5);
}

// A missing or unusable host tempo counts as 120 beats per minute.
TEST(Echo, UnusableTemposCountAs120)
{
    for (auto bpm :
         {0.0, -30.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        auto echo = preparedEcho(true, 0.35f, 0.0f, 90.0);
        echo->setHostTempo(bpm);
        EXPECT_EQ(echo->getTempo(), 120.0) << bpm;
        EXPECT_FLOAT_EQ(echo->getDelayTime(), 0.5f) << bpm; // "1/4" at 120

        EffectControls controls;
        StereoBuffer buffer(impulse(static_cast<int>(samplesFor(0.55))));
        renderBlocks(*echo, buffer, controls);
        expectEchoAt(buffer.left, 0.5);
    }
}

// A delay longer than the ring (384000 frames: 8 s at 48 kHz, 4 s at 96 kHz) is read
// modulo the ring, so its echo comes back early: after the delay less whole rings.
TEST(Echo, DelaysLongerThanTheRingWrapAround)
{
    constexpr size_t at = 1000;
    const auto ring = static_cast<double>(Echo::ringFrames);

    struct Case
    {
        double rate;
        double bpm;
        double arrivalFrames; // after the impulse; 0 works it out from the delay (no wobble)
    };
    const Case cases[]{
        // clang-format off
        { 48000.0, 45.0, 128000.0 },                          // "2 BARS" 10.67 s: back after 2.67 s
        { 96000.0, 119.5, 8.0 * 60.0 / 119.5 * 96000.0 - ring }, // 4.017 s: back after 16.7 ms
        { 48000.0, 1.0e-6, 0.0 },                             // years: many million rings
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bpm << " bpm");
        auto echo = preparedEcho(true, 0.0f, 0.0f, c.bpm, c.rate);
        ASSERT_TRUE(std::isfinite(echo->getDelayTime()));
        ASSERT_GT(echo->getDelayTime() * c.rate, ring);

        // At a crawl the delay in frames is so large that the float holding it has no room
        // for the wobble: the echo arrives exactly where that float falls in the ring.
        const auto arrival =
            c.arrivalFrames > 0.0
                ? c.arrivalFrames
                : std::fmod(static_cast<double>(static_cast<float>(echo->getDelayTime() * c.rate)), ring);

        EffectControls controls(1.0f, true, c.rate);
        StereoBuffer buffer(impulse(static_cast<int>(at + static_cast<size_t>(arrival)) + 4000, at));
        renderBlocks(*echo, buffer, controls);
        ASSERT_TRUE(allFinite(buffer.left));
        expectEchoAt(buffer.left, arrival / c.rate, at, c.rate);
    }

    // Exactly one ring ("2 BARS" at 120 bpm, 96 kHz): give or take the wobble the delay is a
    // whole ring, so the echo comes back at once or one ring later, whichever way the wobble
    // leans then (or not at all, when it leans back before the ring comes round), and never
    // anywhere in between.
    {
        constexpr double rate = 96000.0;
        auto echo = preparedEcho(true, 0.0f, 0.0f, 120.0, rate);
        EffectControls controls(1.0f, true, rate);
        StereoBuffer buffer(impulse(Echo::ringFrames + 2000, at));
        renderBlocks(*echo, buffer, controls);
        ASSERT_TRUE(allFinite(buffer.left));

        const auto slack = samplesFor(wobbleSeconds + 0.0005, rate);
        const auto settled = samplesFor(0.05, rate); // the loop filters' ringing has died away
        EXPECT_LT(peak(buffer.left, at + settled, Echo::ringFrames - slack - settled), 0.005f);
    }

    // A tempo so slow that its note length outgrows a float: the delay is held finite and
    // the echo keeps running (the wrap is a modulo, however many rings the delay spans).
    {
        auto echo = preparedEcho(true, 0.0f, 0.0f, 1.0e-300);
        EXPECT_TRUE(std::isfinite(echo->getDelayTime()));
        EffectControls controls;
        StereoBuffer buffer(impulse(48000, 1000));
        renderBlocks(*echo, buffer, controls);
        EXPECT_TRUE(allFinite(buffer.left) && allFinite(buffer.right));
    }
}

// Right after prepare the wobble is already at its 0.8 ms depth: a short delay neither
// swings by tens of milliseconds nor reads from before the start of the ring.
TEST(Echo, HoldsItsDelayInTheFirstSecondAfterPrepare)
{
    auto echo = std::make_unique<Echo>();
    echo->setTiming(false, 1.0f); // 1 ms
    echo->setInputGate(true);
    echo->prepare(effectRate);
    echo->reset();

    std::vector<float> input(samplesFor(1.0), 0.0f);
    const size_t impulses[]{480, 4800, 24000, 43200};
    for (auto at : impulses)
        input[at] = 1.0f;

    EffectControls controls;
    StereoBuffer buffer(input);
    renderBlocks(*echo, buffer, controls);

    for (auto at : impulses)
    {
        const auto found = indexOfPeak(buffer.left, at + 1, samplesFor(0.05));
        EXPECT_NEAR(static_cast<double>(found - at), 48.0, 48.0 * 0.8 + 24.0) << at;
        EXPECT_GT(std::abs(buffer.left[found]), 0.1f) << at;
    }
}

TEST(Echo, MixLawAddsBothAtFullLevelAroundTheMiddle)
{
    struct Case
    {
        float mix, wet, dry;
    };

    const auto input = burst(0.1f, static_cast<int>(samplesFor(0.2)));
    const auto window = samplesFor(0.1);
    auto render = [&input](float mixValue)
    {
        auto echo = preparedEcho(false, 0.9f / 0.999f, 0.0f); // 0.1 s
        EffectControls controls(mixValue);
        StereoBuffer buffer(input);
        renderBlocks(*echo, buffer, controls);
        return buffer.left;
    };

    const auto wetOnly = render(1.0f);
    const auto wetLevel = rms(wetOnly, window, window);

    for (const auto& c :
         {Case{0.0f, 0.0f, 1.0f}, Case{0.25f, 0.45f, 1.0f}, Case{0.5f, 1.0f, 1.0f}, Case{0.75f, 1.0f, 0.45f}})
    {
        const auto out = render(c.mix);
        // The dry burst ends before the echo starts, so each half shows one gain.
        EXPECT_NEAR(rms(out, 0, window) / rms(input, 0, window), c.dry, 0.01) << c.mix;
        EXPECT_NEAR(rms(out, window, window) / wetLevel, c.wet, 0.03) << c.mix;
    }
}

// Switched off, the echo does not run: its ring keeps what it held, and once switched on
// again the old impulse comes back when its remaining delay has passed.
TEST(Echo, SwitchedOffKeepsItsRing)
{
    auto echo = preparedEcho(false, 0.5f / 0.999f, 0.0f); // 0.5 s
    EffectControls controls;

    StereoBuffer before(impulse(static_cast<int>(samplesFor(0.1))));
    renderBlocks(*echo, before, controls);

    // Switched off as the push and the block do it: the input gate closes with the fade.
    echo->setInputGate(false);
    controls.enable.setValue(0.0f);
    StereoBuffer fading(std::vector<float>(samplesFor(0.01), 0.0f));
    renderBlocks(*echo, fading, controls);

    const std::vector<float> held(samplesFor(1.0), 0.3f);
    StereoBuffer off(held);
    renderBlocks(*echo, off, controls);
    EXPECT_EQ(off.left, held);

    echo->setInputGate(true);
    controls.enable.setValue(1.0f);
    StereoBuffer after(std::vector<float>(samplesFor(0.5), 0.0f));
    renderBlocks(*echo, after, controls);
    expectEchoAt(after.left, 0.5 - 0.11);
}
} // namespace
