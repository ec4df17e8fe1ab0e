#include "tools/render/MidiSong.h"

#include <algorithm>

namespace ravo::render
{
namespace
{
// Tempo events outside this range are damaged data, not music.
constexpr double minimumFileBpm = 1.0;
constexpr double maximumFileBpm = 1000.0;

TempoMap tempoMapOf(const juce::MidiFile& midi, double ticksPerQuarter)
{
    juce::MidiMessageSequence tempoEvents;
    midi.findAllTempoEvents(tempoEvents);
    tempoEvents.sort();

    bool first = true;
    TempoMap map;
    for (const auto* holder : tempoEvents)
    {
        const double secondsPerQuarter = holder->message.getTempoSecondsPerQuarterNote();
        if (!(secondsPerQuarter > 0.0))
            continue;
        const double bpm = 60.0 / secondsPerQuarter;
        if (bpm < minimumFileBpm || bpm > maximumFileBpm)
            continue;

        // The file's first tempo holds from the start, even when its event comes late.
        if (first)
            map = TempoMap(bpm);
        else
            map.addChange(holder->message.getTimeStamp() / ticksPerQuarter, bpm);
        first = false;
    }
    return map;
}
} // namespace

MidiSong::MidiSong(juce::MidiMessageSequence eventsInSeconds, TempoMap tempoMap, double lengthInSeconds)
    : events(std::move(eventsInSeconds)), tempo(std::move(tempoMap)), lengthSeconds(lengthInSeconds)
{
}

juce::String MidiSong::load(const juce::File& file, double tempoOverrideBpm, MidiSong& song)
{
    const auto name = file.getFullPathName();
    if (!file.existsAsFile())
        return "MIDI file not found: " + name;

    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return "cannot open the MIDI file " + name + ": " + stream.getStatus().getErrorMessage();

    juce::MidiFile midi;
    if (!midi.readFrom(stream, true))
        return "malformed MIDI file (not a standard MIDI file, or truncated): " + name;

    const short timeFormat = midi.getTimeFormat();
    if (timeFormat == 0)
        return "malformed MIDI file (its time division is 0): " + name;

    const bool overridden = tempoOverrideBpm > 0.0;
    TempoMap tempo(overridden ? tempoOverrideBpm : 120.0);
    juce::MidiMessageSequence merged;
    double lengthSeconds = 0.0;

    if (timeFormat > 0)
    {
        // Ticks per quarter note: every tick converts through the same tempo map that
        // drives the play head, so notes and beats stay aligned across tempo changes.
        const double ticksPerQuarter = timeFormat;
        if (!overridden)
            tempo = tempoMapOf(midi, ticksPerQuarter);

        const auto toSeconds = [&](double ticks) { return tempo.secondsAt(ticks / ticksPerQuarter); };
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* holder : *midi.getTrack(t))
            {
                lengthSeconds = std::max(lengthSeconds, toSeconds(holder->message.getTimeStamp()));
                if (holder->message.isMetaEvent() || holder->message.isSysEx())
                    continue;
                auto message = holder->message;
                message.setTimeStamp(toSeconds(message.getTimeStamp()));
                merged.addEvent(message);
            }
    }
    else
    {
        // SMPTE time: ticks are already fixed fractions of a second, so tempo events do not
        // move the notes; the play head keeps one tempo.
        if (!overridden)
            tempo = tempoMapOf(midi, 1.0);
        tempo = TempoMap(tempo.initialBpm());

        midi.convertTimestampTicksToSeconds();
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* holder : *midi.getTrack(t))
            {
                lengthSeconds = std::max(lengthSeconds, holder->message.getTimeStamp());
                if (!holder->message.isMetaEvent() && !holder->message.isSysEx())
                    merged.addEvent(holder->message);
            }
    }

    merged.sort();
    merged.updateMatchedPairs();
    song = MidiSong(std::move(merged), std::move(tempo), lengthSeconds);
    return {};
}
} // namespace ravo::render
