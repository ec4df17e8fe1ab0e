#pragma once

#include "base/VortelParameterBool.h"
#include "base/VortelParameterFloat.h"
#include "effects/convolution/ConvolverEngine.h"
#include "effects/dsp/PreDelay.h"
#include "effects/dsp/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The spring reverb (effect id 3): pre-delay, convolution with the embedded spring
// recording, wet gain, tone low-pass and high-pass, mixed with the squared law.
// The convolution runs two background threads of its own; everything else here runs on
// the audio thread, except construction and prepare, which may load the response.
class SpringReverb final
{
public:
    // Sets up for 44.1 kHz and blocks of 512; the response for that rate is made by the
    // first prepare, and only when that prepare keeps it.
    SpringReverb();

    // prepareToPlay thread: reloads the response only when the rate changed (or makes the
    // one that construction put off, for this block size); always re-times the pre-delay
    // glide and the tone filters and sizes the scratch buffer.
    void prepare(double newSampleRate, int newBlockSize);

    // Clears the tone filters; the pre-delay ring and the convolution keep their tail.
    void reset() noexcept;

    // Pre-delay target in samples (fractional).
    void setPreDelay(float samples) noexcept;

    // Tone t in 0..1: below the centre a low-pass from 1 kHz up, above it a high-pass up
    // to 1 kHz, at exactly 0.5 both open.
    void setTone(float t) noexcept;

    // Audio thread: the effect on one block, in place. Blocks longer than the prepared
    // block size are taken in slices of that size.
    void process(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
                 vortel::VortelParameterBool& enable) noexcept;

    double sampleRate = 44100.0;      // rate of the loaded (or pending) response
    double blockSize = 512.0;         // block size of the loaded (or pending) response
    juce::AudioBuffer<float> scratch; // the wet path's working copy
    vortel::ConvolverEngine engine;
    PreDelay preDelay;
    StateVariableFilter toneLowPass;
    StateVariableFilter toneHighPass;

    // Level of the convolved signal.
    static constexpr float engineWetGain = 0.666f;
    // Tone filter cutoffs at the centre of the tone travel, in Hz.
    static constexpr float openLowPassHz = 20000.0f;
    static constexpr float openHighPassHz = 20.0f;
    // Low-pass travel below the centre and high-pass travel above it, Hz per unit of tone.
    static constexpr float lowPassSlopeHz = 38000.0f;
    static constexpr float highPassSlopeHz = 1960.0f;

private:
    void processSlice(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
                      vortel::VortelParameterBool& enable) noexcept;
};
