#pragma once

#include "base/LinearSmoother.h"
#include "base/VortelParameterBool.h"
#include "base/VortelParameterFloat.h"
#include "effects/dsp/WavetableLfo.h"

#include <array>

// The phase shifter (effect id 2): per channel a chain of first-order all-pass stages
// whose shared coefficient a sine LFO sweeps between 80 Hz and 8 kHz, with feedback
// through tanh from the chain's output to its input. The output is the chain alone; the
// notches appear when the mix adds it to the dry signal. Runs on the thread that runs the
// processor's blocks (or prepareToPlay / reset); allocates nothing after construction.
class Phaser final
{
public:
    // Restarts every random generator from a fixed seed, for reproducible renders.
    void setRandomSeed(juce::int64 seed) noexcept;

    static constexpr int stageCount = 16; // all-pass stages per channel

    Phaser();

    void prepare(double newSampleRate);
    // Silences the chain and the feedback path at once.
    void reset();

    // Feedback gain, -0.99 to 0.99, reached over 10 ms.
    void setFeedback(float gain) { feedback.setTarget(gain); }
    // The feedback gain for a "Phaser Feedback" value v (0..1): 0 at the middle.
    static float feedbackForValue(float v) noexcept { return v * 1.98f - 0.99f; }

    // Sweep rate in Hz (at least 0.01).
    void setRate(float hz) { lfo.setFrequency(hz); }

    // One stereo sample in place: becomes the chain's output pair.
    void processSample(float& left, float& right) noexcept;

    // The block, in place, with the phaser's mix law and "Phaser Mix" / "Phaser Enable".
    void process(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
                 vortel::VortelParameterBool& enable) noexcept;

private:
    static constexpr float lowestSweepHz = 80.0f;
    static constexpr float sweepSpanHz = 7920.0f;    // up to 8 kHz
    static constexpr float maxSweepFraction = 0.99f; // of half the sample rate
    static constexpr float initialRateHz = 0.07f;
    static constexpr float coefficientScaleValue = 0.666f;

    float runChain(std::array<float, stageCount>& stages, float x, float k) noexcept;

    LinearSmoother feedback;
    LinearSmoother coefficientScale;
    WavetableLfo lfo;
    float feedbackLeft = 0.0f;
    float feedbackRight = 0.0f;
    std::array<std::array<float, stageCount>, 2> state{};
    double sampleRate = 44100.0;
};
