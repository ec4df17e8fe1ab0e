// floatTan must give exactly the library's tangent rounded to single precision; its
// approximation must be close enough that the fallback to the library stays rare.
#include "effects/dsp/FloatTan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

TEST(FloatTan, EqualsTheLibrarysTangentRoundedToFloat)
{
    // A dense sweep over the whole interval the filters use, plus random arguments.
    int mismatches = 0;
    constexpr int steps = 2000000;
    for (int i = 0; i <= steps; ++i)
    {
        const double x = 1.55 * static_cast<double>(i) / steps;
        if (floatTan(x) != static_cast<float>(std::tan(x)))
            ++mismatches;
    }
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> argument(0.0, 1.55);
    for (int i = 0; i < 1000000; ++i)
    {
        const double x = argument(random);
        if (floatTan(x) != static_cast<float>(std::tan(x)))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FloatTan, ApproximationIsCloseAcrossTheInterval)
{
    double worst = 0.0;
    for (int i = 1; i <= 200000; ++i)
    {
        const double x = 1.55 * static_cast<double>(i) / 200000.0;
        const long double exact = std::tan(static_cast<long double>(x));
        const double error = static_cast<double>(std::fabs((floattan::approximateTan(x) - exact) / exact));
        worst = std::max(worst, error);
    }
    EXPECT_LT(worst, floattan::agreementMargin / 100.0);
}

TEST(FloatTan, ArgumentsOutsideTheIntervalGoToTheLibrary)
{
    for (const double x : {-0.5, 1.56, 3.0, -1e-300})
        EXPECT_EQ(floatTan(x), static_cast<float>(std::tan(x))) << x;
    EXPECT_TRUE(std::isnan(floatTan(std::nan(""))));
    EXPECT_EQ(floatTan(0.0), 0.0f);
}
