/*
 * Splits each block at the MIDI event positions: the events due at or before the current sample go
 * to the engine, then the engine renders up to the next event's position, so every event takes
 * effect at its own sample.
 */
#include "core/SynthEngineAdapter.h"

#include <algorithm>
#include <cstring>

namespace
{
// The engine reads three bytes of every message. Shorter messages (program change,
// channel pressure) are copied into a zeroed buffer so that nothing past their end is read.
void handleEvent(ravo::SynthEngine& engine, const juce::MidiMessageMetadata& event)
{
    uint8_t msg[3] = {0, 0, 0};
    // A zero or negative byte count copies nothing, and the engine then receives three zero bytes.
    const int size = std::clamp(event.numBytes, 0, 3);
    if (size > 0)
        std::memcpy(msg, event.data, static_cast<size_t>(size));
    engine.handleMidiMessage(msg, true);
}
} // namespace

void SynthEngineAdapter::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    auto event = midi.cbegin();
    const auto end = midi.cend();

    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    // With no channels nothing is rendered, yet every event is still passed to the engine.
    if (channels <= 0)
    {
        for (; event != end; ++event)
            handleEvent(engine, *event);
        return;
    }

    buffer.setNotClear();
    float* const left = buffer.getWritePointer(0);
    // A mono buffer gives channel 0 for both pointers; with more than two channels only channel 0
    // is rendered, in mono.
    float* const right = buffer.getWritePointer(channels > 1 ? 1 : 0);

    int pos = 0;
    int remaining = numSamples;
    while (remaining > 0)
    {
        for (; event != end && (*event).samplePosition <= pos; ++event)
            handleEvent(engine, *event);

        int n = remaining;
        if (event != end)
            n = std::min(n, (*event).samplePosition - pos);

        if (channels == 2)
            engine.renderStereo(left + pos, right + pos, n);
        else
            engine.renderMono(left + pos, n);

        pos += n;
        remaining -= n;
    }

    // Events at samplePosition numSamples or later were never reached by the loop.
    for (; event != end; ++event)
        handleEvent(engine, *event);
}
