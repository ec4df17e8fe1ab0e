#pragma once

#include <cstddef>

namespace vortel::details
{
// A real transform of power-of-two length n between n samples and a half spectrum of
// n/2 + 1 bins in split form: re[k] + i·im[k] = Σ x[j]·e^(−2πi·jk/n). ifft(fft(x)) gives x.
class AudioFFTImpl
{
public:
    virtual ~AudioFFTImpl() = default;

    // Prepares the tables for length n; the only operation that allocates.
    virtual void init(std::size_t n) = 0;

    // data: n samples in; re, im: n/2 + 1 values out each.
    virtual void fft(const float* data, float* re, float* im) = 0;

    // re, im: n/2 + 1 values in; data: n samples out.
    virtual void ifft(float* data, const float* re, const float* im) = 0;
};
} // namespace vortel::details
