#pragma once

#include "effects/dsp/StereoLanes.h"

#include <cmath>

// A trapezoidal one-pole filter with the state of two channels, used around the chorus's
// delay line. Below 44.1 kHz the cutoff is kept under the Nyquist frequency.
class OnePoleFilter final
{
public:
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        allPass = 2
    };

    OnePoleFilter(Type filterType, float cutoffHz) noexcept : type(filterType), cutoff(cutoffHz)
    {
        updateCoefficient();
    }

    // Stores the rate and recomputes the coefficient from the cutoff.
    void setSampleRate(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        updateCoefficient();
    }

    // Stores a new cutoff in Hz and recomputes the coefficient.
    void setCutoff(float cutoffHz) noexcept
    {
        cutoff = cutoffHz;
        updateCoefficient();
    }

    float getCutoff() const noexcept { return cutoff; }

    // The cutoff the coefficient was computed for, after the Nyquist limit.
    float getEffectiveCutoff() const noexcept { return effectiveCutoff; }

    void reset() noexcept { state[0] = state[1] = 0.0f; }

    float processSample(int channel, float x) noexcept
    {
        auto& s = state[channel];
        const auto v = (x - s) * coefficient;
        const auto lp = v + s;
        s = lp + v;

        if (type == highPass)
            return x - lp;
        if (type == allPass)
            return 2.0f * lp - x;
        return lp;
    }

#if RAVO_STEREO_LANES
    // processSample for both channels at once (see StereoLanes.h).
    __m128 processPair(__m128 x) noexcept
    {
        const __m128 s = stereolanes::load(state);
        const __m128 v = _mm_mul_ps(_mm_sub_ps(x, s), _mm_set1_ps(coefficient));
        const __m128 lp = _mm_add_ps(v, s);
        stereolanes::store(state, _mm_add_ps(lp, v));

        if (type == highPass)
            return _mm_sub_ps(x, lp);
        if (type == allPass)
            return _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), lp), x);
        return lp;
    }

    // processPair with the state held by the caller between samples (load it with
    // loadPairState, give it back with storePairState), so that a chain of filters can
    // run over a stretch of samples with every state in a register.
    __m128 loadPairState() const noexcept
    {
        return stereolanes::load(state);
    }
    void storePairState(__m128 s) noexcept
    {
        stereolanes::store(state, s);
    }
    __m128 pairStep(__m128& s, __m128 x) const noexcept
    {
        const __m128 v = _mm_mul_ps(_mm_sub_ps(x, s), _mm_set1_ps(coefficient));
        const __m128 lp = _mm_add_ps(v, s);
        s = _mm_add_ps(lp, v);
        if (type == highPass)
            return _mm_sub_ps(x, lp);
        if (type == allPass)
            return _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), lp), x);
        return lp;
    }

    // first, then second, over count pairs.
    static void processPairsThrough(OnePoleFilter& first, OnePoleFilter& second, const __m128* x, __m128* y,
                                    int count) noexcept
    {
        __m128 a = first.loadPairState(), b = second.loadPairState();
        for (int i = 0; i < count; ++i)
            y[i] = second.pairStep(b, first.pairStep(a, x[i]));
        first.storePairState(a);
        second.storePairState(b);
    }
#endif

private:
    // Rates below this keep every cutoff at least 1 Hz below half the rate.
    static constexpr double nyquistLimitBelowRate = 44100.0;

    void updateCoefficient() noexcept
    {
        effectiveCutoff = cutoff;
        if (sampleRate < nyquistLimitBelowRate)
            effectiveCutoff = std::fmin(cutoff, static_cast<float>(sampleRate * 0.5 - 1.0));

        const auto t = std::tan(3.14159265358979 * static_cast<double>(effectiveCutoff) / sampleRate);
        coefficient = static_cast<float>(t / (1.0 + t));
    }

    Type type;
    float cutoff;
    float effectiveCutoff = 0.0f;
    double sampleRate = 44100.0;
    float coefficient = 0.0f;
    float state[2] = {0.0f, 0.0f};
};
