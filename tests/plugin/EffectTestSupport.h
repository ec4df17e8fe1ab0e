/*
 * Helpers shared by the effect tests. EffectControls builds the mix and enable parameters an
 * effect's process call takes, with smoothers reset for a chosen sample rate. StereoBuffer holds
 * the same signal on both sides, and renderBlocks feeds it through process in place, block by
 * block. The generators make test signals, and the measurements check the result. Each measurement
 * reads samples from start to start + length with no bounds check, so the caller must keep that
 * range inside the vector.
 */
#pragma once

// Shared helpers of the drive, echo and phaser tests: the mix and enable parameters an
// effect is run with, block-wise rendering and simple measurements.
#include "base/VortelParameterBool.h"
#include "base/VortelParameterFloat.h"

#include <cmath>
#include <complex>
#include <vector>

namespace ravo::test
{
// Default rate for EffectControls, sine and amplitudeAt; the tail lengths in the sweep test are
// converted to samples with it.
constexpr double effectRate = 48000.0;
constexpr int effectBlockSize = 512;

// A mix and an enable parameter, their smoothers timed as prepareToPlay leaves them.
struct EffectControls
{
    vortel::VortelParameterFloat mix{
        juce::ParameterID{"Effect Mix", 1}, 1.0f, nullptr, vortel::percent, 0.0f, 1.0f};
    vortel::VortelParameterBool enable{juce::ParameterID{"Effect Enable", 1}, true, nullptr};

    // Each value is set before updateSmoother and before the 0.01 s smoother reset at rate, the
    // same order EffectParameters in the mix test uses. With no arguments the effect is fully wet
    // and switched on.
    EffectControls(float mixValue = 1.0f, bool on = true, double rate = effectRate)
    {
        mix.setValue(mixValue);
        enable.setValue(on ? 1.0f : 0.0f);
        mix.updateSmoother();
        enable.updateSmoother();
        mix.valueSmoother.reset(rate, 0.01);
        enable.valueSmoother.reset(rate, 0.01);
    }
};

// Stereo signal with the same samples on both sides.
struct StereoBuffer
{
    std::vector<float> left, right;

    // Members are initialised in declaration order, so left copies mono before right moves out of
    // it. Both sides end up with equal samples.
    explicit StereoBuffer(std::vector<float> mono) : left(mono), right(std::move(mono)) {}
    size_t size() const noexcept { return left.size(); }
};

// Runs effect.process over the whole buffer in blocks, in place.
template <typename Effect>
void renderBlocks(Effect& effect, StereoBuffer& buffer, EffectControls& controls,
                  int blockSize = effectBlockSize)
{
    const auto total = static_cast<int>(buffer.size());
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block takes whatever is left. For example, 1000 samples in blocks of 512 give
        // 512 and then 488, so process sees varying block lengths.
        const auto n = std::min(blockSize, total - start);
        effect.process(buffer.left.data() + start, buffer.right.data() + start, n, controls.mix,
                       controls.enable);
    }
}

inline std::vector<float> sine(double hz, float amplitude, int numSamples, double rate = effectRate)
{
    // Phase starts at zero on sample 0 and is computed in double from the index, so long signals
    // do not drift.
    std::vector<float> out(static_cast<size_t>(numSamples));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * hz *
                                                         static_cast<double>(i) / rate));
    return out;
}

inline std::vector<float> whiteNoise(float amplitude, int numSamples, juce::int64 seed)
{
    juce::Random random(seed);
    std::vector<float> out(static_cast<size_t>(numSamples));
    for (auto& x : out)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return out;
}

// Amplitude of the component at hz in samples [start, start + length), by correlation.
inline double amplitudeAt(const std::vector<float>& x, double hz, size_t start, size_t length,
                          double rate = effectRate)
{
    std::complex<double> sum;
    // Angular step in radians per sample.
    const auto w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<double>(x[start + i]) * std::polar(1.0, -w * static_cast<double>(i));
    return 2.0 * std::abs(sum) / static_cast<double>(length);
}

inline double rms(const std::vector<float>& x, size_t start, size_t length)
{
    double sum = 0.0;
    for (size_t i = start; i < start + length; ++i)
        sum += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    // A length of zero divides zero by zero and returns NaN.
    return std::sqrt(sum / static_cast<double>(length));
}

inline float peak(const std::vector<float>& x, size_t start, size_t length)
{
    float m = 0.0f;
    for (size_t i = start; i < start + length; ++i)
        m = std::max(m, std::abs(x[i]));
    return m;
}

inline size_t indexOfPeak(const std::vector<float>& x, size_t start, size_t length)
{
    // The strict comparison keeps the earliest index on ties. A length of zero returns start.
    size_t best = start;
    for (size_t i = start; i < start + length; ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return best;
}

inline bool allFinite(const std::vector<float>& x)
{
    // An empty vector counts as finite.
    for (auto v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}
} // namespace ravo::test
