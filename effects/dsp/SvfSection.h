#pragma once

#include "effects/dsp/StereoLanes.h"

#include <cmath>

// One trapezoidal state-variable section with the state of two channels; the chorus's
// line stacks four low-pass sections into an eighth-order Butterworth filter. The two
// channels share the coefficients.
class SvfSection final
{
public:
    enum Type
    {
        lowPass = 0,
        bandPass = 1,
        normalisedBandPass = 2, // k × band-pass: unity gain at the centre
        highPass = 3,
        allPass = 4, // k × bp + hp + lp
        notch = 5    // lp + hp
    };

    explicit SvfSection(float quality = 0.70710678f, Type responseType = lowPass) noexcept
        : type(responseType), k(1.0f / quality)
    {
    }

    void setQ(float quality) noexcept { k = 1.0f / quality; }

    // Sets the coefficients from g = tan (π fc / sampleRate), shared by sections of one cutoff.
    void setG(float newG) noexcept
    {
        g = newG;
        h = 1.0f / (1.0f + g * (g + k));
    }

    void reset() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0f; }

    float getK() const noexcept { return k; }

    // The low-pass output of processSample for one channel with its own g and h (from
    // hFor), computed as one lane of processLowPassPair.
    float processLowPassWith(int channel, float x, float laneG, float laneH) noexcept
    {
        const float hp = (x - (k + laneG) * s1[channel] - s2[channel]) * laneH;
        const float bp = laneG * hp + s1[channel];
        s1[channel] = bp + laneG * hp;
        const float lp = laneG * bp + s2[channel];
        s2[channel] = laneG * bp + lp;
        return lp;
    }

    float processSample(int channel, float x) noexcept
    {
        const auto hp = (x - (k + g) * s1[channel] - s2[channel]) * h;
        const auto bp = g * hp + s1[channel];
        s1[channel] = bp + g * hp;
        const auto lp = g * bp + s2[channel];
        s2[channel] = g * bp + lp;

        switch (type)
        {
        case bandPass:
            return bp;
        case normalisedBandPass:
            return k * bp;
        case highPass:
            return hp;
        case allPass:
            return k * bp + hp + lp;
        case notch:
            return lp + hp;
        case lowPass:
        default:
            return lp;
        }
    }

#if RAVO_STEREO_LANES
    // The h that setG computes, for each lane's own g.
    __m128 hFor(__m128 laneG) const noexcept
    {
        const __m128 one = _mm_set1_ps(1.0f);
        return _mm_div_ps(one, _mm_add_ps(one, _mm_mul_ps(laneG, _mm_add_ps(laneG, _mm_set1_ps(k)))));
    }

    // The low-pass output of processSample for both channels at once (see StereoLanes.h),
    // each lane with its own coefficients laneG and laneH (from hFor).
    __m128 processLowPassPair(__m128 x, __m128 laneG, __m128 laneH) noexcept
    {
        const __m128 state1 = stereolanes::load(s1);
        const __m128 state2 = stereolanes::load(s2);
        const __m128 kPlusG = _mm_add_ps(_mm_set1_ps(k), laneG);
        const __m128 hp = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(kPlusG, state1)), state2), laneH);
        const __m128 bp = _mm_add_ps(_mm_mul_ps(laneG, hp), state1);
        stereolanes::store(s1, _mm_add_ps(bp, _mm_mul_ps(laneG, hp)));
        const __m128 lp = _mm_add_ps(_mm_mul_ps(laneG, bp), state2);
        stereolanes::store(s2, _mm_add_ps(_mm_mul_ps(laneG, bp), lp));
        return lp;
    }

    // processLowPassPair with the states held by the caller between samples (load them
    // with loadPair, give them back with storePair).
    struct PairState
    {
        __m128 s1, s2;
    };
    PairState loadPair() const noexcept
    {
        return {stereolanes::load(s1), stereolanes::load(s2)};
    }
    void storePair(const PairState& state) noexcept
    {
        stereolanes::store(s1, state.s1);
        stereolanes::store(s2, state.s2);
    }
    __m128 lowPassStep(PairState& state, __m128 x, __m128 laneG, __m128 laneH) const noexcept
    {
        const __m128 kPlusG = _mm_add_ps(_mm_set1_ps(k), laneG);
        const __m128 hp =
            _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(kPlusG, state.s1)), state.s2), laneH);
        const __m128 bp = _mm_add_ps(_mm_mul_ps(laneG, hp), state.s1);
        state.s1 = _mm_add_ps(bp, _mm_mul_ps(laneG, hp));
        const __m128 lp = _mm_add_ps(_mm_mul_ps(laneG, bp), state.s2);
        state.s2 = _mm_add_ps(_mm_mul_ps(laneG, bp), lp);
        return lp;
    }
#endif

private:
    Type type;
    float k;
    float g = 0.0f;
    float h = 1.0f;
    float s1[2] = {0.0f, 0.0f};
    float s2[2] = {0.0f, 0.0f};
};
