// Every effect of this group under the same abuse: silence in gives silence (or the echo's
// faint loop noise) out once the tail has passed, random parameter sweeps at several
// sample rates never produce NaN or runaway levels, and processing never allocates.
#include "effects/Drive.h"
#include "effects/Echo.h"
#include "effects/Phaser.h"
#include "support/AllocationCounter.h"
#include "tests/plugin/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace ravo::test;

namespace
{
// Each UnderTest type gives the typed tests a new effect, a tail time in seconds after which its
// output must have died away, and the peak below which that tail counts as silent. settle sets
// fixed parameters for the silence test, and randomise draws new ones before every sweep block.
struct DriveUnderTest
{
    std::unique_ptr<Drive> effect = std::make_unique<Drive>();
    static constexpr double tailSeconds = 0.5;
    static constexpr float silenceLevel = 1.0e-6f;

    void settle()
    {
        // The comma operator runs both setters in order. settle is called before prepare in the
        // silence test.
        effect->setAmount(Drive::amountForValue(0.7f)), effect->setTone(Drive::toneHzForValue(0.6f));
    }
    void randomise(juce::Random& random)
    {
        effect->setAmount(Drive::amountForValue(random.nextFloat()));
        effect->setTone(Drive::toneHzForValue(random.nextFloat()));
    }
};

struct EchoUnderTest
{
    std::unique_ptr<Echo> effect = std::make_unique<Echo>();
    static constexpr double tailSeconds = 6.0;
    // The echo gets the longest tail time and a silence threshold well above the other effects'
    // 1.0e-6.
    static constexpr float silenceLevel = 3.0e-3f; // the loop noise, filtered and fed back

    void settle()
    {
        effect->setTiming(false, 0.8f);
        effect->setFeedback(Echo::feedbackForValue(0.6f));
        effect->setInputGate(true);
    }
    void randomise(juce::Random& random)
    {
        // One tempo lies between 20 and 300; the others are zero, a tiny positive value, NaN and
        // infinity. The index from nextInt(5) gives each of the five an equal chance per block.
        const double tempos[]{20.0 + 280.0 * random.nextDouble(), 0.0, 1.0e-9,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
        effect->setHostTempo(tempos[random.nextInt(5)]);
        // In one block of four the timing value is exactly 0 or 1, hitting both ends of the range;
        // otherwise it is uniform in [0, 1).
        effect->setTiming(random.nextBool(), random.nextInt(4) == 0 ? static_cast<float>(random.nextInt(2))
                                                                    : random.nextFloat());
        effect->setFeedback(Echo::feedbackForValue(random.nextFloat()));
        // The input gate is on in about three blocks of four.
        effect->setInputGate(random.nextInt(4) != 0);
    }
};

struct PhaserUnderTest
{
    std::unique_ptr<Phaser> effect = std::make_unique<Phaser>();
    static constexpr double tailSeconds = 3.0;
    static constexpr float silenceLevel = 1.0e-6f;

    void settle() { effect->setRate(3.0f), effect->setFeedback(Phaser::feedbackForValue(0.95f)); }
    void randomise(juce::Random& random)
    {
        // The rate is zero in about one block of five; otherwise it is spread between 0.01 and 20.
        effect->setRate(random.nextInt(5) == 0 ? 0.0f : 0.01f + 19.99f * random.nextFloat());
        effect->setFeedback(Phaser::feedbackForValue(random.nextFloat()));
    }
};

// googletest builds a new fixture for each test, so each typed test starts from a newly made
// effect.
template <typename T> class EveryEffect : public ::testing::Test
{
protected:
    T subject;
};

using Effects = ::testing::Types<DriveUnderTest, EchoUnderTest, PhaserUnderTest>;
// Each test below runs once for each of the three listed types.
TYPED_TEST_SUITE(EveryEffect, Effects);

TYPED_TEST(EveryEffect, SilenceInGivesSilenceOutOnceTheTailHasPassed)
{
    // Flushes denormals for this scope, so the decaying tail is measured as the effect would run
    // in the program.
    juce::ScopedNoDenormals noDenormals;
    auto& subject = this->subject;
    subject.settle();
    subject.effect->prepare(effectRate);
    subject.effect->reset();

    EffectControls controls(0.6f);
    // One second of full-scale noise at 48000 samples with a fixed seed excites the effect before
    // the silence begins.
    StereoBuffer loud(whiteNoise(1.0f, 48000, 4));
    renderBlocks(*subject.effect, loud, controls);

    // The silent buffer lasts half a second past the tail time. For Drive that is 1.0 s, or 48000
    // samples, and only the part from 0.5 s (sample 24000) on is measured.
    StereoBuffer tail(
        std::vector<float>(static_cast<size_t>((TypeParam::tailSeconds + 0.5) * effectRate), 0.0f));
    renderBlocks(*subject.effect, tail, controls);

    const auto from = static_cast<size_t>(TypeParam::tailSeconds * effectRate);
    EXPECT_LT(peak(tail.left, from, tail.size() - from), TypeParam::silenceLevel);
    EXPECT_LT(peak(tail.right, from, tail.size() - from), TypeParam::silenceLevel);
}

TYPED_TEST(EveryEffect, RandomSweepsStayFiniteAndNeverAllocate)
{
    juce::ScopedNoDenormals noDenormals;
    auto& subject = this->subject;
    // A fixed seed makes every sweep and any failing block reproducible.
    juce::Random random(1234);
    // The buffers are sized for the largest block and allocated before the counter starts, so they
    // are never counted.
    std::vector<float> left(effectBlockSize), right(effectBlockSize);
    AllocationCounter counter;

    // The same effect is prepared again for each rate, and the random stream continues across
    // rates.
    for (auto rate : {44100.0, 96000.0, 22050.0})
    {
        // The controls are rebuilt so their smoother ramps are timed for this rate.
        EffectControls controls(0.5f, true, rate);
        subject.effect->prepare(rate);
        subject.effect->reset();

        float loudest = 0.0f;
        for (int block = 0; block < 600; ++block)
        {
            // Parameter objects are set from other threads in the real program.
            controls.mix.setValue(random.nextFloat());
            // In about one block of eight the enable state flips, so crossfades start at random
            // points of the sweep.
            if (random.nextInt(8) == 0)
                controls.enable.setValue(controls.enable.get() ? 0.0f : 1.0f);

            // nextInt(effectBlockSize) returns 0 to 511, so n runs from 1 to 512.
            const auto n = 1 + random.nextInt(effectBlockSize);
            // About one block in six is silent; the rest have levels up to 4.
            const auto level = random.nextInt(6) == 0 ? 0.0f : 4.0f * random.nextFloat();
            for (int i = 0; i < n; ++i)
            {
                left[static_cast<size_t>(i)] = level * (2.0f * random.nextFloat() - 1.0f);
                right[static_cast<size_t>(i)] = level * (2.0f * random.nextFloat() - 1.0f);
            }

            // Counting covers randomise as well as process, so the parameter setters must not
            // allocate either.
            counter.start();
            subject.randomise(random);
            subject.effect->process(left.data(), right.data(), n, controls.mix, controls.enable);
            counter.stop();
            // ASSERT stops at the first offending block instead of repeating the failure for every
            // later one.
            ASSERT_TRUE(counter.clean()) << "block " << block;

            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE(std::isfinite(left[static_cast<size_t>(i)]) &&
                            std::isfinite(right[static_cast<size_t>(i)]))
                    << "rate " << rate << " block " << block << " sample " << i;
                // The loudest sample is tracked over all 600 blocks at this rate.
                loudest = std::max({loudest, std::abs(left[static_cast<size_t>(i)]),
                                    std::abs(right[static_cast<size_t>(i)])});
            }
        }
        // Inputs reach 4; no effect adds more than a few times that.
        EXPECT_LT(loudest, 20.0f) << rate;
    }
}
} // namespace
