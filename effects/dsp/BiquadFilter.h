#pragma once

#include "effects/dsp/StereoLanes.h"

// A second-order filter (transposed direct form II, double precision so that shelves a
// few hertz above DC stay exact) with the state of two channels, and the cookbook
// designer for the responses the chorus line uses.
class BiquadFilter final
{
public:
    // Designer response ids; only the low shelf is offered.
    static constexpr int lowShelfType = 9;

    // Cookbook low shelf at frequencyHz with quality q and a linear gain for the band
    // below it (frequency at least 2 Hz).
    void designLowShelf(double sampleRate, double frequencyHz, double q, double linearGain) noexcept;

    void reset() noexcept;

    float processSample(int channel, float x) noexcept;

#if RAVO_STEREO_LANES
    // processSample for both channels at once (see StereoLanes.h).
    __m128 processPair(__m128 x) noexcept
    {
        const __m128d in = _mm_cvtps_pd(x);
        const __m128d state1 = _mm_loadu_pd(z1);
        const __m128d state2 = _mm_loadu_pd(z2);
        const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(b0), in), state1);
        _mm_storeu_pd(
            z1,
            _mm_add_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(b1), in), _mm_mul_pd(_mm_set1_pd(a1), y)), state2));
        _mm_storeu_pd(z2, _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(b2), in), _mm_mul_pd(_mm_set1_pd(a2), y)));
        return _mm_cvtpd_ps(y);
    }

    // processPairs' step with its states held by the caller (loadPairs, storePairs).
    struct PairState
    {
        __m128d z1, z2;
    };
    PairState loadPairs() const noexcept
    {
        return {_mm_loadu_pd(z1), _mm_loadu_pd(z2)};
    }
    void storePairs(const PairState& state) noexcept
    {
        _mm_storeu_pd(z1, state.z1);
        _mm_storeu_pd(z2, state.z2);
    }
    __m128 pairStep(PairState& state, __m128 x) const noexcept
    {
        const __m128d in = _mm_cvtps_pd(x);
        const __m128d out = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(b0), in), state.z1);
        state.z1 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(b1), in), _mm_mul_pd(_mm_set1_pd(a1), out)),
                              state.z2);
        state.z2 = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(b2), in), _mm_mul_pd(_mm_set1_pd(a2), out));
        return _mm_cvtpd_ps(out);
    }

    // processPair over count pairs, the states kept in registers between them.
    void processPairs(const __m128* x, __m128* y, int count) noexcept
    {
        __m128d state1 = _mm_loadu_pd(z1);
        __m128d state2 = _mm_loadu_pd(z2);
        const __m128d cb0 = _mm_set1_pd(b0), cb1 = _mm_set1_pd(b1), cb2 = _mm_set1_pd(b2);
        const __m128d ca1 = _mm_set1_pd(a1), ca2 = _mm_set1_pd(a2);
        for (int i = 0; i < count; ++i)
        {
            const __m128d in = _mm_cvtps_pd(x[i]);
            const __m128d out = _mm_add_pd(_mm_mul_pd(cb0, in), state1);
            state1 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(cb1, in), _mm_mul_pd(ca1, out)), state2);
            state2 = _mm_sub_pd(_mm_mul_pd(cb2, in), _mm_mul_pd(ca2, out));
            y[i] = _mm_cvtpd_ps(out);
        }
        _mm_storeu_pd(z1, state1);
        _mm_storeu_pd(z2, state2);
    }
#endif

    // Magnitude of the response at frequencyHz, for checks.
    double magnitudeAt(double frequencyHz, double sampleRate) const noexcept;

private:
    // Shelves below this frequency would need coefficients closer to 1 than is useful.
    static constexpr double minimumFrequencyHz = 2.0;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1[2] = {0.0, 0.0};
    double z2[2] = {0.0, 0.0};
};
