/*
 * Each sample, the LFO's sine moves one shared all-pass coefficient, the previous output (bounded
 * by tanh and scaled by the smoothed feedback) is added to the input, and each channel runs its
 * own 16-stage chain. Call prepare before processing: it times both 10 ms ramps and clears the
 * chain.
 */
#include "effects/Phaser.h"

#include "effects/dsp/EffectMix.h"
#include "effects/dsp/EffectRamp.h"

#include <algorithm>
#include <cmath>

Phaser::Phaser()
{
    jumpTo(feedback, 0.0f);
    jumpTo(coefficientScale, coefficientScaleValue);
    lfo.setFrequency(initialRateHz);
}

void Phaser::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    lfo.prepare(sampleRate);
    feedback.reset(sampleRate, 0.01);
    coefficientScale.reset(sampleRate, 0.01);
    reset();
}

void Phaser::reset()
{
    feedbackLeft = feedbackRight = 0.0f;
    for (auto& channel : state)
        channel.fill(0.0f);
}

// Each stage is y[n] = -k·x[n] + x[n-1] + k·y[n-1]: unit gain, phase from 0 at DC to
// -180° at half the sample rate, held in one state per stage.
float Phaser::runChain(std::array<float, stageCount>& stages, float x, float k) noexcept
{
    for (auto& s : stages)
    {
        // s holds x[n-1] + k·y[n-1], so one stored value per stage gives the whole difference
        // equation.
        const auto y = s - k * x;
        s = y * k + x;
        x = y;
    }
    return x;
}

void Phaser::processSample(float& left, float& right) noexcept
{
    const auto sweep = lfo.nextSine();
    // At 44.1 kHz, a sweep of 0 gives w = 80 / 22050 ≈ 0.0036 and k ≈ 0.993 × 0.666 ≈ 0.661. The
    // cap keeps w below 1 at low sample rates, so k stays positive.
    const auto w = std::min(maxSweepFraction,
                            (sweep * sweepSpanHz + lowestSweepHz) / (static_cast<float>(sampleRate) * 0.5f));
    const auto k = (1.0f - w) / (1.0f + w) * coefficientScale.next();

    const auto fb = feedback.next();
    left += fb * feedbackLeft;
    right += fb * feedbackRight;

    left = runChain(state[0], left, k);
    right = runChain(state[1], right, k);

    // tanh keeps each fed-back value within ±1, which bounds what the next sample adds to its
    // input.
    feedbackLeft = std::tanh(left);
    feedbackRight = std::tanh(right);
}

void Phaser::process(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
                     vortel::VortelParameterBool& enable) noexcept
{
    effectmix::process(left, right, numSamples, mix, enable, effectmix::MixLaw::boosted,
                       [this](int, effectmix::StereoSample dry)
                       {
                           // dry arrives as a copy and is returned as the wet pair.
                           processSample(dry.left, dry.right);
                           return dry;
                       });
}

void Phaser::setRandomSeed(juce::int64 seed) noexcept
{
    lfo.setRandomSeed(seed);
}
