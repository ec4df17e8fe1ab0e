#pragma once

#include "effects/dsp/BiquadFilter.h"
#include "effects/dsp/SvfSection.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// A model of a bucket-brigade delay line of two channels: the delay is stages / (2 clock)
// seconds, and the output passes the reconstruction filter of a clocked line (an
// eighth-order Butterworth low-pass following the clock), a hold stage that imitates the
// line's sample-and-hold when the clock runs below the sample rate, a low shelf, and a
// soft limit. Per sample and channel: process (clock), read, then push the new input.
// Everything except prepare runs on the audio thread and allocates nothing.
class BbdLine final
{
public:
    static constexpr int numChannels = 2;
    // Room of the fractional delay line, enough for the longest delay at 192 kHz.
    static constexpr int delayCapacitySamples = 192002;
    // Stage count of the modelled line until told otherwise.
    static constexpr int defaultStages = 512;

    BbdLine();

    // Allocates at the new rate (construction already did at 44.1 kHz) and clears.
    void prepare(double newSampleRate);

    // Clears the delay line, the filters and the hold stage.
    void reset() noexcept;

    // The number of buckets: with the clock it sets the delay.
    void setStages(int newStages) noexcept { stages = newStages; }
    int getStages() const noexcept { return stages; }

    // The bucket clock in Hz.
    void setClock(double clockHz) noexcept { clock = clockHz; }
    double getClock() const noexcept { return clock; }

    // Applies the clock to the next read of this channel: the delay time, the
    // reconstruction filter's cutoff and the hold length follow it.
    void process(int channel) noexcept;

    // What process sets for the current clock, split in two so that a block's clock
    // sweep can be worked out ahead of its audio: nextControl computes the values (it
    // touches nothing the audio path reads), apply sets them for the channel's next read.
    struct Control
    {
        float delaySamples = 1.0f;
        float filterCutoff = 0.0f;
        float g = 0.0f; // tan (π cutoff / sampleRate), the Butterworth sections' coefficient
        int holdLength = 1;
    };
    Control nextControl() noexcept;
    void apply(int channel, const Control& control) noexcept;

    // nextControl for each of count clocks (at most maxControls) in turn; the line's clock
    // is the last of them afterwards, as if each had been set in turn.
    static constexpr int maxControls = 128;
    void controlsFor(const double* clocks, Control* controls, int count) noexcept;

    // The delayed, filtered and limited sample of this channel.
    float read(int channel) noexcept;

    // Writes the channel's next input sample.
    void push(int channel, float x) noexcept;

#if RAVO_STEREO_LANES
    // apply and read for channel 0 and then channel 1, both at once: lane 0 of the result
    // is channel 0's sample, lane 1 channel 1's. The sections' own coefficients are left
    // alone; settleCoefficients puts them where the scalar calls would have left them.
    __m128 readPair(const Control& left, const Control& right) noexcept;
    void settleCoefficients(float lastG) noexcept;
#endif

    // Delay in samples that the next read of the channel uses.
    float getDelaySamples(int channel) const noexcept
    {
        return delaySamples[static_cast<size_t>(channel)];
    }
    // Hold length in samples that the next read of the channel uses.
    int getHoldLength(int channel) const noexcept
    {
        return holdLength[static_cast<size_t>(channel)];
    }
    // Cutoff of the reconstruction filter in Hz, as last set.
    float getFilterCutoff() const noexcept
    {
        return filterCutoff;
    }

private:
    // The reconstruction filter's cutoff sits this factor above half the clock.
    static constexpr double filterSpan = 1.35;
    static constexpr double minimumFilterCutoffHz = 20.0;
    static constexpr double maximumFilterCutoffRatio = 0.49;
    static constexpr int maximumHoldLength = 100;
    // Low shelf: 3 Hz at 44.1 kHz (scaled with the rate), broad, 6 dB down below it.
    static constexpr double shelfFrequencyAt44k = 3.0;
    static constexpr double shelfQ = 0.1;
    static constexpr float inputScale = 1.5707963f;   // π/2: unit slope of the limiter at 0
    static constexpr float outputScale = 0.63661977f; // 2/π: output within ±1

    void designShelf() noexcept;
    // A control's values except the coefficient, and the cutoff it asks for.
    Control controlWithoutTangent(double clockHz, double& cutoff) const noexcept;
    // tan (π cutoff / sampleRate) in single precision, computed only when the cutoff moves.
    float tangentFor(double cutoff) noexcept;

    double sampleRate = 44100.0;
    int stages = defaultStages;
    double clock = 0.0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> delay{
        delayCapacitySamples - 1};
    std::array<SvfSection, 4> butterworth;
    BiquadFilter shelf;
    float filterCutoff = 0.0f;
    double tangentCutoff = -1.0; // the cutoff the tangent was last computed for
    float tangent = 0.0f;
    float sectionG = -1.0f; // the coefficient the sections hold
    // Per-lane coefficients of the sections for readPair, and the gs they were made for.
    float pairG[numChannels] = {-1.0f, -1.0f};
    std::array<std::array<float, 4>, 4> pairH{};
    std::array<float, numChannels> delaySamples{};
    std::array<int, numChannels> holdLength{};
    std::array<int, numChannels> holdCounter{};
    std::array<float, numChannels> heldValue{};
};
