#pragma once

#include "base/LinearSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The spring reverb's stereo pre-delay: a ring with a linearly interpolated read position
// whose delay (in samples) glides over 0.1 s, bending the pitch while it moves. A delay of
// 0 passes the sample just written. Audio thread only, apart from construction.
class PreDelay final
{
public:
    PreDelay();

    // Audio thread: delays a block of both channels in place.
    void process(float* left, float* right, int numSamples) noexcept;

    // Audio thread: writes one frame and replaces it by the delayed frame.
    void processSample(float& left, float& right) noexcept;

    static constexpr int ringFrames = 131072;

    juce::AudioBuffer<float> ring{2, ringFrames};
    int mask = ringFrames - 1;
    int writePosition = ringFrames - 1; // moves down one frame per sample; kept modulo the ring
    double sampleRate = 44100.0;
    float rampSeconds = 0.1f; // glide time of the delay
    LinearSmoother delay;     // delay in samples, fractional
};
