// The effects' LFO: rate floor and increment, the sine reader's swing and period, the
// random readers' two steps per cycle and a depth that holds from the first sample.
#include "effects/dsp/WavetableLfo.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

TEST(WavetableLfo, FrequencyHasAFloorAndSetsTheIncrement)
{
    WavetableLfo lfo;
    lfo.prepare(rate);

    lfo.setFrequency(3.0f);
    EXPECT_NEAR(lfo.getIncrement(), 0.064f, 1.0e-6f); // 16000 samples per cycle

    for (auto hz : {0.0f, -3.0f, 0.001f})
    {
        lfo.setFrequency(hz);
        EXPECT_FLOAT_EQ(lfo.getFrequency(), 0.01f) << hz;
    }
}

TEST(WavetableLfo, SineSwingsFromZeroToOneAtItsRate)
{
    WavetableLfo lfo;
    lfo.prepare(rate);
    lfo.setFrequency(3.0f);

    std::vector<float> out(64000);
    ravo::test::AllocationCounter counter;
    counter.start();
    for (auto& x : out)
        x = lfo.nextSine();
    counter.stop();
    EXPECT_TRUE(counter.clean());

    // Past the first cycle the smoothing has settled.
    const auto settled = out.begin() + 16000;
    EXPECT_NEAR(*std::min_element(settled, out.end()), 0.0f, 0.01f);
    EXPECT_NEAR(*std::max_element(settled, out.end()), 1.0f, 0.01f);

    // Successive maxima lie one cycle apart.
    const auto firstMax = std::max_element(settled, settled + 16000);
    const auto secondMax = std::max_element(firstMax + 8000, firstMax + 24000);
    EXPECT_NEAR(static_cast<double>(secondMax - firstMax), 16000.0, 40.0);

    // With no depth the sine rests at its middle.
    lfo.setDepth(0.0f);
    lfo.prepare(rate);
    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ(lfo.nextSine(), 0.5f);
}

// Each reader returns a staircase of two random levels per cycle, rounded at each step
// by the 100 Hz smoothing: within a half cycle, once settled, the output holds still.
TEST(WavetableLfo, RandomReadersStepTwicePerCycleWithinTheirDepth)
{
    struct Reader
    {
        bool bipolar;
        float low, high;
    };

    for (const auto& reader : {Reader{true, -0.5f, 0.5f}, Reader{false, 0.0f, 0.5f}})
    {
        WavetableLfo lfo;
        lfo.setDepth(0.5f);
        lfo.prepare(rate);
        lfo.setFrequency(3.0f);

        std::vector<float> out(160000); // ten cycles
        for (auto& x : out)
            x = reader.bipolar ? lfo.nextRandomBipolar() : lfo.nextRandomUnipolar();

        EXPECT_GE(*std::min_element(out.begin(), out.end()), reader.low);
        EXPECT_LE(*std::max_element(out.begin(), out.end()), reader.high);

        int levelChanges = 0;
        for (size_t half = 0; half < 20; ++half)
        {
            // From 20 ms after a step to 10 ms before the next the level is steady.
            const auto begin = out.begin() + static_cast<long>(half * 8000 + 960);
            const auto end = out.begin() + static_cast<long>((half + 1) * 8000 - 480);
            const auto [lo, hi] = std::minmax_element(begin, end);
            EXPECT_LT(*hi - *lo, 2.0e-3f) << "half cycle " << half;

            if (half > 0 && std::abs(*begin - out[half * 8000 - 480]) > 1.0e-3f)
                ++levelChanges;
        }
        // Two fresh random values per cycle: nearly every half cycle brings a new level.
        EXPECT_GE(levelChanges, 15);
    }
}

// A depth set before prepare holds from the very first sample: prepare snaps the depth
// ramp to the target instead of starting from the construction depth of 1.
TEST(WavetableLfo, DepthSetBeforePrepareHoldsFromTheFirstSample)
{
    WavetableLfo lfo;
    lfo.setDepth(0.0008f);
    lfo.prepare(rate);
    lfo.setFrequency(3.0f);

    for (int i = 0; i < 2000; ++i)
        ASSERT_LE(std::abs(lfo.nextRandomBipolar()), 0.0008f) << i;
}
} // namespace
