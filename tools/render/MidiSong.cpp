#include "tools/render/MidiSong.h"

#include "boundary/CheckedFileReader.h"

#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <tuple>
#include <type_traits>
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

// The messages in order, each given to `add`, with every note-on matched with its note-off
// as the framework's updateMatchedPairs matches them, in one pass: a note-on is matched
// with the next note-off of its key (channel and note), and one that meets another note-on
// of its key first gets a note-off inserted just before that note-on, at its time. `add`
// returns what it made of a message, `link` matches a note-on's with its note-off's. The
// framework's own pass scans ahead from every note-on and inserts into the middle of the
// list, which took minutes on a file of many notes at one tick.
template <typename Added, typename Add, typename Link>
void addWithMatchedNoteOffs(const Messages& inOrder, Add&& add, Link&& link)
{
    constexpr int keys = 16 * 128;
    std::array<Added, keys> open{};
    for (const auto* message : inOrder)
    {
        const bool on = message->isNoteOn();
        if (!on && !message->isNoteOff())
        {
            add(*message);
            continue;
        }

        const int channel = message->getChannel();
        const int note = message->getNoteNumber();
        auto& pending = open[static_cast<size_t>((channel - 1) * 128 + note)];
        if (!on)
        {
            const auto noteOff = add(*message);
            if (pending)
                link(pending, noteOff);
            pending = {};
            continue;
        }

        if (pending)
        {
            auto inserted = juce::MidiMessage::noteOff(channel, note);
            inserted.setTimeStamp(message->getTimeStamp());
            link(pending, add(inserted));
        }
        pending = add(*message);
    }
}

// The song's events: each message is added at the end, a place the sequence finds at once.
juce::MidiMessageSequence withMatchedNoteOffs(const Messages& inOrder)
{
    juce::MidiMessageSequence result;
    addWithMatchedNoteOffs<juce::MidiMessageSequence::MidiEventHolder*>(
        inOrder, [&result](const juce::MidiMessage& message) { return result.addEvent(message); },
        [](auto* noteOn, auto* noteOff) { noteOn->noteOffObject = noteOff; });
    return result;
}

// A track's messages with the note-offs it lacks: the song's events are matched again once
// the tracks are merged, so the track keeps plain messages, a third of a sequence's memory.
using Track = std::vector<juce::MidiMessage>;
Track withNoteOffs(const Messages& inOrder)
{
    Track result;
    result.reserve(inOrder.size());
    addWithMatchedNoteOffs<bool>(
        inOrder,
        [&result](const juce::MidiMessage& message)
        {
            result.push_back(message);
            return true;
        },
        [](bool, bool) {});
    return result;
}

bool isInTimeOrder(const Track& track)
{
    return std::is_sorted(track.begin(), track.end(),
                          [](const auto& a, const auto& b) { return a.getTimeStamp() < b.getTimeStamp(); });
}

// Every track's messages in one list ordered by time; messages at the same time keep the
// order of their tracks, and within a track their order in it: what adding each message to
// one sequence and sorting it gives. Each track is already in time order, so this is a
// merge, linear in messages (times the logarithm of the number of tracks).
Messages mergedInTimeOrder(const std::vector<Track>& tracks)
{
    size_t total = 0;
    for (const auto& track : tracks)
        total += track.size();
    Messages merged;
    merged.reserve(total);

    const auto timeOf = [](const juce::MidiMessage* message) { return message->getTimeStamp(); };
    if (!std::all_of(tracks.begin(), tracks.end(), isInTimeOrder))
    {
        for (const auto& track : tracks)
            for (const auto& message : track)
                merged.push_back(&message);
        std::stable_sort(merged.begin(), merged.end(),
                         [&timeOf](const auto* a, const auto* b) { return timeOf(a) < timeOf(b); });
        return merged;
    }

    // The head of each track that has messages left: (time, track, position).
    using Head = std::tuple<double, size_t, size_t>;
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    for (size_t t = 0; t < tracks.size(); ++t)
        if (!tracks[t].empty())
            heads.emplace(tracks[t].front().getTimeStamp(), t, 0);
    while (!heads.empty())
    {
        const auto [time, t, position] = heads.top();
        heads.pop();
        merged.push_back(&tracks[t][position]);
        if (position + 1 < tracks[t].size())
            heads.emplace(tracks[t][position + 1].getTimeStamp(), t, position + 1);
    }
    return merged;
}

// The messages the framework's reader makes of a MIDI file, counted the way it reads the
// file (the same header and chunk checks, the same reading of each message) without
// keeping any, up to one past `limit`. Each message it keeps costs a few hundred bytes by
// the time the song is built, so that the count is taken before the file is read.
size_t messagesInFile(const juce::uint8* data, size_t size, size_t limit)
{
    // Reads a big-endian number of the value's size.
    const auto read = [&data, &size](auto& value)
    {
        using Number = std::remove_reference_t<decltype(value)>;
        if (size < sizeof(Number))
            return false;
        value = 0;
        for (size_t i = 0; i < sizeof(Number); ++i)
            value = static_cast<Number>((value << 8) | data[i]);
        data += sizeof(Number);
        size -= sizeof(Number);
        return true;
    };

    // The header: "MThd", or a RIFF wrapper with "MThd" among its next eight words.
    const auto headerMark = static_cast<juce::uint32>(juce::ByteOrder::bigEndianInt("MThd"));
    juce::uint32 word = 0;
    if (!read(word))
        return 0;
    if (word == static_cast<juce::uint32>(juce::ByteOrder::bigEndianInt("RIFF")))
        for (int i = 0; i < 8 && word != headerMark; ++i)
            if (!read(word))
                return 0;
    juce::uint32 headerLength = 0;
    juce::uint16 fileType = 0, tracks = 0, timeFormat = 0;
    if (word != headerMark || !read(headerLength) || headerLength > size || !read(fileType) || fileType > 2 ||
        !read(tracks) || (fileType == 0 && tracks != 1) || !read(timeFormat))
        return 0;

    size_t count = 0;
    for (int track = 0; track < static_cast<juce::int16>(tracks) && count <= limit; ++track)
    {
        juce::uint32 type = 0, length = 0;
        if (!read(type) || !read(length) || size < length)
            return count;
        const auto* p = data;
        auto left = static_cast<int>(length);
        data += length;
        size -= length;
        if (type != static_cast<juce::uint32>(juce::ByteOrder::bigEndianInt("MTrk")))
            continue;

        juce::uint8 runningStatus = 0;
        while (left > 0 && count <= limit)
        {
            const auto delay = juce::MidiMessage::readVariableLengthValue(p, left);
            if (!delay.isValid())
                break;
            p += delay.bytesUsed;
            left -= delay.bytesUsed;
            if (left <= 0)
                break;
            int used = 0;
            const juce::MidiMessage message(p, left, used, runningStatus, 0.0);
            if (used <= 0)
                break;
            p += used;
            left -= used;
            ++count;
            if (const auto status = *message.getRawData(); (status & 0xf0) != 0xf0)
                runningStatus = status;
        }
    }
    return count;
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
    if (const auto read = vortel::CheckedFileReader::read(file, maximumFileBytes, bytes); read.failed())
        return "cannot read the MIDI file: " + read.getErrorMessage();
    if (messagesInFile(static_cast<const juce::uint8*>(bytes.getData()), bytes.getSize(), maximumEvents) >
        maximumEvents)
        return "the MIDI file holds more than " + juce::String(maximumEvents) +
               " events, the most the render tool plays: " + name;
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
    std::vector<Track> tracks;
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
            tracks.push_back(withNoteOffs(messages));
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
            tracks.push_back(withNoteOffs(messages));
        }
    }

    // The file's messages are copied into the tracks by now.
    midi.clear();
    song = MidiSong(withMatchedNoteOffs(mergedInTimeOrder(tracks)), std::move(tempo), lengthSeconds);
    return {};
}
} // namespace ravo::render
