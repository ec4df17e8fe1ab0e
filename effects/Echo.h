#pragma once

#include "base/LinearSmoother.h"
#include "base/VortelParameterBool.h"
#include "base/VortelParameterFloat.h"
#include "effects/dsp/StateVariableFilter.h"
#include "effects/dsp/WavetableLfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>

// The tape-style delay (effect id 0). A stereo ring holds what was written through an
// input gate, a soft saturation with a slowly wandering level and two loop filters; the
// read position glides towards a new delay time like a tape changing speed and wobbles
// at random by up to 0.8 ms. The feedback comes from the delayed output through a
// low-pass. The delay time is free (1 ms to 1 s) or synchronised to the host tempo.
//
// Everything runs on the thread that runs the processor's blocks (or prepareToPlay /
// reset / state loading, never at the same time); only the constructor allocates.
class Echo final
{
public:
    // Restarts every random generator from a fixed seed, for reproducible renders.
    void setRandomSeed(juce::int64 seed) noexcept;

    static constexpr int ringFrames = 384000;        // frames per channel of the delay memory
    static constexpr int divisionCount = 21;         // synchronised lengths
    static constexpr double defaultTempoBpm = 120.0; // stands in for a missing or unusable host tempo

    // Synchronised delay lengths in beats, index 0 ("2 BARS") to 20 ("1/64T").
    static constexpr std::array<double, divisionCount> syncDivisions{
        8.0,   4.0,    3.0,  2.6666, 2.0,    1.5,   1.3332,  1.0,    0.75,   0.6668, 0.5,
        0.375, 0.3332, 0.25, 0.1875, 0.1666, 0.125, 0.09375, 0.0833, 0.0625, 0.0416};

    Echo();

    void prepare(double newSampleRate);
    // Clears the delay memory and the feedback; the next sample takes the delay without glide.
    void reset();

    // Feedback gain, 0 to 1.15, reached over 10 ms.
    void setFeedback(float gain) { feedback.setTarget(gain); }
    // The feedback gain for an "Echo Feedback" value v (0..1): v² × 1.15.
    static float feedbackForValue(float v) noexcept { return v * v * maxFeedback; }

    // Opens or closes (over 10 ms) what is written into the ring; follows "Echo Enable".
    void setInputGate(bool on) { inputGate.setTarget(on ? 1.0f : 0.0f); }

    // The "Echo Sync" state and the "Echo Rate" value v (0..1): picks the division, stores
    // the rate and sets the delay time. Called by the parameter push.
    void setTiming(bool sync, float rateValue);

    // The host tempo in beats per minute, from each block that has a host position. An
    // unusable tempo (0 or below, not finite) counts as 120; a changed tempo re-times the delay.
    void setHostTempo(double bpm);

    // Delay time in seconds; glides there without a ramp of its own. A delay longer than
    // the ring is read modulo the ring, so its echo comes back early.
    void setDelayTime(float seconds);

    // One stereo sample: left and right become the delayed (wet) signal.
    void processSample(float& left, float& right) noexcept;

    // The block, in place, with the echo's mix law and "Echo Mix" / "Echo Enable".
    void process(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
                 vortel::VortelParameterBool& enable) noexcept;

    float getDelayTime() const noexcept { return delayTime; }
    double getTempo() const noexcept { return tempo; }
    bool isSynced() const noexcept { return synced; }
    int getDivisionIndex() const noexcept { return divisionIndex; }
    float getRate() const noexcept { return rate; }

private:
    static constexpr float maxFeedback = 1.15f;
    static constexpr float minimumRate = 0.001f;         // smallest stored "Echo Rate"
    static constexpr float freeTimeSpanSeconds = 0.999f; // free time: 1 s at rate 0 to 1 ms at rate 1
    static constexpr float wobbleDepthSeconds = 0.0008f;
    static constexpr float wobbleHz = 3.0f;
    static constexpr float driftDepth = 0.1f; // largest drop of the saturation level
    static constexpr float driftHz = 3.0f;
    static constexpr double delayGlideHz = 0.46; // one-pole corner of the delay glide
    static constexpr double driftSmoothingHz = 0.58;
    static constexpr double loopNoiseSpan = 0.001; // peak-to-peak noise added in the loop
    static constexpr float loopHighPassHz = 200.0f;
    static constexpr float loopLowPassHz = 6600.0f;
    static constexpr float feedbackLowPassHz = 3200.0f;
    // Longest delay target in frames: any longer one would overflow the float the glide
    // reads back and leave its state infinite for good. Only an absurd tempo reaches it.
    static constexpr double maxDelayFrames = static_cast<double>(std::numeric_limits<float>::max());

    float delaySecondsFor(float rateValue) const noexcept;
    float readInterpolated(const float* channel, double position) const noexcept;

    juce::AudioBuffer<float> ring;
    bool ringWritten = false; // anything written since the ring was last cleared
    std::array<float*, 2> ringChannels{};

    double sampleRate = 44100.0;
    double tempo = 120.01;
    bool synced = false;
    int divisionIndex = 0;
    float rate = 1.0f;
    float delayTime = 1.0f;
    int writeIndex = 0;

    double delayGlideCoefficient = 0.0; // a of state = a·state + (1 − a)·target
    double delayGlideInput = 1.0;       // 1 − a
    double delayGlideState = 0.0;       // read delay in frames

    StateVariableFilter loopHighPass;
    StateVariableFilter loopLowPass;
    StateVariableFilter feedbackLowPass;
    LinearSmoother feedback;

    WavetableLfo wobble;
    WavetableLfo saturationDrift;
    double driftCoefficient = 0.0;
    double driftInput = 1.0;
    double driftState = 0.0;

    bool snapDelay = true;
    float feedbackLeft = 0.0f;
    float feedbackRight = 0.0f;
    LinearSmoother inputGate;
    juce::Random noise;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Echo)
};
