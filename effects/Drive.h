#pragma once

#include "base/LinearSmoother.h"
#include "base/VortelParameterBool.h"
#include "base/VortelParameterFloat.h"
#include "effects/dsp/StateVariableFilter.h"

// The distortion (effect id 1): a fixed high-pass, a gain stage, a two-step soft clipper
// (a rational curve, then the error function) and a tone low-pass. Runs on the thread
// that runs the processor's blocks (or prepareToPlay / reset); allocates nothing.
class Drive final
{
public:
    Drive();

    // Re-times the amount ramp (it jumps to its target) and settles both filters.
    void prepare(double sampleRate);
    // Clears the filter states; the amount is kept.
    void reset();

    // Drive amount g, 0 to 1: the gain before the clipper is 1 + 3.5 g, reached over 10 ms.
    void setAmount(float g) { amount.setTarget(g); }
    // Tone low-pass corner in Hz (500 to 5000), glided by the filter.
    void setTone(float hz) { tone.setCutoffFrequency(hz); }

    // The amount for a "Drive Amount" value v (0..1): v².
    static float amountForValue(float v) noexcept { return v * v; }
    // The tone corner for a "Drive Tone" value v (0..1): 500 × 10^v Hz on a logarithmic travel.
    static float toneHzForValue(float v) noexcept;

    // One stereo sample in place: becomes the driven (wet) pair.
    void processSample(float& left, float& right) noexcept;

    // The block, in place, with the drive's linear mix law and "Drive Mix" / "Drive Enable".
    void process(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
                 vortel::VortelParameterBool& enable) noexcept;

private:
    static constexpr float highPassHz = 15.9f; // removes offsets before the clipper
    static constexpr float lowestToneHz = 500.0f;
    static constexpr float highestToneHz = 5000.0f;
    static constexpr float gainPerAmount = 3.5f;      // gain before the clipper is 1 + this × g
    static constexpr float clipperOutputGain = 1.25f; // between the rational curve and erf
    static constexpr float initialAmount = 10.0f;     // until the first push moves it

    float shape(float x) const noexcept;

    StateVariableFilter highPass;
    StateVariableFilter tone;
    LinearSmoother amount;
};
