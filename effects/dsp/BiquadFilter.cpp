/*
 * Designs a low-shelf biquad, runs it per channel and measures its response. designLowShelf writes
 * the five coefficients, already divided by a0, that processSample and magnitudeAt then read.
 * reset clears only the two channels' states and leaves the coefficients alone.
 */
#include "effects/dsp/BiquadFilter.h"

#include "effects/dsp/Circle.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
using circle::twoPi;
}

void BiquadFilter::designLowShelf(double sampleRate, double frequencyHz, double q, double linearGain) noexcept
{
    const auto f = std::max(frequencyHz, minimumFrequencyHz);
    // a is the square root of linearGain, so the shelf's gain at DC is a² = linearGain. For
    // example, linearGain 4 gives a = 2, and the numerator and denominator sums reduce to 4a²(1 −
    // cosW) and 4(1 − cosW), a ratio of 4.
    const auto a = std::sqrt(linearGain);
    const auto w0 = twoPi * f / sampleRate;
    const auto cosW = std::cos(w0);
    const auto alpha = std::sin(w0) / (2.0 * q);
    const auto twoSqrtAAlpha = 2.0 * std::sqrt(a) * alpha;

    const auto nb0 = a * ((a + 1.0) - (a - 1.0) * cosW + twoSqrtAAlpha);
    const auto nb1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW);
    const auto nb2 = a * ((a + 1.0) - (a - 1.0) * cosW - twoSqrtAAlpha);
    const auto na0 = (a + 1.0) + (a - 1.0) * cosW + twoSqrtAAlpha;
    const auto na1 = -2.0 * ((a - 1.0) + (a + 1.0) * cosW);
    const auto na2 = (a + 1.0) + (a - 1.0) * cosW - twoSqrtAAlpha;

    // Dividing by na0 lets the difference equation run without an a0 term.
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}

void BiquadFilter::reset() noexcept
{
    z1[0] = z1[1] = 0.0;
    z2[0] = z2[1] = 0.0;
}

float BiquadFilter::processSample(int channel, float x) noexcept
{
    const auto in = static_cast<double>(x);
    // The output uses the state left by the previous sample. z1 must read z2 before z2 is
    // overwritten.
    const auto y = b0 * in + z1[channel];
    z1[channel] = b1 * in - a1 * y + z2[channel];
    z2[channel] = b2 * in - a2 * y;
    return static_cast<float>(y);
}

double BiquadFilter::magnitudeAt(double frequencyHz, double sampleRate) const noexcept
{
    // At 0 Hz, z is 1, so the result is |b0 + b1 + b2| / |1 + a1 + a2|.
    const auto z = std::polar(1.0, -twoPi * frequencyHz / sampleRate); // z^-1
    const auto numerator = b0 + b1 * z + b2 * z * z;
    const auto denominator = 1.0 + a1 * z + a2 * z * z;
    return std::abs(numerator / denominator);
}
