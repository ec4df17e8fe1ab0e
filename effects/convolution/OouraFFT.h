#pragma once

#include "effects/convolution/AudioFFTImpl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vortel::details
{
// The split-radix real DFT of Ooura's general-purpose FFT package, in double precision:
// the real input is packed as n/2 complex points, bit-reversed, run through radix-4
// butterflies (one radix-2 stage first when log2(n/2) is odd) and then split into the
// half spectrum of the real signal. The tables depend only on the length: they are built
// once per process and length, on first use, and shared by every transform of that length
// while any holds them.
class OouraFFT final : public AudioFFTImpl
{
public:
    OouraFFT() = default;

    void init(std::size_t n) override;
    void fft(const float* data, float* re, float* im) override;
    void ifft(float* data, const float* re, const float* im) override;

    // The packed real transform, in place on n doubles. isgn >= 0: a[2k], a[2k+1] become
    // Σ a[j]·cos(2πjk/n) and Σ a[j]·sin(2πjk/n), with the Nyquist term in a[1]. isgn < 0:
    // the inverse without its 2/n scale. ip and w must hold the tables built for n.
    static void rdft(int n, int isgn, double* a, const int* ip, const double* w) noexcept;

    // The tables of one length; never changed once built.
    struct Tables
    {
        std::vector<int> ip; // [0] butterfly table length, [1] real table length, then the bit-reversal table
        std::vector<double> w; // n/4 butterfly twiddles, then n/4 real-transform cosines and sines
    };

    // The shared tables for length n: the living ones, or new ones. Any thread.
    static std::shared_ptr<const Tables> tablesFor(std::size_t n);

    std::uint64_t size = 0;               // transform length n; 0 until init
    std::shared_ptr<const Tables> tables; // for size
    std::vector<double> buffer;           // work area of one transform, n doubles

private:
    static void makeButterflyTable(int nw, int* ip, double* w) noexcept;
    static void makeRealTable(int nc, int* ip, double* c) noexcept;
    static void bitReverse(int complexCount, const int* reversal, double* a) noexcept;
    static void complexTransform(int complexCount, int sign, double* a, const int* reversal,
                                 const double* w) noexcept;
    static void realForwardSplit(int n, double* a, int nc, const double* c) noexcept;
    static void realBackwardMerge(int n, double* a, int nc, const double* c) noexcept;
};
} // namespace vortel::details
