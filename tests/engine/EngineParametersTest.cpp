/*
 * Checks the engine's parameter table and how setParameter applies values. It covers each row's
 * name, short name, range, step flag and default, and that construction loads every default into
 * params and paramInt. It checks clamping to the row range, truncation into paramInt, NaN becoming
 * the minimum, and that out-of-range indices are ignored. It also checks state that follows a
 * parameter: voiceCount, the envelope coefficients, the round robin, the monophonic switch and the
 * sustain pedal. Each test builds its own engine through makeEngine, so nothing carries over
 * between tests.
 */
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

using namespace ravo;
using namespace ravo::test;

TEST(EngineParameters, TableRowsHoldTheirNamesRangesAndDefaults)
{
    // Mirrors one ParameterDef field by field, plus the index the row is expected to sit at.
    struct Row
    {
        int index;
        const char* name;
        const char* shortName;
        float min, max, stepped, defaultValue;
    };
    // Every row in index order, so a slip in any field of any row shows up here.
    const Row rows[] = {
        // clang-format off
        { 0, "TRANSPOSE", "trp", 0, 1, 1, 0 },
        { 1, "HOLD", "hld", 0, 1, 1, 0 },
        { 2, "ARPON", "on", 0, 1, 1, 0 },
        { 3, "ARPMODE", "mode", 0, 3, 1, 0 },
        { 4, "ARPRANGE", "rng", 0, 3, 1, 0 },
        { 5, "ARPRATE", "rate", 0, 10, 0, 5 },
        { 6, "LFORATE", "rate", 0, 10, 0, 5 },
        { 7, "LFODELAY", "dlay", 0, 10, 0, 0 },
        { 8, "LFOMODE", "mode", 0, 2, 1, 0 },
        { 9, "DCOLFO", "lfo", 0, 10, 0, 0 },
        { 10, "DCOPWM", "pwm", 0, 10, 0, 0 },
        { 11, "DCOMOD", "mod", 0, 3, 1, 0 },
        { 12, "DCOPULSE", "pls", 0, 1, 1, 0 },
        { 13, "DCOSAW", "saw", 0, 1, 1, 1 },
        { 14, "DCOSUB", "sub", 0, 1, 1, 0 },
        { 15, "DCOSUBVOL", "vol", 0, 10, 0, 0 },
        { 16, "DCONOISE", "nois", 0, 10, 0, 0 },
        { 17, "HPF", "hpf", 0, 3, 0, 0 },
        { 18, "VCFFREQ", "freq", 0, 10, 0, 10 },
        { 19, "VCFRES", "res", 0, 10, 0, 0 },
        { 20, "VCFMODE", "mode", 0, 1, 1, 1 },
        { 21, "VCFENV", "env", 0, 10, 0, 0 },
        { 22, "VCFLFO", "lfo", 0, 10, 0, 0 },
        { 23, "VCFKYBD", "kybd", 0, 10, 0, 0 },
        { 24, "VCAMODE", "mode", 0, 1, 1, 0 },
        { 25, "VCALEVEL", "lvl", 0, 10, 0, 10 },
        { 26, "ENVA", "A", 0, 10, 0, 0 },
        { 27, "ENVD", "D", 0, 10, 0, 0 },
        { 28, "ENVS", "S", 0, 10, 0, 0 },
        { 29, "ENVR", "R", 0, 10, 0, 0 },
        { 30, "CHOROFF", "off", 0, 1, 1, 0 },
        { 31, "CHOR1", "I", 0, 1, 1, 0 },
        { 32, "CHOR2", "II", 0, 1, 1, 0 },
        { 33, "BENDDCO", "dco", 0, 10, 0, 0 },
        { 34, "BENDVCF", "vcf", 0, 10, 0, 0 },
        { 35, "VOLUME", "vol", 0, 10, 0, 5 },
        { 36, "OCTAVE", "oct", 0, 2, 1, 1 },
        { 37, "LFOSYNC", "sync", 0, 1, 1, 0 },
        { 38, "LFOSTEP", "step", 0, 23, 1, 0 },
        { 39, "LFOSHAPE", "wave", 0, 5, 1, 0 },
        { 40, "LFOTRIG", "trg", 0, 1, 1, 0 },
        { 41, "SUBDIV", "div", 0, 2, 1, 0 },
        { 42, "MODE", "mono", 0, 1, 1, 0 },
        { 43, "UNISON", "uni", 0, 5, 1, 0 },
        { 44, "FATNESS", "fat", 0, 10, 0, 0 },
        { 45, "VEL2VOL", "vel", 0, 10, 0, 0 },
        { 46, "VEL2CUT", "v2f", 0, 10, 0, 0 },
        { 47, "VCFENVSEL", "sel", 0, 1, 1, 1 },
        { 48, "AGE", "age", 0, 10, 0, 0 },
        { 49, "ENV2A", "A2", 0, 10, 0, 0 },
        { 50, "ENV2D", "D2", 0, 10, 0, 0 },
        { 51, "ENV2S", "S2", 0, 10, 0, 0 },
        { 52, "ENV2R", "R2", 0, 10, 0, 0 },
        { 53, "GLIDEMODE", "glid", 0, 1, 1, 1 },
        { 54, "GLIDERATE", "rate", 0, 10, 0, 0 },
        { 55, "ARPRESET", "rst", 0, 3, 1, 0 },
        { 56, "ARPVELMODE", "vel", 0, 1, 1, 0 },
        { 57, "ARPORDER", "ord", 0, 2, 1, 0 },
        { 58, "ARPSYNC", "clk", 0, 2, 1, 0 },
        { 59, "ARPSTEP", "step", 0, 23, 1, 0 },
        { 60, "ARPBPM", "bpm", 30, 240, 0, 120 },
        { 61, "TRIGOFF", "rtrg", 0, 1, 1, 0 },
        { 62, "POLY", "nvox", 6, 32, 1, 32 },
        { 63, "MODDCO", "moddco", 0, 10, 0, 0 },
        { 64, "MODVCF", "modvcf", 0, 10, 0, 0 },
        { 65, "TUNE", "tune", 0, 10, 0, 0 },
        // clang-format on
    };
    // A parameter added or removed without a matching row fails the build rather than the run.
    static_assert(sizeof(rows) / sizeof(rows[0]) == numEngineParameters, "one expected row per index");
    for (int i = 0; i < numEngineParameters; ++i)
    {
        const Row& r = rows[i];
        const ParameterDef& d = parameterDefs[i];
        // Puts the row's name on every failure message from this iteration.
        SCOPED_TRACE(r.name);
        // A misplaced row stops the test at once, because every row after it would be compared
        // with the wrong definition.
        ASSERT_EQ(r.index, i);
        EXPECT_STREQ(d.name, r.name);
        EXPECT_STREQ(d.shortName, r.shortName);
        // Exact float equality is fine here, since every expected value is a small whole number
        // that a float holds exactly.
        EXPECT_EQ(d.min, r.min);
        EXPECT_EQ(d.max, r.max);
        EXPECT_EQ(d.stepped, r.stepped);
        EXPECT_EQ(d.defaultValue, r.defaultValue);
    }
}

TEST(EngineParameters, ConstructionAppliesEveryDefault)
{
    auto e = makeEngine();
    for (int i = 0; i < numEngineParameters; ++i)
    {
        // params keeps the default as a float and paramInt keeps it truncated; for example, ARPBPM
        // gives 120.0 and 120.
        EXPECT_EQ(e->params[i], parameterDefs[i].defaultValue) << parameterDefs[i].name;
        EXPECT_EQ(e->paramInt[i], static_cast<int>(parameterDefs[i].defaultValue)) << parameterDefs[i].name;
    }
    // Follows from POLY's default of 32.
    EXPECT_EQ(e->voiceCount, 32);
    EXPECT_FLOAT_EQ(e->lfoDepthRange, 0.2f);
}

TEST(EngineParameters, ValuesAreClampedAndTruncated)
{
    auto e = makeEngine();

    // 40 is above POLY's maximum of 32, so both the stored value and voiceCount stop at 32.
    e->setParameter(EngineParam::poly, 40.0f);
    EXPECT_EQ(e->voiceCount, 32);
    EXPECT_EQ(e->params[EngineParam::poly], 32.0f);

    // 3 is below POLY's minimum of 6, and voiceCount follows the clamped value.
    e->setParameter(EngineParam::poly, 3.0f);
    EXPECT_EQ(e->params[EngineParam::poly], 6.0f);
    EXPECT_EQ(e->voiceCount, 6);

    e->setParameter(EngineParam::arpBpm, 10.0f);
    EXPECT_EQ(e->params[EngineParam::arpBpm], 30.0f);

    // 2.7 lies inside ARPMODE's range of 0 to 3, so params keeps 2.7 while paramInt truncates it
    // to 2.
    e->setParameter(EngineParam::arpMode, 2.7f);
    EXPECT_FLOAT_EQ(e->params[EngineParam::arpMode], 2.7f);
    EXPECT_EQ(e->paramInt[EngineParam::arpMode], 2);

    // Out-of-range indices are ignored: no value, no truncation, no side effect moves.
    float params[numEngineParameters];
    // Snapshots of every value, so any change caused by a bad index shows in the comparisons
    // below.
    uint8_t paramInt[numEngineParameters];
    std::copy(std::begin(e->params), std::end(e->params), params);
    std::copy(std::begin(e->paramInt), std::end(e->paramInt), paramInt);
    const int voiceCount = e->voiceCount;
    // -1 and numEngineParameters sit just outside each end of the table; the other two are far
    // outside.
    for (const int index : {-1, numEngineParameters, -1000, 1000})
    {
        e->setParameter(index, 5.0f);
        EXPECT_TRUE(std::equal(std::begin(params), std::end(params), std::begin(e->params))) << index;
        EXPECT_TRUE(std::equal(std::begin(paramInt), std::end(paramInt), std::begin(e->paramInt))) << index;
        EXPECT_EQ(e->voiceCount, voiceCount) << index;
    }
}

TEST(EngineParameters, NotANumberBecomesTheRowMinimum)
{
    auto e = makeEngine();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < numEngineParameters; ++i)
    {
        // Each NaN is set on its own row in turn, and each row must land on its own minimum.
        e->setParameter(i, nan);
        EXPECT_EQ(e->params[i], parameterDefs[i].min) << parameterDefs[i].name;
        EXPECT_EQ(e->paramInt[i], static_cast<int>(parameterDefs[i].min)) << parameterDefs[i].name;
    }
    // POLY's minimum is 6, so the NaN also shrinks voiceCount.
    EXPECT_EQ(e->voiceCount, 6);
    // VCFFREQ's minimum of 0 maps to the first cutoff point, 10 Hz.
    EXPECT_EQ(e->cutoffHz(e->params[EngineParam::vcfFreq]), 10.0f);
}

TEST(EngineParameters, EnvelopeCoefficientsFollowTheirParameters)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::envA, 5.0f);
    e->setParameter(EngineParam::envS, 7.0f);
    e->setParameter(EngineParam::env2R, 3.0f);
    // Envelope 1 stores its attack as one minus attackCoefficient of the setting.
    EXPECT_FLOAT_EQ(e->env1Coefficients.attack, 1.0f - e->attackCoefficient(5.0f));
    // The sustain level is the setting divided by ten: 7 gives 0.7.
    EXPECT_FLOAT_EQ(e->env1Coefficients.sustain, 0.7f);
    EXPECT_FLOAT_EQ(e->env2Coefficients.release, e->decayCoefficient(3.0f));

    // Envelope 1 follows a rate change by itself.
    e->prepare(96000.0f);
    // attackCoefficient is evaluated after prepare as well, so this holds only if prepare
    // recomputed envelope 1 for the new rate.
    EXPECT_FLOAT_EQ(e->env1Coefficients.attack, 1.0f - e->attackCoefficient(5.0f));
}

// Fewer voices must bring the round robin back among the voices in use: the allocation
// scan would otherwise start past the end of the voice array.
TEST(EngineParameters, FewerVoicesKeepTheRoundRobinInRange)
{
    auto e = makeEngine();
    // Twenty keys, 40 to 59, on the default 32 voices move the round robin well past the six
    // voices kept below.
    for (int key = 40; key < 60; ++key)
        noteOn(*e, key);
    render(*e, 64);
    // Makes sure shrinking the pool really has to pull nextVoice back.
    ASSERT_GE(e->nextVoice, 6);

    // Cutting to six voices must also silence every voice from index 6 up.
    e->setParameter(EngineParam::poly, 6.0f);
    EXPECT_LT(e->nextVoice, e->voiceCount);
    for (int i = 6; i < SynthEngine::maxVoices; ++i)
        EXPECT_EQ(e->voices[i].isActive(), 0) << i;

    // Ten notes on six voices force stealing, and nextVoice must stay in range after each one.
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
    // Sustain at 10 keeps all three notes held until the mode switch.
    e->setParameter(EngineParam::envS, 10.0f);
    noteOn(*e, 60);
    noteOn(*e, 64);
    noteOn(*e, 67);
    render(*e, 256);

    // MODE 1 is the monophonic setting this test switches to.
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
            // The stage is compared by its order in EnvelopeStage against Release.
            EXPECT_LE(v.env1.stage, EnvelopeStage::Release);
        }
    }
    // Exactly one gate stays open after the switch.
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
