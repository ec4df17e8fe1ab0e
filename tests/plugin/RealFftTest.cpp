// The real FFT: the packed double-precision transform against a direct DFT, its round
// trip, and the split float interface the convolution relies on.
#include "effects/convolution/OouraFFT.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using vortel::details::OouraFFT;

// Each length passes its own seed, so every run feeds the same samples in [-1, 1) to the transform
// at that length.
std::vector<double> randomSignal(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (auto& v : x)
        v = dist(rng);
    return x;
}

// Direct DFT in long double, with the packed layout of rdft: a[2k] = Σ x·cos,
// a[2k + 1] = Σ x·sin (k = 1 .. n/2 − 1), a[0] = X[0], a[1] = X[n/2].
std::vector<long double> directPacked(const std::vector<double>& x)
{
    const auto n = x.size();
    std::vector<long double> cosTable(n), sinTable(n);
    const long double pi = 3.141592653589793238462643383279502884L;
    // The two tables are filled once so that the inner loop below reads each angle instead of
    // calling cos and sin n times per bin.
    for (size_t m = 0; m < n; ++m)
    {
        cosTable[m] = std::cos(2.0L * pi * static_cast<long double>(m) / static_cast<long double>(n));
        sinTable[m] = std::sin(2.0L * pi * static_cast<long double>(m) / static_cast<long double>(n));
    }

    std::vector<long double> packed(n, 0.0L);
    for (size_t k = 0; k <= n / 2; ++k)
    {
        long double re = 0.0L, im = 0.0L;
        size_t m = 0;
        for (size_t j = 0; j < n; ++j)
        {
            re += static_cast<long double>(x[j]) * cosTable[m];
            im += static_cast<long double>(x[j]) * sinTable[m];
            // m holds j·k mod n, stepped by k and wrapped back into range, so the table index
            // stays below n and the angle never grows with j·k.
            m += k;
            if (m >= n)
                m -= n;
        }

        // For real input the imaginary parts of bins 0 and n/2 are zero, so their real parts share
        // slots 0 and 1, and n values hold the whole half spectrum.
        if (k == 0)
            packed[0] = re;
        else if (k == n / 2)
            packed[1] = re;
        else
        {
            packed[2 * k] = re;
            packed[2 * k + 1] = im;
        }
    }
    return packed;
}

double maxAbs(const std::vector<double>& x)
{
    double m = 0.0;
    for (auto v : x)
        m = std::max(m, std::abs(v));
    return m;
}
} // namespace

TEST(RealFft, PackedTransformMatchesDirectDftAtEveryLength)
{
    // Powers of two from 2 to 16384; the direct DFT costs n² long-double products, which is what
    // caps this loop lower than the round trip's.
    for (int n = 2; n <= 16384; n *= 2)
    {
        SCOPED_TRACE(n);
        OouraFFT fft;
        fft.init(static_cast<size_t>(n));

        auto x = randomSignal(n, static_cast<unsigned>(n));
        const auto expected = directPacked(x);
        // Sign 1 runs the forward transform in place, with the bit-reversal and twiddle tables
        // that init built for this length.
        fft.rdft(n, 1, x.data(), fft.tables->ip.data(), fft.tables->w.data());

        long double largest = 0.0L, worst = 0.0L;
        for (size_t i = 0; i < x.size(); ++i)
        {
            largest = std::max(largest, std::abs(expected[i]));
            worst = std::max(worst, std::abs(static_cast<long double>(x[i]) - expected[i]));
        }
        // The error is measured against the largest expected magnitude, so the bound is the same
        // for every length, whatever its spectrum's scale.
        EXPECT_LT(static_cast<double>(worst / largest), 1e-9);
    }
}

TEST(RealFft, InverseOfForwardReturnsTheInput)
{
    for (int n = 2; n <= 65536; n *= 2)
    {
        SCOPED_TRACE(n);
        OouraFFT fft;
        fft.init(static_cast<size_t>(n));

        const auto original = randomSignal(n, 7u + static_cast<unsigned>(n));
        auto x = original;
        fft.rdft(n, 1, x.data(), fft.tables->ip.data(), fft.tables->w.data());
        fft.rdft(n, -1, x.data(), fft.tables->ip.data(), fft.tables->w.data());

        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::abs(x[i] * 2.0 / n - original[i]));
        EXPECT_LT(worst / maxAbs(original), 1e-12);
    }
}

TEST(RealFft, SplitSpectrumLayout)
{
    OouraFFT fft;

    // n = 2: sum and difference.
    fft.init(2);
    const float pair[2] = {3.0f, 1.0f};
    float re2[2], im2[2];
    // For two samples, bin 0 is the sum (3 + 1 = 4) and bin 1 the difference (3 − 1 = 2).
    fft.fft(pair, re2, im2);
    EXPECT_FLOAT_EQ(re2[0], 4.0f);
    EXPECT_FLOAT_EQ(re2[1], 2.0f);
    EXPECT_EQ(im2[0], 0.0f);
    EXPECT_EQ(im2[1], 0.0f);

    // Impulses at samples 0 and 1: flat spectrum, then one turn of e^(−i·2πk/n).
    constexpr int n = 64;
    fft.init(n);
    for (int position = 0; position < 2; ++position)
    {
        std::vector<float> x(n, 0.0f), re(n / 2 + 1), im(n / 2 + 1);
        x[static_cast<size_t>(position)] = 1.0f;
        fft.fft(x.data(), re.data(), im.data());

        for (int k = 0; k <= n / 2; ++k)
        {
            // An impulse at p gives X[k] = e^(−i·2πkp/n): with p = 1, n = 64 and k = 16, the angle
            // is π/2, so re is 0 and im is −1.
            const double angle = 2.0 * M_PI * k * position / n;
            EXPECT_NEAR(re[static_cast<size_t>(k)], std::cos(angle), 1e-6) << "bin " << k;
            EXPECT_NEAR(im[static_cast<size_t>(k)], -std::sin(angle), 1e-6) << "bin " << k;
        }
        // Bins 0 and n/2 must hold an exact zero, not merely a small value.
        EXPECT_EQ(im[0], 0.0f);
        EXPECT_EQ(im[n / 2], 0.0f);
    }
}

TEST(RealFft, FloatRoundTripAllocatesNothing)
{
    constexpr int n = 1024;
    OouraFFT fft;
    fft.init(n);
    const auto w = fft.tables->w.data();
    // The table pointer is unchanged after a second init at the same length.
    fft.init(n); // same length: tables kept
    EXPECT_EQ(fft.tables->w.data(), w);

    const auto source = randomSignal(n, 99u);
    std::vector<float> x(source.begin(), source.end()), y(n), re(n / 2 + 1), im(n / 2 + 1);

    // Counting covers only the float forward and inverse pair, so setup allocations above are
    // excluded; y matching x unscaled shows that ifft applies its own normalisation.
    ravo::test::AllocationCounter counter;
    counter.start();
    fft.fft(x.data(), re.data(), im.data());
    fft.ifft(y.data(), re.data(), im.data());
    counter.stop();
    EXPECT_TRUE(counter.clean());

    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-6f);
}
