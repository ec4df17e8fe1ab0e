#include "effects/Echo.h"

#include "base/RavoParameterTexts.h"
#include "effects/dsp/EffectMix.h"
#include "effects/dsp/EffectRamp.h"

#include <algorithm>
#include <cmath>

namespace
{
double onePoleCoefficient(double cornerHz, double sampleRate)
{
    return std::exp(-2.0 * juce::MathConstants<double>::pi * cornerHz / sampleRate);
}
} // namespace

Echo::Echo()
{
    // Allocated zeroed, so nothing ever reads uninitialised memory, and its pages become
    // resident only as the echo writes them: an instance that never echoes does not pay.
    ring.setSize(2, ringFrames, false, true, false);
    for (int channel = 0; channel < 2; ++channel)
        ringChannels[static_cast<size_t>(channel)] = ring.getWritePointer(channel);

    loopHighPass.setMode(StateVariableFilter::highPass);
    loopHighPass.setCutoffFrequency(loopHighPassHz);
    loopLowPass.setMode(StateVariableFilter::lowPass);
    loopLowPass.setCutoffFrequency(loopLowPassHz);
    feedbackLowPass.setMode(StateVariableFilter::lowPass);
    feedbackLowPass.setCutoffFrequency(feedbackLowPassHz);

    jumpTo(feedback, 0.0f);
    noise.setSeedRandomly();
}

void Echo::prepare(double newSampleRate)
{
    delayGlideCoefficient = onePoleCoefficient(delayGlideHz, newSampleRate);
    delayGlideInput = 1.0 - delayGlideCoefficient;

    sampleRate = newSampleRate;
    loopHighPass.prepare(sampleRate);
    loopLowPass.prepare(sampleRate);
    feedbackLowPass.prepare(sampleRate);

    feedback.reset(sampleRate, 0.01);
    feedbackLeft = feedbackRight = 0.0f;

    // The depths are targeted before prepare snaps the ramps: snapping first would start
    // from the LFO's construction depth of 1 (a second of wild pitch bends).
    wobble.setDepth(wobbleDepthSeconds);
    wobble.prepare(sampleRate);
    wobble.setFrequency(wobbleHz);

    saturationDrift.setDepth(driftDepth);
    saturationDrift.prepare(sampleRate);
    saturationDrift.setFrequency(driftHz);

    driftCoefficient = onePoleCoefficient(driftSmoothingHz, sampleRate);
    driftInput = 1.0 - driftCoefficient;

    inputGate.reset(sampleRate, 0.01);
}

void Echo::reset()
{
    // A ring nothing was written into since it was last cleared is zero already.
    if (ringWritten)
        for (auto* channel : ringChannels)
            juce::FloatVectorOperations::clear(channel, ringFrames);
    ringWritten = false;

    feedbackLeft = feedbackRight = 0.0f;
    snapDelay = true;
}

void Echo::setTiming(bool sync, float rateValue)
{
    synced = sync;
    divisionIndex = ravo::echoDivisionIndex(rateValue);
    rate = rateValue <= 0.0f ? minimumRate : rateValue;
    setDelayTime(delaySecondsFor(rateValue));
}

void Echo::setHostTempo(double bpm)
{
    if (!std::isfinite(bpm) || bpm <= 0.0)
        bpm = defaultTempoBpm;

    if (bpm == tempo)
        return;

    tempo = bpm;
    if (rate <= 0.0f)
        rate = minimumRate;

    setDelayTime(delaySecondsFor(rate));
}

// The one delay-time rule: a note length at the stored tempo when synchronised, otherwise
// the free time of the rate value.
float Echo::delaySecondsFor(float rateValue) const noexcept
{
    if (synced)
    {
        // A crawling tempo may give more seconds than a float holds; they are held there.
        const auto seconds = 60.0 / tempo * syncDivisions[static_cast<size_t>(divisionIndex)];
        return static_cast<float>(std::min(seconds, static_cast<double>(std::numeric_limits<float>::max())));
    }

    return 1.0f - rateValue * freeTimeSpanSeconds;
}

void Echo::setDelayTime(float seconds)
{
    if (std::isnan(seconds))
        return;

    // No bound at the ring: a longer delay wraps around it when read.
    delayTime = juce::jlimit(0.0f, std::numeric_limits<float>::max(), seconds);
}

float Echo::readInterpolated(const float* channel, double position) const noexcept
{
    const auto i = static_cast<int>(position);
    const auto j = i + 1 == ringFrames ? 0 : i + 1;
    const auto fraction = position - static_cast<double>(i);
    const auto a = static_cast<double>(channel[i]);
    const auto b = static_cast<double>(channel[j]);
    return static_cast<float>(a + (b - a) * fraction);
}

void Echo::processSample(float& left, float& right) noexcept
{
    if (++writeIndex == ringFrames)
        writeIndex = 0;
    const auto w = static_cast<size_t>(writeIndex);

    float* const ringLeft = ringChannels[0];
    float* const ringRight = ringChannels[1];
    ringWritten = true;

    const auto fb = feedback.next();
    ringLeft[w] = fb * feedbackLeft + left;
    ringRight[w] = fb * feedbackRight + right;

    const auto gate = inputGate.next();
    ringLeft[w] *= gate;
    ringRight[w] *= gate;

    const auto drift = saturationDrift.nextRandomUnipolar();
    driftState = driftCoefficient * driftState + driftInput * static_cast<double>(drift);
    const auto level = static_cast<float>(1.0 - driftState);

    for (float* channel : {ringLeft, ringRight})
    {
        const auto n = (static_cast<double>(noise.nextFloat()) - 0.5) * loopNoiseSpan;
        channel[w] = static_cast<float>(std::erf(n + static_cast<double>(level * channel[w])));
    }

    ringLeft[w] = loopHighPass.processSample(ringLeft[w], 0);
    ringRight[w] = loopHighPass.processSample(ringRight[w], 1);
    ringLeft[w] = loopLowPass.processSample(ringLeft[w], 0);
    ringRight[w] = loopLowPass.processSample(ringRight[w], 1);

    const auto wobbleSeconds = wobble.nextRandomBipolar();
    auto targetFrames = static_cast<double>(wobbleSeconds + delayTime) * sampleRate;
    // A negative or undefined delay reads the frame just written; an absurdly long one is
    // held where the glide stays finite.
    targetFrames = targetFrames >= 0.0 ? std::min(targetFrames, maxDelayFrames) : 0.0;
    const auto target = static_cast<float>(targetFrames);

    if (snapDelay)
    {
        delayGlideState = static_cast<double>(target);
        snapDelay = false;
    }
    else
    {
        delayGlideState =
            delayGlideCoefficient * delayGlideState + delayGlideInput * static_cast<double>(target);
    }

    // The read position is taken modulo the ring, so a delay longer than the ring comes
    // back early instead of failing. A modulo rather than repeated adds: a crawling tempo
    // gives a delay of many thousand rings.
    auto readPosition =
        static_cast<double>(writeIndex) - static_cast<double>(static_cast<float>(delayGlideState));
    if (readPosition < 0.0)
        readPosition = std::fmod(readPosition, static_cast<double>(ringFrames)) + ringFrames;
    if (readPosition >= ringFrames) // -0 from the modulo, or a tiny negative rounded up
        readPosition -= ringFrames;

    left = readInterpolated(ringLeft, readPosition);
    right = readInterpolated(ringRight, readPosition);

    feedbackLeft = feedbackLowPass.processSample(left, 0);
    feedbackRight = feedbackLowPass.processSample(right, 1);
}

void Echo::process(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
                   vortel::VortelParameterBool& enable) noexcept
{
    effectmix::process(left, right, numSamples, mix, enable, effectmix::MixLaw::boosted,
                       [this](int, effectmix::StereoSample dry)
                       {
                           processSample(dry.left, dry.right);
                           return dry;
                       });
}

void Echo::setRandomSeed(juce::int64 seed) noexcept
{
    wobble.setRandomSeed(seed);
    saturationDrift.setRandomSeed(seed + 1);
    noise.setSeed(seed + 2);
}
