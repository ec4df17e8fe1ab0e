#pragma once

#include <cmath>
#include <complex>
#include <vector>

// Small spectrum helpers for the voice DSP tests: a radix-2 FFT and a four-term
// Blackman-Harris window (sidelobes below -92 dB), enough to see components 100 dB down.
namespace ravo::test
{
inline void fftInPlace(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * M_PI / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Magnitudes of bins 0..n/2 of a Blackman-Harris windowed signal (n a power of two).
inline std::vector<double> windowedMagnitudes(const std::vector<float>& signal)
{
    const size_t n = signal.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * double(i) / double(n);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = signal[i] * w;
    }
    fftInPlace(a);
    std::vector<double> mags(n / 2 + 1);
    for (size_t i = 0; i <= n / 2; ++i)
        mags[i] = std::abs(a[i]);
    return mags;
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}
} // namespace ravo::test
