#include "engine/renv.h"

#include <gtest/gtest.h>

#include <cmath>

using ravo::AdsrEnvelope;
using ravo::EnvelopeStage;

namespace
{
// Ticks from a note start until the attack reaches full level.
int ticksToFullLevel(const AdsrEnvelope::Coefficients& c)
{
    AdsrEnvelope env;
    env.stage = EnvelopeStage::StartAttack;
    for (int tick = 1; tick < 1000000; ++tick)
    {
        env.tick(c);
        if (env.level >= 1.0f)
            return tick;
    }
    return -1;
}

int ticksToIdle(AdsrEnvelope env, const AdsrEnvelope::Coefficients& c)
{
    for (int tick = 1; tick < 1000000; ++tick)
        if (env.tick(c) == 0.0f && env.stage == EnvelopeStage::Idle)
            return tick;
    return -1;
}
} // namespace

TEST(AdsrEnvelopeTest, AttackReachesFullLevelInSetTime)
{
    struct Case
    {
        float attack;
        float internalRate;
        int expectedTicks;
        int toleranceTicks; // 1 - c loses precision in float for long times
    };
    const Case cases[] = {
        // clang-format off
        { 0.0f, 176400.0f, 1, 0 },    // setting 0 reaches 1 at the first tick
        { 5.0f, 176400.0f, 2646, 1 }, // 0.24 s at 176.4 kHz / 16: exactly 1 at tick 2646 in exact
                                        // arithmetic, so float rounding decides 2646 or 2647
        { 10.0f, 44100.0f, 11576, 12 }, // 4.2 s at 44.1 kHz / 16 (11576.25 ticks)
        { 0.5f, 176400.0f, 1, 0 },    // below 1 the attack shortens further
        // clang-format on
    };
    for (const auto& c : cases)
    {
        const auto coeffs = AdsrEnvelope::makeCoefficients(c.attack, 0.0f, 10.0f, 0.0f, c.internalRate);
        const int ticks = ticksToFullLevel(coeffs);
        EXPECT_NEAR(ticks, c.expectedTicks, c.toleranceTicks) << "A=" << c.attack;
    }
}

TEST(AdsrEnvelopeTest, SegmentTimesInterpolateTheTable)
{
    EXPECT_FLOAT_EQ(AdsrEnvelope::segmentSeconds(-1.0f), 0.00045f);
    EXPECT_FLOAT_EQ(AdsrEnvelope::segmentSeconds(5.0f), 0.24f);
    EXPECT_FLOAT_EQ(AdsrEnvelope::segmentSeconds(5.5f), 0.34f);
    EXPECT_FLOAT_EQ(AdsrEnvelope::segmentSeconds(0.5f), 0.001475f);
    EXPECT_FLOAT_EQ(AdsrEnvelope::segmentSeconds(12.0f), 4.2f);
    // The coefficient halves a distance in the segment time.
    const float rate = 176400.0f;
    const float c = AdsrEnvelope::decayCoefficient(5.0f, rate);
    EXPECT_NEAR(std::pow(double(c), 0.24 * rate / 16.0), 0.5, 1.0e-4);
}

TEST(AdsrEnvelopeTest, FullSustainHoldsFullLevelAfterAttack)
{
    const auto c = AdsrEnvelope::makeCoefficients(2.0f, 3.0f, 10.0f, 4.0f, 176400.0f);
    AdsrEnvelope env;
    env.stage = EnvelopeStage::StartAttack;
    for (int i = 0; i < 20000; ++i)
        env.tick(c);
    EXPECT_EQ(env.stage, EnvelopeStage::DecaySustain);
    EXPECT_FLOAT_EQ(env.level, 1.0f);
}

TEST(AdsrEnvelopeTest, DecaySettlesAtSustainAndJumpGoesStraightThere)
{
    const auto c = AdsrEnvelope::makeCoefficients(0.0f, 1.0f, 4.0f, 0.0f, 176400.0f);
    AdsrEnvelope env;
    env.stage = EnvelopeStage::StartAttack;
    for (int i = 0; i < 5000; ++i)
        env.tick(c);
    EXPECT_NEAR(env.level, 0.4f, 1.0e-5f);

    AdsrEnvelope jump;
    jump.stage = EnvelopeStage::JumpToSustain;
    jump.level = 0.9f;
    EXPECT_FLOAT_EQ(jump.tick(c), 0.4f);
    EXPECT_EQ(jump.stage, EnvelopeStage::DecaySustain);
}

TEST(AdsrEnvelopeTest, ReleasesEndAtIdle)
{
    const float rate = 176400.0f;
    const auto c = AdsrEnvelope::makeCoefficients(0.0f, 0.0f, 10.0f, 0.0f, rate);

    // R = 0 halves the level every 0.45 ms: 16.6 halvings to fall below 0.00001.
    AdsrEnvelope release;
    release.stage = EnvelopeStage::Release;
    release.level = 1.0f;
    const double ticksPerHalving = 0.00045 * rate / 16.0;
    EXPECT_NEAR(ticksToIdle(release, c), std::ceil(std::log2(1.0 / 0.00001) * ticksPerHalving), 1.0);

    // Fast release: 0.98 per tick, about 570 ticks from full level.
    AdsrEnvelope fast;
    fast.stage = EnvelopeStage::FastRelease;
    fast.level = 1.0f;
    EXPECT_NEAR(ticksToIdle(fast, c), 570, 2);

    AdsrEnvelope idle;
    EXPECT_EQ(idle.tick(c), 0.0f);
    EXPECT_EQ(idle.stage, EnvelopeStage::Idle);
}
