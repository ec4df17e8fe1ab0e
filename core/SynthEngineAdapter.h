#pragma once

#include "engine/ravo.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Joins the framework-free voice engine to the framework's audio and MIDI buffers. The
// processor owns one by value and calls processBlock once per block; prepare, reset,
// parameters and host synchronisation go to `engine` directly.
class SynthEngineAdapter final
{
public:
    SynthEngineAdapter() = default;

    // Audio thread. Renders the engine into the buffer (channel 0, and channel 1 too when
    // the buffer has exactly two), handing each MIDI event to the engine where rendering
    // reaches its sample position. Events at or past the end are handled afterwards.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    ravo::SynthEngine engine;
};
