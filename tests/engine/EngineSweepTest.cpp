/*
 * Drives parameters to their ends and to infinities, then plays extreme keys with the wheels at
 * their limits, and checks that no output sample is infinite or NaN.
 */
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ravo;
using namespace ravo::test;

namespace
{
// Plays low, middle and top keys with the wheels at their ends, then releases them.
std::vector<float> playExtremes(SynthEngine& e)
{
    // The modulation wheel, controller 1, goes to its top value.
    controller(e, 1, 127);
    // Pitch bend with both data bytes at 0x7f is the highest bend; 0x00 0x00 below is the lowest.
    send(e, 0xe0, 0x7f, 0x7f);
    for (int key : {0, 60, 127})
        noteOn(e, key, 127);
    // Each of the three stretches is 2205 samples, a twentieth of a second at 44100.
    auto out = render(e, 2205);
    send(e, 0xe0, 0x00, 0x00);
    auto more = render(e, 2205);
    out.insert(out.end(), more.begin(), more.end());
    for (int key : {0, 60, 127})
        noteOff(e, key);
    more = render(e, 2205);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}
} // namespace

TEST(EngineSweep, EveryParameterExtremeStaysFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < numEngineParameters; ++i)
    {
        const ParameterDef& d = parameterDefs[i];
        // Infinities check that setParameter clamps them like any other out-of-range value.
        for (float value : {d.min, d.max, -inf, inf})
        {
            // A fresh engine per value keeps one extreme from hiding or causing another's failure.
            auto e = makeEngine();
            e->setParameter(EngineParam::vcfRes, 10.0f); // resonance makes trouble show
            e->setParameter(EngineParam::dcoNoise, 10.0f);
            e->setParameter(i, value);
            EXPECT_TRUE(allFinite(playExtremes(*e))) << d.name << " = " << value;
        }
    }
}

TEST(EngineSweep, AllParametersAtOnceStayFinite)
{
    for (bool atMax : {false, true})
    {
        for (float rate : {22050.0f, 44100.0f, 192000.0f})
        {
            auto e = makeEngine(rate);
            for (int i = 0; i < numEngineParameters; ++i)
                e->setParameter(i, atMax ? parameterDefs[i].max : parameterDefs[i].min);
            auto out = playExtremes(*e);
            EXPECT_TRUE(allFinite(out)) << (atMax ? "max" : "min") << " at " << rate;
        }
    }
}
