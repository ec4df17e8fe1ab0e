#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace ravo;
using namespace ravo::test;

TEST(EngineParameters, TableRowsHoldTheirRangesAndDefaults)
{
    struct Row
    {
        int index;
        const char* name;
        float min, max, stepped, defaultValue;
    };
    const Row rows[] = {
        // clang-format off
        { 0, "TRANSPOSE", 0, 1, 1, 0 },   { 5, "ARPRATE", 0, 10, 0, 5 },   { 17, "HPF", 0, 3, 0, 0 },
        { 18, "VCFFREQ", 0, 10, 0, 10 },  { 25, "VCALEVEL", 0, 10, 0, 10 }, { 35, "VOLUME", 0, 10, 0, 5 },
        { 36, "OCTAVE", 0, 2, 1, 1 },     { 38, "LFOSTEP", 0, 23, 1, 0 },  { 43, "UNISON", 0, 5, 1, 0 },
        { 47, "VCFENVSEL", 0, 1, 1, 1 },  { 53, "GLIDEMODE", 0, 1, 1, 1 }, { 60, "ARPBPM", 30, 240, 0, 120 },
        { 62, "POLY", 6, 32, 1, 32 },     { 65, "TUNE", 0, 10, 0, 0 },
        // clang-format on
    };
    for (const auto& r : rows)
    {
        const ParameterDef& d = parameterDefs[r.index];
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(d.name, r.name);
        EXPECT_EQ(d.min, r.min);
        EXPECT_EQ(d.max, r.max);
        EXPECT_EQ(d.stepped, r.stepped);
        EXPECT_EQ(d.defaultValue, r.defaultValue);
    }
    EXPECT_STREQ(parameterDefs[EngineParam::modVcf].shortName, "modvcf");
}

TEST(EngineParameters, ConstructionAppliesEveryDefault)
{
    auto e = makeEngine();
    for (int i = 0; i < numEngineParameters; ++i)
    {
        EXPECT_EQ(e->params[i], parameterDefs[i].defaultValue) << parameterDefs[i].name;
        EXPECT_EQ(e->paramInt[i], static_cast<int>(parameterDefs[i].defaultValue)) << parameterDefs[i].name;
    }
    EXPECT_EQ(e->voiceCount, 32);
    EXPECT_FLOAT_EQ(e->lfoDepthRange, 0.2f);
}

TEST(EngineParameters, ValuesAreClampedAndTruncated)
{
    auto e = makeEngine();

    e->setParameter(EngineParam::poly, 40.0f);
    EXPECT_EQ(e->voiceCount, 32);
    EXPECT_EQ(e->params[EngineParam::poly], 32.0f);

    e->setParameter(EngineParam::poly, 3.0f);
    EXPECT_EQ(e->params[EngineParam::poly], 6.0f);
    EXPECT_EQ(e->voiceCount, 6);

    e->setParameter(EngineParam::arpBpm, 10.0f);
    EXPECT_EQ(e->params[EngineParam::arpBpm], 30.0f);

    e->setParameter(EngineParam::arpMode, 2.7f);
    EXPECT_FLOAT_EQ(e->params[EngineParam::arpMode], 2.7f);
    EXPECT_EQ(e->paramInt[EngineParam::arpMode], 2);

    // Out-of-range indices are ignored.
    e->setParameter(-1, 5.0f);
    e->setParameter(numEngineParameters, 5.0f);
}

TEST(EngineParameters, NotANumberBecomesTheRowMinimum)
{
    auto e = makeEngine();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < numEngineParameters; ++i)
    {
        e->setParameter(i, nan);
        EXPECT_EQ(e->params[i], parameterDefs[i].min) << parameterDefs[i].name;
        EXPECT_EQ(e->paramInt[i], static_cast<int>(parameterDefs[i].min)) << parameterDefs[i].name;
    }
    EXPECT_EQ(e->voiceCount, 6);
    EXPECT_EQ(e->cutoffHz(e->params[EngineParam::vcfFreq]), 10.0f);
}

TEST(EngineParameters, EnvelopeCoefficientsFollowTheirParameters)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::envA, 5.0f);
    e->setParameter(EngineParam::envS, 7.0f);
    e->setParameter(EngineParam::env2R, 3.0f);
    EXPECT_FLOAT_EQ(e->env1Coefficients.attack, 1.0f - e->attackCoefficient(5.0f));
    EXPECT_FLOAT_EQ(e->env1Coefficients.sustain, 0.7f);
    EXPECT_FLOAT_EQ(e->env2Coefficients.release, e->decayCoefficient(3.0f));

    // Envelope 1 follows a rate change by itself.
    e->prepare(96000.0f);
    EXPECT_FLOAT_EQ(e->env1Coefficients.attack, 1.0f - e->attackCoefficient(5.0f));
}

// Fewer voices must bring the round robin back among the voices in use: the allocation
// scan would otherwise start past the end of the voice array.
TEST(EngineParameters, FewerVoicesKeepTheRoundRobinInRange)
{
    auto e = makeEngine();
    for (int key = 40; key < 60; ++key)
        noteOn(*e, key);
    render(*e, 64);
    ASSERT_GE(e->nextVoice, 6);

    e->setParameter(EngineParam::poly, 6.0f);
    EXPECT_LT(e->nextVoice, e->voiceCount);
    for (int i = 6; i < SynthEngine::maxVoices; ++i)
        EXPECT_EQ(e->voices[i].isActive(), 0) << i;

    for (int key = 70; key < 80; ++key)
    {
        noteOn(*e, key);
        EXPECT_LT(e->nextVoice, e->voiceCount);
    }
    render(*e, 64);
    for (int i = 6; i < SynthEngine::maxVoices; ++i)
        EXPECT_EQ(e->voices[i].isActive(), 0) << i;
}

TEST(EngineParameters, MonophonicSwitchKeepsOnlyTheLastKey)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::envS, 10.0f);
    noteOn(*e, 60);
    noteOn(*e, 64);
    noteOn(*e, 67);
    render(*e, 256);

    e->setParameter(EngineParam::mode, 1.0f);
    int holding = 0;
    for (int i = 0; i < e->voiceCount; ++i)
    {
        const SynthVoice& v = e->voices[i];
        if (v.gate > 0.0f)
        {
            EXPECT_EQ(v.note, 67);
            ++holding;
        }
        else if (v.note == 60 || v.note == 64)
        {
            EXPECT_LE(v.env1.stage, EnvelopeStage::Release);
        }
    }
    EXPECT_EQ(holding, 1);
}

TEST(EngineParameters, HoldParameterActsAsTheSustainPedal)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::hold, 1.0f);
    EXPECT_TRUE(e->sustainOn);
    e->setParameter(EngineParam::hold, 0.0f);
    EXPECT_FALSE(e->sustainOn);
}
