/*
 * Runs each stereo sample through a per-channel high-pass, a gain set by the smoothed amount, the
 * clipper and the tone low-pass, in that order; process hands this chain to the shared mix helper
 * as its wet path. The constructor fixes the filter modes and corners, and prepare must give the
 * filters and the amount ramp the sample rate before processing.
 */
#include "effects/Drive.h"

#include "effects/dsp/EffectMix.h"

#include <cmath>

Drive::Drive()
{
    highPass.setMode(StateVariableFilter::highPass);
    highPass.setCutoffFrequency(highPassHz);

    // Starts in the middle of the tone travel, the geometric mean of its ends.
    tone.setCutoffFrequency(highestToneHz);
    tone.setCutoffFrequency(toneHzForValue(0.5f));

    amount.setTarget(initialAmount);

    highPass.reset();
    tone.reset();
}

float Drive::toneHzForValue(float v) noexcept
{
    const auto logLowest = std::log(lowestToneHz);
    // Interpolates linearly in log frequency: v = 0 gives 500 Hz, v = 1 gives 5000 Hz and v = 0.5
    // gives about 1581 Hz.
    return std::exp((std::log(highestToneHz) - logLowest) * v + logLowest);
}

void Drive::prepare(double sampleRate)
{
    highPass.prepare(sampleRate);
    tone.prepare(sampleRate);
    amount.reset(sampleRate, 0.01);
    // Clears the filter states once the new rate is set, so the first block starts from rest.
    highPass.reset();
    tone.reset();
}

void Drive::reset()
{
    highPass.reset();
    tone.reset();
}

// The two-step clipper after the gain: x / (1 + |x|), then erf of 1.25 times that, so the
// output never exceeds erf(1.25) ≈ 0.923.
float Drive::shape(float x) const noexcept
{
    x = x >= 0.0f ? x / (1.0f + x) : x / (1.0f - x);
    return std::erf(x * clipperOutputGain);
}

void Drive::processSample(float& left, float& right) noexcept
{
    left = highPass.processSample(left, 0);
    right = highPass.processSample(right, 1);

    // With the initial amount of 10 the gain is 36 until the first push; amount 1 gives 4.5.
    const auto gain = 1.0f + gainPerAmount * amount.next();
    left = shape(left * gain);
    right = shape(right * gain);

    left = tone.processSample(left, 0);
    right = tone.processSample(right, 1);
}

void Drive::process(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
                    vortel::VortelParameterBool& enable) noexcept
{
    effectmix::process(left, right, numSamples, mix, enable, effectmix::MixLaw::linear,
                       [this](int, effectmix::StereoSample dry)
                       {
                           // The lambda drives its copy of the dry pair and returns it as the wet
                           // pair for the mix.
                           processSample(dry.left, dry.right);
                           return dry;
                       });
}
