/*
 * Runs a two-channel trapezoidal state-variable filter whose coefficients g and damping follow a
 * cutoff ramp and a resonance ramp. prepare and reset re-time both ramps, snap the cutoff to its
 * clamped target and recompute the coefficients. processSample advances the ramps only on channel
 * 0, so both channels share coefficients while each keeps its own s1 and s2.
 */
#include "effects/dsp/StateVariableFilter.h"

#include "effects/dsp/EffectRamp.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979f;

// Quality factor for a resonance r: 1 / (2 (1 - r)), evaluated in double.
float qualityFromResonance(float resonance) noexcept
{
    // For example, resonance 0 gives Q 0.5, and resonance 0.5 gives Q 1.
    return static_cast<float>(1.0 / ((1.0 - static_cast<double>(resonance)) * 2.0));
}
} // namespace

StateVariableFilter::StateVariableFilter() noexcept
{
    // The coefficients are valid from the start, for the construction cutoff of 0.01 Hz.
    q = qualityFromResonance(resonanceRamp.target);
    updateCoefficients();
}

void StateVariableFilter::prepare(double newSampleRate) noexcept
{
    // Returning early keeps any glide in progress running.
    if (newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;
    // This holds the cutoff 1 Hz below half the rate, and never above 22 kHz. At 44.1 kHz the
    // limit is min(22000, 22049) = 22000, and at 32 kHz it is 15999.
    maxCutoff = std::min(cutoffCeilingHz, (static_cast<float>(sampleRate) - 2.0f) * 0.5f);
    cutoffRamp.reset(sampleRate, static_cast<double>(rampSeconds));
    resonanceRamp.reset(sampleRate, static_cast<double>(rampSeconds));

    cutoff = clampedCutoffTarget();
    q = qualityFromResonance(resonanceRamp.target);
    updateCoefficients();
}

void StateVariableFilter::reset() noexcept
{
    s1[0] = s1[1] = 0.0f;
    s2[0] = s2[1] = 0.0f;
    cutoffRamp.reset(sampleRate, static_cast<double>(rampSeconds));
    resonanceRamp.reset(sampleRate, static_cast<double>(rampSeconds));

    cutoff = clampedCutoffTarget();
    q = qualityFromResonance(resonanceRamp.target);
    updateCoefficients();
}

// When the target lies outside 0..maxCutoff, the ramp is jumped to the limit, so later glides
// start from a cutoff the rate can hold.
float StateVariableFilter::clampedCutoffTarget() noexcept
{
    const auto limited = std::clamp(cutoffRamp.target, 0.0f, maxCutoff);
    if (limited != cutoffRamp.target)
        jumpTo(cutoffRamp, limited);
    return limited;
}

void StateVariableFilter::setCutoffFrequency(float hz) noexcept
{
    hz = std::max(hz, 1.0f);
    hz = std::min(hz, maxCutoff);
    cutoffRamp.setTarget(hz);
}

void StateVariableFilter::updateCoefficients() noexcept
{
    const auto period = 1.0f / static_cast<float>(sampleRate);
    // g is tan(π·cutoff/rate). At 44.1 kHz with an 11025 Hz cutoff, this is tan(π/4) = 1.
    g = std::tan(pi * cutoff * period);
    damping = 1.0f / (2.0f * q);
}

float StateVariableFilter::processSample(float x, int channel) noexcept
{
    // Coefficients are recomputed only while a ramp is still counting down.
    if (channel == 0 && (cutoffRamp.countdown > 0 || resonanceRamp.countdown > 0))
    {
        cutoff = cutoffRamp.next();
        q = qualityFromResonance(resonanceRamp.next());
        updateCoefficients();
    }

    const auto twoR = 2.0f * damping;
    // The implicit feedback loop is solved for hp in a single division, where twoR equals 1/q. The
    // two integrator states then take their trapezoidal updates from hp and bp.
    const auto hp = (x - (twoR + g) * s1[channel] - s2[channel]) / (1.0f + twoR * g + g * g);
    const auto bp = g * hp + s1[channel];
    s1[channel] = bp + g * hp;
    const auto lp = g * bp + s2[channel];
    s2[channel] = lp + g * bp;

    if (mode == highPass)
        return hp;
    if (mode == bandPass)
        return bp;
    return lp;
}

void StateVariableFilter::processBlock(float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Left comes before right in each frame because only the channel-0 call moves the ramps.
        left[i] = processSample(left[i], 0);
        right[i] = processSample(right[i], 1);
    }
}
