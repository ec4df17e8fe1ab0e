#include "effects/SpringReverb.h"

#include "effects/dsp/EffectMix.h"

#include <algorithm>

namespace
{
// The block size and rate the response is first loaded for, before any prepare.
constexpr double initialSampleRate = 44100.0;
constexpr int initialBlockSize = 512;
// Asks the engine for automatic normalisation.
constexpr float automaticGain = -1.0f;
} // namespace

SpringReverb::SpringReverb()
{
    toneHighPass.setMode(StateVariableFilter::highPass);
    // Made at the first prepare, and only if that prepare keeps this rate and block size.
    engine.loadEmbeddedImpulseResponseLater(initialSampleRate, initialBlockSize, automaticGain);
    engine.wetGain.setTarget(engineWetGain);
}

void SpringReverb::prepare(double newSampleRate, int newBlockSize)
{
    // Only a new rate makes a new response. Its partitions follow the block size it was
    // made for, but any block size plays through them; making them again costs a tenth of
    // a second or more, and hosts prepare again on every change of block size or bypass.
    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        blockSize = static_cast<double>(newBlockSize);
        engine.loadEmbeddedImpulseResponse(newSampleRate, newBlockSize, automaticGain);
        engine.wetGain.setTarget(engineWetGain);
    }
    else if (engine.finishPendingLoad(newBlockSize))
    {
        blockSize = static_cast<double>(newBlockSize);
    }

    preDelay.sampleRate = newSampleRate;
    preDelay.delay.reset(newSampleRate, static_cast<double>(preDelay.rampSeconds));
    toneLowPass.prepare(newSampleRate);
    toneHighPass.prepare(newSampleRate);
    scratch.setSize(2, newBlockSize, false, false, true);
}

void SpringReverb::reset() noexcept
{
    toneLowPass.reset();
    toneHighPass.reset();
}

void SpringReverb::setPreDelay(float samples) noexcept
{
    preDelay.delay.setTarget(samples);
}

void SpringReverb::setTone(float t) noexcept
{
    constexpr float centre = 0.5f;

    if (t < centre)
    {
        toneLowPass.setCutoffFrequency((t - centre) * lowPassSlopeHz + openLowPassHz);
        toneHighPass.setCutoffFrequency(openHighPassHz);
    }
    else if (t > centre)
    {
        toneLowPass.setCutoffFrequency(openLowPassHz);
        toneHighPass.setCutoffFrequency((t - centre) * highPassSlopeHz + openHighPassHz);
    }
    else
    {
        toneLowPass.setCutoffFrequency(openLowPassHz);
        toneHighPass.setCutoffFrequency(openHighPassHz);
    }
}

void SpringReverb::process(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
                           vortel::VortelParameterBool& enable) noexcept
{
    // The scratch buffer and the engine's work buffer hold one prepared block: a longer
    // host block is taken in slices of that size.
    const int sliceSize = scratch.getNumSamples();
    if (sliceSize <= 0)
        return;

    for (int start = 0; start < numSamples; start += sliceSize)
        processSlice(left + start, right + start, std::min(sliceSize, numSamples - start), mix, enable);
}

void SpringReverb::processSlice(float* left, float* right, int n, vortel::VortelParameterFloat& mix,
                                vortel::VortelParameterBool& enable) noexcept
{
    if (!effectmix::isRunning(mix, enable))
        return;

    float* wetLeft = scratch.getWritePointer(0);
    float* wetRight = scratch.getWritePointer(1);
    std::copy(left, left + n, wetLeft);
    std::copy(right, right + n, wetRight);

    preDelay.process(wetLeft, wetRight, n);
    engine.process(scratch, n);
    toneLowPass.processBlock(wetLeft, wetRight, n);
    toneHighPass.processBlock(wetLeft, wetRight, n);

    effectmix::mixBlock(left, right, n, mix.valueSmoother, enable.valueSmoother, effectmix::MixLaw::squared,
                        [wetLeft, wetRight](int i, effectmix::StereoSample) {
                            return effectmix::StereoSample{wetLeft[i], wetRight[i]};
                        });
}
