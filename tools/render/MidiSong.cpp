#include "tools/render/MidiSong.h"

#include "core/CheckedFileReader.h"

#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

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

// Messages in play order: held, not copied, while a sequence is built from them.
using Messages = std::vector<const juce::MidiMessage*>;

// The messages in order with every note-on matched with its note-off, as the framework's
// updateMatchedPairs matches them, in one pass: a note-on is matched with the next note-off
// of its key (channel and note), and one that meets another note-on of its key first gets a
// note-off inserted just before that note-on, at its time. The framework's own pass scans
// ahead from every note-on and inserts into the middle of the list, which took minutes on a
// file of many notes at one tick.
juce::MidiMessageSequence withMatchedNoteOffs(const Messages& inOrder)
{
    constexpr int keys = 16 * 128;
    std::array<juce::MidiMessageSequence::MidiEventHolder*, keys> open{};
    juce::MidiMessageSequence result;
    // Each message is added at the end: the sequence finds that place at once.
    for (const auto* message : inOrder)
    {
        const bool on = message->isNoteOn();
        if (!on && !message->isNoteOff())
        {
            result.addEvent(*message);
            continue;
        }

        const int channel = message->getChannel();
        const int note = message->getNoteNumber();
        auto*& pending = open[static_cast<size_t>((channel - 1) * 128 + note)];
        if (!on)
        {
            auto* noteOff = result.addEvent(*message);
            if (pending != nullptr)
                pending->noteOffObject = noteOff;
            pending = nullptr;
            continue;
        }

        if (pending != nullptr)
        {
            auto inserted = juce::MidiMessage::noteOff(channel, note);
            inserted.setTimeStamp(message->getTimeStamp());
            pending->noteOffObject = result.addEvent(inserted);
        }
        pending = result.addEvent(*message);
    }
    return result;
}

bool isInTimeOrder(const juce::MidiMessageSequence& sequence)
{
    return std::is_sorted(sequence.begin(), sequence.end(),
                          [](const auto* a, const auto* b)
                          { return a->message.getTimeStamp() < b->message.getTimeStamp(); });
}

// Every track's messages in one list ordered by time; messages at the same time keep the
// order of their tracks, and within a track their order in it: what adding each message to
// one sequence and sorting it gives. Each track is already in time order, so this is a
// merge, linear in messages (times the logarithm of the number of tracks).
Messages mergedInTimeOrder(const std::vector<juce::MidiMessageSequence>& tracks)
{
    size_t total = 0;
    for (const auto& track : tracks)
        total += static_cast<size_t>(track.getNumEvents());
    Messages merged;
    merged.reserve(total);

    const auto timeOf = [](const juce::MidiMessage* message) { return message->getTimeStamp(); };
    if (!std::all_of(tracks.begin(), tracks.end(), isInTimeOrder))
    {
        for (const auto& track : tracks)
            for (const auto* holder : track)
                merged.push_back(&holder->message);
        std::stable_sort(merged.begin(), merged.end(),
                         [&timeOf](const auto* a, const auto* b) { return timeOf(a) < timeOf(b); });
        return merged;
    }

    // The head of each track that has messages left: (time, track, position).
    using Head = std::tuple<double, size_t, int>;
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    for (size_t t = 0; t < tracks.size(); ++t)
        if (tracks[t].getNumEvents() > 0)
            heads.emplace(timeOf(&tracks[t].getEventPointer(0)->message), t, 0);
    while (!heads.empty())
    {
        const auto [time, t, position] = heads.top();
        heads.pop();
        merged.push_back(&tracks[t].getEventPointer(position)->message);
        if (position + 1 < tracks[t].getNumEvents())
            heads.emplace(timeOf(&tracks[t].getEventPointer(position + 1)->message), t, position + 1);
    }
    return merged;
}
} // namespace

MidiSong::MidiSong(juce::MidiMessageSequence eventsInSeconds, TempoMap tempoMap, double lengthInSeconds)
    : events(std::move(eventsInSeconds)), tempo(std::move(tempoMap)), lengthSeconds(lengthInSeconds)
{
}

juce::String MidiSong::load(const juce::File& file, double tempoOverrideBpm, MidiSong& song)
{
    const auto name = file.getFullPathName();
    if (!file.exists())
        return "MIDI file not found: " + name;

    // A FIFO, a device or a file larger than any song is refused at once, unread.
    juce::MemoryBlock bytes;
    if (const auto read = ravo::CheckedFileReader::read(file, maximumFileBytes, bytes); read.failed())
        return "cannot read the MIDI file: " + read.getErrorMessage();
    juce::MemoryInputStream stream(bytes, false);

    // Notes are matched here, in one pass, after the tracks are merged: the framework's
    // matching as it reads each track takes time that grows with the square of its notes.
    juce::MidiFile midi;
    if (!midi.readFrom(stream, false))
        return "malformed MIDI file (not a standard MIDI file, or truncated): " + name;

    const short timeFormat = midi.getTimeFormat();
    if (timeFormat == 0)
        return "malformed MIDI file (its time division is 0): " + name;

    const bool overridden = tempoOverrideBpm > 0.0;
    TempoMap tempo(overridden ? tempoOverrideBpm : 120.0);
    // Each track's messages, timed in seconds and with its notes matched as the file is
    // read: a note-on met again before its note-off gets one there.
    std::vector<juce::MidiMessageSequence> tracks;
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
        {
            std::vector<juce::MidiMessage> timed;
            timed.reserve(static_cast<size_t>(midi.getTrack(t)->getNumEvents()));
            for (const auto* holder : *midi.getTrack(t))
            {
                lengthSeconds = std::max(lengthSeconds, toSeconds(holder->message.getTimeStamp()));
                if (holder->message.isMetaEvent() || holder->message.isSysEx())
                    continue;
                timed.push_back(holder->message);
                timed.back().setTimeStamp(toSeconds(holder->message.getTimeStamp()));
            }
            Messages messages;
            messages.reserve(timed.size());
            for (const auto& message : timed)
                messages.push_back(&message);
            tracks.push_back(withMatchedNoteOffs(messages));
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
        {
            Messages messages;
            for (const auto* holder : *midi.getTrack(t))
            {
                lengthSeconds = std::max(lengthSeconds, holder->message.getTimeStamp());
                if (!holder->message.isMetaEvent() && !holder->message.isSysEx())
                    messages.push_back(&holder->message);
            }
            tracks.push_back(withMatchedNoteOffs(messages));
        }
    }

    song = MidiSong(withMatchedNoteOffs(mergedInTimeOrder(tracks)), std::move(tempo), lengthSeconds);
    return {};
}
} // namespace ravo::render
