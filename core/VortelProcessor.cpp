/*
 * Implements the processor base's fixed answers to hosts, the text settings guarded by textLock
 * (each getter returns a copy taken under the lock) and the audio-thread MIDI channel filter.
 */
#include "core/VortelProcessor.h"

VortelProcessor::VortelProcessor() = default;

void VortelProcessor::setBypassed(bool shouldBeBypassed)
{
    bypassed.store(shouldBeBypassed, std::memory_order_relaxed);
}

juce::String VortelProcessor::getCurrentPreset() const
{
    const std::lock_guard<std::mutex> guard(textLock);
    return currentPreset;
}

void VortelProcessor::setCurrentPreset(const juce::String& path)
{
    const std::lock_guard<std::mutex> guard(textLock);
    currentPreset = path;
}

juce::StringArray VortelProcessor::getLockedParameters() const
{
    const std::lock_guard<std::mutex> guard(textLock);
    return lockedParameters;
}

juce::String VortelProcessor::getParameterLockText() const
{
    const std::lock_guard<std::mutex> guard(textLock);
    return parameterLockText;
}

void VortelProcessor::setLockedParameters(juce::StringArray names)
{
    // Taken over rather than copied, so that the lock is held only for two swaps; the old
    // list is freed once the lock is free.
    auto text = names.joinIntoString("|");
    {
        const std::lock_guard<std::mutex> guard(textLock);
        std::swap(lockedParameters, names);
        std::swap(parameterLockText, text);
    }
}

const juce::String VortelProcessor::getName() const
{
    return "RAVO";
}

// Hosts and validators reject a program without a name, so the one program has one.
const juce::String VortelProcessor::getProgramName(int)
{
    return "Default";
}

bool VortelProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    // Accepts mono in with mono or stereo out, and stereo in with stereo out; every other channel
    // count is refused.
    return (in == 1 && (out == 1 || out == 2)) || (in == 2 && out == 2);
}

void VortelProcessor::filterMidiChannel(juce::MidiBuffer& buffer, int channel)
{
    midiScratch.clear();
    for (const auto event : buffer)
    {
        const auto* bytes = event.data;
        if (event.numBytes <= 0)
            continue;

        const auto status = bytes[0];
        // Status bytes of 0xF0 and above have no channel and count as 0; otherwise the low nibble
        // plus one gives 1 to 16, e.g. 0x93 is channel 4.
        const int eventChannel = status >= 0xF0 ? 0 : (status & 0x0F) + 1;
        // With one channel chosen, system messages (channel 0) are dropped as well.
        if (channel != -1 && eventChannel != channel)
            continue;

        const auto kind = status & 0xF0;
        const bool isNote = status < 0xF0 && (kind == 0x80 || kind == 0x90);
        // A note message of a single byte has no key byte to test and is kept.
        if (isNote && event.numBytes >= 2 && bytes[1] > 127)
            continue;

        midiScratch.addEvent(bytes, event.numBytes, event.samplePosition);
    }
    // After the swap midiScratch holds the host's old events, so it is emptied for the next block.
    buffer.swapWith(midiScratch);
    midiScratch.clear();
}
