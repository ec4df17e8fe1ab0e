#include "effects/dsp/BbdLine.h"

#include "effects/dsp/FloatTan.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// Q of section i of an eighth-order Butterworth low-pass: 1 / (2 cos ((2i + 1) π / 16)).
float butterworthQ(int section)
{
    return static_cast<float>(1.0 / (2.0 * std::cos((2.0 * section + 1.0) * pi / 16.0)));
}
} // namespace

BbdLine::BbdLine()
{
    for (int i = 0; i < static_cast<int>(butterworth.size()); ++i)
        butterworth[static_cast<size_t>(i)] = SvfSection(butterworthQ(i), SvfSection::lowPass);

    delay.prepare({sampleRate, 512, static_cast<juce::uint32>(numChannels)});
    designShelf();
    reset();
}

void BbdLine::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    delay.prepare({sampleRate, 512, static_cast<juce::uint32>(numChannels)});
    designShelf();
    reset();
}

void BbdLine::designShelf() noexcept
{
    shelf.designLowShelf(sampleRate, shelfFrequencyAt44k * sampleRate / 44100.0, shelfQ,
                         std::pow(10.0, -0.3));
}

void BbdLine::reset() noexcept
{
    delay.reset();
    for (auto& section : butterworth)
        section.reset();
    tangentCutoff = -1.0;
    sectionG = -1.0f;
    pairG[0] = pairG[1] = -1.0f;
    shelf.reset();
    holdCounter.fill(0);
    heldValue.fill(0.0f);
    holdLength.fill(1);
    delaySamples.fill(1.0f);
}

BbdLine::Control BbdLine::controlWithoutTangent(double clockHz, double& cutoff) const noexcept
{
    Control control;

    const auto delaySeconds = static_cast<double>(stages) / (2.0 * clockHz);
    const auto longestDelay = static_cast<double>(delayCapacitySamples - 1);
    control.delaySamples = static_cast<float>(std::clamp(delaySeconds * sampleRate, 1.0, longestDelay));

    const auto upperCutoff = maximumFilterCutoffRatio * sampleRate;
    cutoff = filterSpan > 0.0 ? std::clamp(clockHz * 0.5 * filterSpan, minimumFilterCutoffHz, upperCutoff)
                              : upperCutoff;
    control.filterCutoff = static_cast<float>(cutoff);

    // The line holds each bucket for sampleRate / clock samples when the clock is slower
    // than the sample rate.
    const auto ratio = clockHz < sampleRate ? sampleRate / clockHz : 1.0;
    control.holdLength =
        static_cast<int>(std::floor(std::clamp(ratio, 1.0, static_cast<double>(maximumHoldLength))));
    return control;
}

float BbdLine::tangentFor(double cutoff) noexcept
{
    // Often the cutoff sits at its upper limit, or stays on the value of the last sample.
    if (cutoff != tangentCutoff)
    {
        tangentCutoff = cutoff;
        tangent = floatTan(pi * cutoff / sampleRate);
    }
    return tangent;
}

BbdLine::Control BbdLine::nextControl() noexcept
{
    double cutoff = 0.0;
    auto control = controlWithoutTangent(clock, cutoff);
    control.g = tangentFor(cutoff);
    return control;
}

void BbdLine::controlsFor(const double* clocks, Control* controls, int count) noexcept
{
    if (count <= 0)
        return;

    // Two passes, each a loop of independent steps that the processor can overlap.
    double cutoffs[maxControls];
    for (int i = 0; i < count; ++i)
        controls[i] = controlWithoutTangent(clocks[i], cutoffs[i]);
    for (int i = 0; i < count; ++i)
        controls[i].g = tangentFor(cutoffs[i]);

    clock = clocks[count - 1];
}

void BbdLine::apply(int channel, const Control& control) noexcept
{
    const auto c = static_cast<size_t>(channel);
    delaySamples[c] = control.delaySamples;
    filterCutoff = control.filterCutoff;
    holdLength[c] = control.holdLength;
    // The two channels often share the coefficients: then they are already in place.
    if (control.g != sectionG)
    {
        sectionG = control.g;
        for (auto& section : butterworth)
            section.setG(control.g);
    }
}

void BbdLine::process(int channel) noexcept
{
    apply(channel, nextControl());
}

float BbdLine::read(int channel) noexcept
{
    const auto c = static_cast<size_t>(channel);
    auto y = delay.popSample(channel, delaySamples[c]);

    y = butterworth[0].processSample(channel, y);

    if (++holdCounter[c] >= holdLength[c])
    {
        holdCounter[c] = 0;
        heldValue[c] = y;
    }
    y = heldValue[c];

    for (size_t i = 1; i < butterworth.size(); ++i)
        y = butterworth[i].processSample(channel, y);
    y = shelf.processSample(channel, y);

    return std::atan(y * inputScale) * outputScale;
}

void BbdLine::push(int channel, float x) noexcept
{
    delay.pushSample(channel, x);
}

#if RAVO_STEREO_LANES
__m128 BbdLine::readPair(const Control& left, const Control& right) noexcept
{
    delaySamples[0] = left.delaySamples;
    holdLength[0] = left.holdLength;
    delaySamples[1] = right.delaySamples;
    holdLength[1] = right.holdLength;
    filterCutoff = right.filterCutoff;

    const __m128 g = stereolanes::pair(left.g, right.g);
    if (left.g != pairG[0] || right.g != pairG[1])
    {
        pairG[0] = left.g;
        pairG[1] = right.g;
        for (size_t i = 0; i < butterworth.size(); ++i)
            _mm_storeu_ps(pairH[i].data(), butterworth[i].hFor(g));
    }

    __m128 y = stereolanes::pair(delay.popSample(0, delaySamples[0]), delay.popSample(1, delaySamples[1]));
    y = butterworth[0].processLowPassPair(y, g, _mm_loadu_ps(pairH[0].data()));

    float held[numChannels] = {stereolanes::left(y), stereolanes::right(y)};
    for (size_t c = 0; c < numChannels; ++c)
    {
        if (++holdCounter[c] >= holdLength[c])
        {
            holdCounter[c] = 0;
            heldValue[c] = held[c];
        }
    }
    y = stereolanes::load(heldValue.data());

    for (size_t i = 1; i < butterworth.size(); ++i)
        y = butterworth[i].processLowPassPair(y, g, _mm_loadu_ps(pairH[i].data()));
    y = shelf.processPair(y);

    const float scaled[numChannels] = {stereolanes::left(y) * inputScale, stereolanes::right(y) * inputScale};
    return stereolanes::pair(std::atan(scaled[0]) * outputScale, std::atan(scaled[1]) * outputScale);
}

void BbdLine::settleCoefficients(float lastG) noexcept
{
    if (lastG != sectionG)
    {
        sectionG = lastG;
        for (auto& section : butterworth)
            section.setG(lastG);
    }
}
#endif
