#pragma once

#include "tools/render/TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace ravo::render
{
// What a rendering plays: timed MIDI events (seconds from the start, every track merged,
// note-ons matched with their note-offs) and the tempo the host reports meanwhile.
class MidiSong final
{
public:
    MidiSong() = default;
    MidiSong(juce::MidiMessageSequence eventsInSeconds, TempoMap tempoMap, double lengthInSeconds);

    // Reads a standard MIDI file into `song`. With tempoOverrideBpm above 0 the file plays
    // at that one tempo; otherwise it follows its own tempo events, starting with the first
    // one (120 beats per minute when it has none). Meta events and system exclusive
    // messages are left out: a host passes neither to an instrument. Returns an error text
    // naming the file, empty on success.
    static juce::String load(const juce::File& file, double tempoOverrideBpm, MidiSong& song);

    // The largest MIDI file read: far above a song's, small enough to hold in memory.
    static constexpr size_t maximumFileBytes = size_t{32} * 1024 * 1024;
    // The most events (messages of every kind, as the file holds them) a MIDI file read
    // may hold: far above a song's, and few enough that building the song from them
    // stays within a small multiple of the largest file. A file with more is refused.
    static constexpr size_t maximumEvents = 500000;

    const juce::MidiMessageSequence& getEvents() const noexcept { return events; }
    const TempoMap& getTempo() const noexcept { return tempo; }
    // Time of the file's last event (its end-of-track marker included), in seconds.
    double getLengthSeconds() const noexcept { return lengthSeconds; }

private:
    juce::MidiMessageSequence events;
    TempoMap tempo;
    double lengthSeconds = 0.0;
};
} // namespace ravo::render
