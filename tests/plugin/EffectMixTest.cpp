// The contract every effect shares: the three mix laws, the enable crossfade, an effect
// switched off leaving its block untouched without running, and no allocation.
#include "effects/dsp/EffectMix.h"
#include "effects/dsp/EffectRamp.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using effectmix::MixLaw;
using effectmix::StereoSample;

namespace
{
constexpr double rate = 44100.0;
constexpr int rampSamples = 441; // 10 ms at 44.1 kHz

// A mix and an enable parameter with their smoothers timed as prepareToPlay leaves them.
struct EffectParameters
{
    vortel::VortelParameterFloat mix{
        juce::ParameterID{"Test Mix", 1}, 0.5f, nullptr, vortel::percent, 0.0f, 1.0f};
    vortel::VortelParameterBool enable{juce::ParameterID{"Test Enable", 1}, true, nullptr};

    EffectParameters(float mixValue, bool on)
    {
        mix.setValue(mixValue);
        enable.setValue(on ? 1.0f : 0.0f);
        mix.updateSmoother();
        enable.updateSmoother();
        mix.valueSmoother.reset(rate, 0.01);
        enable.valueSmoother.reset(rate, 0.01);
    }
};

// A stand-in effect whose wet pair is fixed, so each output shows the gains applied.
constexpr StereoSample fixedWet{3.0f, -2.0f};
constexpr StereoSample dryIn{1.0f, 0.5f};

struct Block
{
    std::vector<float> left, right;
    int wetCalls = 0;

    explicit Block(int n) : left((size_t) n, dryIn.left), right((size_t) n, dryIn.right) {}

    void run(EffectParameters& p, MixLaw law)
    {
        effectmix::process(left.data(), right.data(), (int) left.size(), p.mix, p.enable, law,
                           [this](int, StereoSample)
                           {
                               ++wetCalls;
                               return fixedWet;
                           });
    }
};

struct LawCase
{
    MixLaw law;
    float mix;
    float wet, dry;
};
} // namespace

TEST(EffectMix, LawsGiveTheirWetAndDryGainsThroughTheMixingLoop)
{
    const std::vector<LawCase> cases{
        // clang-format off
        {MixLaw::linear, 0.0f, 0.0f, 1.0f},    {MixLaw::linear, 0.5f, 0.5f, 0.5f},
        {MixLaw::linear, 0.8f, 0.8f, 0.2f},    {MixLaw::linear, 1.0f, 1.0f, 0.0f},
        {MixLaw::boosted, 0.0f, 0.0f, 1.0f},   {MixLaw::boosted, 0.25f, 0.45f, 1.0f},
        {MixLaw::boosted, 0.5f, 1.0f, 1.0f},   {MixLaw::boosted, 0.75f, 1.0f, 0.45f},
        {MixLaw::boosted, 1.0f, 1.0f, 0.0f},   {MixLaw::squared, 0.0f, 0.0f, 1.0f},
        {MixLaw::squared, 0.5f, 0.25f, 0.75f}, {MixLaw::squared, 1.0f, 1.0f, 0.0f},
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "law " << (int) c.law << " mix " << c.mix);
        const auto g = effectmix::gains(c.law, c.mix);
        EXPECT_NEAR(g.wet, c.wet, 1.0e-6f);
        EXPECT_NEAR(g.dry, c.dry, 1.0e-6f);

        EffectParameters p(c.mix, true);
        Block block(64);
        block.run(p, c.law);
        EXPECT_EQ(block.wetCalls, 64);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_NEAR(block.left[(size_t) i], c.wet * fixedWet.left + c.dry * dryIn.left, 1.0e-5f);
            EXPECT_NEAR(block.right[(size_t) i], c.wet * fixedWet.right + c.dry * dryIn.right, 1.0e-5f);
        }
    }
}

TEST(EffectMix, MixChangeRampsOverTheSmoother)
{
    EffectParameters p(0.0f, true);
    p.mix.setValue(1.0f);

    Block block(rampSamples + 10);
    block.run(p, MixLaw::linear);

    // Linear law: the output walks from dry to wet in equal steps of the 441-sample ramp.
    for (int i = 0; i < rampSamples + 10; ++i)
    {
        const auto m = std::min(1.0f, (float) (i + 1) / (float) rampSamples);
        EXPECT_NEAR(block.left[(size_t) i], m * fixedWet.left + (1.0f - m) * dryIn.left, 1.0e-4f) << i;
    }
}

TEST(EffectMix, SwitchedOffEffectLeavesTheBlockAndItsSmoothersAlone)
{
    EffectParameters p(0.3f, false);
    p.mix.setValue(0.9f); // a pending mix change must not advance while off

    Block block(256);
    block.run(p, MixLaw::boosted);

    EXPECT_EQ(block.wetCalls, 0);
    for (size_t i = 0; i < block.left.size(); ++i)
    {
        EXPECT_EQ(block.left[i], dryIn.left);
        EXPECT_EQ(block.right[i], dryIn.right);
    }
    EXPECT_EQ(p.mix.valueSmoother.countdown, rampSamples);
}

TEST(EffectMix, SwitchingOnAndOffCrossfadesOverTheEnableRamp)
{
    EffectParameters p(1.0f, false);
    const auto fullyWet = fixedWet.left; // linear law at mix 1

    p.enable.setValue(1.0f);
    Block on(rampSamples + 20);
    on.run(p, MixLaw::linear);
    for (int i = 0; i < rampSamples + 20; ++i)
    {
        const auto e = std::min(1.0f, (float) (i + 1) / (float) rampSamples);
        EXPECT_NEAR(on.left[(size_t) i], dryIn.left * (1.0f - e) + fullyWet * e, 1.0e-4f) << i;
    }

    p.enable.setValue(0.0f);
    Block off(rampSamples + 20);
    off.run(p, MixLaw::linear);
    for (int i = 0; i < rampSamples + 20; ++i)
    {
        const auto e = std::max(0.0f, 1.0f - (float) (i + 1) / (float) rampSamples);
        EXPECT_NEAR(off.left[(size_t) i], dryIn.left * (1.0f - e) + fullyWet * e, 1.0e-4f) << i;
    }

    // Once the ramp has ended at off, the next block does not run the effect at all.
    Block after(32);
    after.run(p, MixLaw::linear);
    EXPECT_EQ(after.wetCalls, 0);
    EXPECT_EQ(after.left[0], dryIn.left);
}

TEST(EffectMix, JumpEndsARampAtOnce)
{
    LinearSmoother ramp;
    ramp.setTarget(0.8f);
    jumpTo(ramp, 0.2f);
    EXPECT_EQ(ramp.next(), 0.2f);
    EXPECT_EQ(ramp.countdown, -1);
    ramp.setTarget(0.2f); // same target: no ramp starts
    EXPECT_EQ(ramp.countdown, -1);
}

TEST(EffectMix, ProcessingAllocatesNothing)
{
    EffectParameters p(0.4f, true);
    Block block(512);
    p.enable.setValue(0.0f);

    ravo::test::AllocationCounter counter;
    counter.start();
    block.run(p, MixLaw::squared);
    block.run(p, MixLaw::boosted);
    counter.stop();
    EXPECT_TRUE(counter.clean()) << counter.allocations() << " allocations";
}
