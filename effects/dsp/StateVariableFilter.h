#pragma once

#include "base/LinearSmoother.h"

// The two-pole filter of the effects: a trapezoidal (topology-preserving) state-variable
// filter with the state of two channels, a cutoff that glides linearly in Hz over 10 ms
// when it is changed, and a fixed low resonance (R = 0.99) that gives a gently damped
// response without a peak. Both channels share the coefficients; each has its own state.
// All operations run on the audio thread (or in prepare/reset outside processing).
class StateVariableFilter final
{
public:
    // Responses selectable with setMode.
    static constexpr int lowPass = 0;
    static constexpr int bandPass = 1;
    static constexpr int highPass = 2;

    StateVariableFilter() noexcept;

    // Re-times both ramps for a new rate and ends any glide at its target; an unchanged
    // rate changes nothing at all. The states are kept.
    void prepare(double newSampleRate) noexcept;

    // Clears the states and ends every glide at its target.
    void reset() noexcept;

    // Chooses the response: lowPass, bandPass or highPass.
    void setMode(int newMode) noexcept { mode = newMode; }
    int getMode() const noexcept { return mode; }

    // Starts a glide to hz, limited to 1 .. getMaxCutoff().
    void setCutoffFrequency(float hz) noexcept;

    // Filters one sample of channel 0 or 1. The ramps advance on the channel-0 call only,
    // so a stereo caller processes channel 0 first.
    float processSample(float x, int channel) noexcept;

    // Filters two buffers in place, left then right for each sample.
    void processBlock(float* left, float* right, int numSamples) noexcept;

    // Cutoff in Hz the coefficients were last computed for.
    float getCutoff() const noexcept { return cutoff; }
    // Highest cutoff at the current rate.
    float getMaxCutoff() const noexcept { return maxCutoff; }
    double getSampleRate() const noexcept { return sampleRate; }
    // Quality factor in use (about 0.505 with the fixed resonance).
    float getQ() const noexcept { return q; }
    // True while the cutoff is gliding.
    bool isGliding() const noexcept { return cutoffRamp.countdown > 0; }
    // Length of a glide in samples at the current timing.
    int getGlideSamples() const noexcept { return cutoffRamp.steps; }

private:
    void updateCoefficients() noexcept;
    float clampedCutoffTarget() noexcept;

    // Ramp time of the cutoff and resonance glides; single precision on purpose, so a
    // glide lasts floor(0.01f * rate) samples.
    static constexpr float rampSeconds = 0.01f;
    // Upper cutoff limit in Hz at any rate.
    static constexpr float cutoffCeilingHz = 22000.0f;

    int mode = lowPass;
    float cutoff = 0.01f;
    float q = 0.5f;
    double sampleRate = 44100.0;
    float g = 0.0f;
    float damping = 1.0f;
    float s1[2] = {0.0f, 0.0f};
    float s2[2] = {0.0f, 0.0f};
    LinearSmoother cutoffRamp;
    LinearSmoother resonanceRamp;
    float maxCutoff = cutoffCeilingHz;
};
