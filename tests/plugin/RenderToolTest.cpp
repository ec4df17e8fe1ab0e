// The offline render tool: its tempo map, MIDI reading, block splitting and play head,
// state loading, WAV writing, option parsing, and the built ravo-render run as a user
// would run it. Compiled only when the tool is built (RAVO_RENDER_EXE names it).
#ifdef RAVO_RENDER_EXE

#include "core/GlobalSettings.h"
#include "core/RavoProcessor.h"
#include "standalone/ChildProcess.h"
#include "support/AllocationCounter.h"
#include "support/FileWriteFaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/NoteOnMidiFile.h"
#include "support/ProcessOutput.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"
#include "tools/render/DemoPhrase.h"
#include "tools/render/MidiSong.h"
#include "tools/render/OfflineRenderer.h"
#include "tools/render/RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace ravo::render;

juce::File dataFile(const char* name)
{
    return juce::File(RAVO_TEST_DATA_DIR).getChildFile(name);
}

juce::File scratchFolder()
{
    auto folder = juce::File(ravo::test::testHome()).getChildFile("render-tool");
    folder.createDirectory();
    return folder;
}

// The probe writes its own sample clock into the output, so every frame shows where it
// was rendered.
float probeValue(juce::int64 sample)
{
    return static_cast<float>(sample) * 1.0e-4f;
}

// A stand-in processor that records what a host hands it.
class ProbeProcessor final : public juce::AudioProcessor
{
public:
    struct Block
    {
        juce::int64 firstSample;
        int length;
        juce::AudioPlayHead::PositionInfo position;
    };

    ProbeProcessor()
        : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void prepareToPlay(double rate, int block) override
    {
        preparedRate = rate;
        preparedBlock = block;
        clock = 0;
    }
    void releaseResources() override {}

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const int n = buffer.getNumSamples();
        const auto position = getPlayHead() != nullptr ? getPlayHead()->getPosition() : juce::nullopt;
        blocks.push_back({clock, n, position.hasValue() ? *position : juce::AudioPlayHead::PositionInfo{}});
        for (const auto event : midi)
            events.push_back({clock + event.samplePosition, event.getMessage().getNoteNumber()});
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample(0, i, probeValue(clock + i));
            buffer.setSample(1, i, -probeValue(clock + i));
        }
        clock += n;
        midi.clear();
    }
    using AudioProcessor::processBlock;

    void setStateInformation(const void* data, int size) override
    {
        receivedState.replaceAll(data, static_cast<size_t>(size));
        ++stateLoads;
    }
    void getStateInformation(juce::MemoryBlock&) override {}

    const juce::String getName() const override { return "Probe"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    double preparedRate = 0.0;
    int preparedBlock = 0;
    juce::int64 clock = 0;
    std::vector<Block> blocks;
    std::vector<std::pair<juce::int64, int>> events; // absolute sample, note number
    juce::MemoryBlock receivedState;
    int stateLoads = 0;
};

struct ProbeRig
{
    ProbeRig() : probe(new ProbeProcessor()), renderer(std::unique_ptr<juce::AudioProcessor>(probe)) {}
    ProbeProcessor* probe;
    OfflineRenderer renderer;
};

juce::MidiMessageSequence notesAt(std::initializer_list<std::pair<double, int>> secondsAndKeys)
{
    juce::MidiMessageSequence sequence;
    for (const auto& [seconds, key] : secondsAndKeys)
        sequence.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)), seconds);
    sequence.sort();
    return sequence;
}

TEST(RenderTempoMap, ConvertsBetweenSecondsAndBeatsAcrossTempoChanges)
{
    TempoMap map(120.0);
    map.addChange(4.0, 90.0);
    map.addChange(4.0, 60.0); // same position: replaces 90
    map.addChange(2.0, 30.0); // earlier than the last change: ignored
    map.addChange(6.0, 240.0);
    map.addChange(8.0, 0.0); // no tempo: ignored
    EXPECT_EQ(map.numSegments(), 3);
    EXPECT_EQ(map.initialBpm(), 120.0);

    struct Case
    {
        double seconds, ppq, bpm;
    };
    for (const auto& c : {Case{0.0, 0.0, 120.0}, Case{1.0, 2.0, 120.0}, Case{2.0, 4.0, 60.0},
                          Case{3.0, 5.0, 60.0}, Case{4.0, 6.0, 240.0}, Case{4.5, 8.0, 240.0}})
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_DOUBLE_EQ(map.ppqAt(c.seconds), c.ppq);
        EXPECT_DOUBLE_EQ(map.bpmAt(c.seconds), c.bpm);
        EXPECT_DOUBLE_EQ(map.secondsAt(c.ppq), c.seconds);
    }
}

TEST(RenderMidiSong, FollowsTheFilesTempoChangesUnlessATempoIsGiven)
{
    // Track 0: tempo 100 from the start, 50 from beat 2. Track 1: three notes, a system
    // exclusive message and a track name, which a host does not pass to an instrument.
    juce::MidiMessageSequence tempoTrack, noteTrack;
    tempoTrack.addEvent(juce::MidiMessage::tempoMetaEvent(600000), 0.0);
    tempoTrack.addEvent(juce::MidiMessage::tempoMetaEvent(1200000), 192.0);
    noteTrack.addEvent(juce::MidiMessage::textMetaEvent(3, "lead"), 0.0);
    const juce::uint8 sysex[] = {0x7e, 0x7f, 0x09, 0x01};
    noteTrack.addEvent(juce::MidiMessage::createSysExMessage(sysex, 4), 0.0);
    const std::pair<int, int> notes[] = {{0, 60}, {96, 64}, {288, 67}};
    for (const auto& [tick, key] : notes)
    {
        noteTrack.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(90)), tick);
        noteTrack.addEvent(juce::MidiMessage::noteOff(1, key), tick + 96.0);
    }
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    midi.addTrack(tempoTrack);
    midi.addTrack(noteTrack);
    const auto file = scratchFolder().getChildFile("tempo-change.mid");
    file.deleteFile();
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(midi.writeTo(out));
    }

    struct Case
    {
        double overrideBpm;
        double noteOnSeconds[3];
        double length;
        double bpmAtEnd;
    };
    for (const auto& c : {Case{0.0, {0.0, 0.6, 2.4}, 3.6, 50.0}, Case{120.0, {0.0, 0.5, 1.5}, 2.0, 120.0}})
    {
        SCOPED_TRACE(c.overrideBpm);
        MidiSong song;
        ASSERT_EQ(MidiSong::load(file, c.overrideBpm, song), "");
        const auto& events = song.getEvents();
        ASSERT_EQ(events.getNumEvents(), 6); // the notes only
        int found = 0;
        for (const auto* holder : events)
        {
            ASSERT_TRUE(holder->message.isNoteOnOrOff());
            if (holder->message.isNoteOn())
            {
                EXPECT_NEAR(holder->message.getTimeStamp(), c.noteOnSeconds[found], 1.0e-9);
                EXPECT_NE(holder->noteOffObject, nullptr);
                ++found;
            }
        }
        EXPECT_EQ(found, 3);
        EXPECT_NEAR(song.getLengthSeconds(), c.length, 1.0e-9);
        EXPECT_DOUBLE_EQ(song.getTempo().initialBpm(), c.overrideBpm > 0.0 ? c.overrideBpm : 100.0);
        EXPECT_DOUBLE_EQ(song.getTempo().bpmAt(c.length), c.bpmAtEnd);
    }

    // The committed file the tool tests play: 100 beats per minute, two beats long.
    MidiSong song;
    ASSERT_EQ(MidiSong::load(dataFile("render-short.mid"), 0.0, song), "");
    EXPECT_DOUBLE_EQ(song.getTempo().initialBpm(), 100.0);
    EXPECT_NEAR(song.getLengthSeconds(), 1.2, 1.0e-9);
}

// The song is what the framework's own reading gives when every track's events are added
// to one sequence, sorted and their notes matched: the same events in the same order, the
// same note-offs inserted where a key is struck again before its release, and every note
// matched with the same note-off. Three tracks of events on few keys and ticks, so that
// tracks interleave and collide at every tick.
TEST(RenderMidiSong, MergesTracksAndMatchesNotesAsTheFrameworkDoes)
{
    juce::Random random(47);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    for (int track = 0; track < 3; ++track)
    {
        juce::MidiMessageSequence sequence;
        for (int i = 0; i < 300; ++i)
        {
            const int channel = 1 + random.nextInt(2);
            const int key = 60 + random.nextInt(3);
            const int kind = random.nextInt(10);
            auto message = kind < 5
                               ? juce::MidiMessage::noteOn(channel, key, static_cast<juce::uint8>(1 + kind))
                           : kind < 8 ? juce::MidiMessage::noteOff(channel, key)
                           : kind < 9 ? juce::MidiMessage::noteOn(channel, key, static_cast<juce::uint8>(0))
                                      : juce::MidiMessage::controllerEvent(channel, key, 5);
            sequence.addEvent(message, static_cast<double>(random.nextInt(40)));
        }
        sequence.sort();
        midi.addTrack(sequence);
    }
    const auto file = scratchFolder().getChildFile("interleaved.mid");
    file.deleteFile();
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(midi.writeTo(out));
    }

    juce::MidiMessageSequence expected;
    {
        juce::FileInputStream in(file);
        juce::MidiFile read;
        ASSERT_TRUE(read.readFrom(in, true));
        const TempoMap tempo(120.0);
        for (int t = 0; t < read.getNumTracks(); ++t)
            for (const auto* holder : *read.getTrack(t))
                if (!holder->message.isMetaEvent())
                {
                    auto message = holder->message;
                    message.setTimeStamp(tempo.secondsAt(message.getTimeStamp() / 96.0));
                    expected.addEvent(message);
                }
        expected.sort();
        expected.updateMatchedPairs();
    }

    MidiSong song;
    ASSERT_EQ(MidiSong::load(file, 120.0, song), "");
    const auto& events = song.getEvents();
    ASSERT_EQ(events.getNumEvents(), expected.getNumEvents());
    ASSERT_GT(expected.getNumEvents(), 900) << "some note-offs are inserted";
    for (int i = 0; i < events.getNumEvents(); ++i)
    {
        const auto* actual = events.getEventPointer(i);
        const auto* wanted = expected.getEventPointer(i);
        ASSERT_EQ(actual->message.getTimeStamp(), wanted->message.getTimeStamp()) << i;
        ASSERT_EQ(actual->message.getDescription(), wanted->message.getDescription()) << i;
        const auto matched = [](const juce::MidiMessageSequence& sequence, int index)
        { return sequence.getIndexOf(sequence.getEventPointer(index)->noteOffObject); };
        ASSERT_EQ(matched(events, i), matched(expected, i)) << i;
    }
}

TEST(RenderMidiSong, RejectsMissingAndMalformedFilesNamingThem)
{
    const auto folder = scratchFolder();
    const auto empty = folder.getChildFile("empty.mid");
    const auto text = folder.getChildFile("text.mid");
    const auto noDivision = folder.getChildFile("no-division.mid");
    empty.replaceWithText("");
    text.replaceWithText("This is not a MIDI file.\n");
    const char header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 0}; // type 1, no tracks
    noDivision.replaceWithData(header, sizeof(header));

    struct Case
    {
        juce::File file;
        const char* message;
    };
    for (const auto& c :
         {Case{folder.getChildFile("absent.mid"), "MIDI file not found"}, Case{empty, "malformed MIDI file"},
          Case{text, "malformed MIDI file"}, Case{dataFile("render-truncated.mid"), "malformed MIDI file"},
          Case{noDivision, "time division is 0"}})
    {
        SCOPED_TRACE(c.file.getFileName());
        MidiSong song;
        const auto error = MidiSong::load(c.file, 0.0, song);
        EXPECT_TRUE(error.contains(c.message)) << error;
        EXPECT_TRUE(error.contains(c.file.getFileName())) << error;
    }
}

// Building a song holds a few hundred bytes for each event: a file of note-ons at one tick
// as large as the tool reads (eleven million) took 3.2 GB. A file of more events than the
// tool plays is refused before it is read, saying so; one of as many is played.
TEST(RenderMidiSong, RefusesAFileOfMoreEventsThanItPlaysSayingSo)
{
    const auto file = scratchFolder().getChildFile("dense.mid");
    // Each file's end-of-track event counts as one of its events.
    for (const auto noteOns : {MidiSong::maximumEvents - 1, MidiSong::maximumEvents})
    {
        SCOPED_TRACE(noteOns);
        const auto bytes = ravo::test::noteOnsAtOneTick(noteOns);
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        MidiSong song;
        const auto error = MidiSong::load(file, 0.0, song);
        if (noteOns < MidiSong::maximumEvents)
        {
            EXPECT_EQ(error, "");
            // Every note-on but the first meets the one before it unmatched: a note-off each.
            EXPECT_EQ(static_cast<size_t>(song.getEvents().getNumEvents()), 2 * noteOns - 1);
        }
        else
        {
            EXPECT_TRUE(error.contains("more than " + juce::String(MidiSong::maximumEvents) + " events"))
                << error;
            EXPECT_TRUE(error.contains(file.getFileName())) << error;
            EXPECT_EQ(song.getEvents().getNumEvents(), 0);
        }
    }
}

TEST(RenderDemoPhrase, IsEightBarsOfMatchedPolyphonicNotes)
{
    const double bpm = 96.0;
    const auto phrase = makeDemoPhrase(bpm);
    const double end = demoPhraseBeats * 60.0 / bpm;

    int sounding = 0, mostSounding = 0;
    std::set<int> velocities;
    for (const auto* holder : phrase)
    {
        const auto& message = holder->message;
        EXPECT_GE(message.getTimeStamp(), 0.0);
        EXPECT_LE(message.getTimeStamp(), end);
        if (message.isNoteOn())
        {
            ASSERT_NE(holder->noteOffObject, nullptr);
            velocities.insert(message.getVelocity());
            mostSounding = std::max(mostSounding, ++sounding);
        }
        else if (message.isNoteOff())
            --sounding;
    }
    EXPECT_EQ(sounding, 0);
    EXPECT_GE(mostSounding, 5);
    EXPECT_GE(velocities.size(), 8u);
}

TEST(OfflineRendererProbe, HandsEachEventToTheBlockHoldingItsSample)
{
    ProbeRig rig;
    // At 1000 Hz: sample 0 (also for a slightly early event), 63, 64 and 299 are inside
    // the 300-frame rendering; 300 and later are not.
    const auto events =
        notesAt({{-0.01, 1}, {0.0, 2}, {0.063, 3}, {0.0637, 4}, {0.299, 5}, {0.3, 6}, {5.0, 7}});
    rig.renderer.prepare({1000.0, 64}, TempoMap(120.0), events);
    EXPECT_EQ(rig.probe->preparedRate, 1000.0);
    EXPECT_EQ(rig.probe->preparedBlock, 64);

    // Two calls: the second continues where the first stopped.
    juce::AudioBuffer<float> first(2, 200), second(2, 100);
    rig.renderer.render(events, first);
    rig.renderer.render(events, second);
    EXPECT_EQ(rig.renderer.getRenderedFrames(), 300);

    const std::vector<int> expectedLengths{64, 64, 64, 8, 64, 36};
    ASSERT_EQ(rig.probe->blocks.size(), expectedLengths.size());
    for (size_t b = 0; b < expectedLengths.size(); ++b)
    {
        SCOPED_TRACE(b);
        const auto& block = rig.probe->blocks[b];
        EXPECT_EQ(block.length, expectedLengths[b]);
        const auto& position = block.position;
        EXPECT_EQ(position.getTimeInSamples().orFallback(-1), block.firstSample);
        EXPECT_DOUBLE_EQ(position.getPpqPosition().orFallback(-1.0),
                         static_cast<double>(block.firstSample) * 0.002);
        EXPECT_EQ(position.getBpm().orFallback(0.0), 120.0);
        EXPECT_TRUE(position.getIsPlaying());
        const auto signature =
            position.getTimeSignature().orFallback(juce::AudioPlayHead::TimeSignature{0, 0});
        EXPECT_EQ(signature.numerator, 4);
        EXPECT_EQ(signature.denominator, 4);
    }

    const std::vector<std::pair<juce::int64, int>> expectedEvents{{0, 1}, {0, 2}, {63, 3}, {64, 4}, {299, 5}};
    EXPECT_EQ(rig.probe->events, expectedEvents);

    for (int i = 0; i < 300; ++i)
    {
        const auto& buffer = i < 200 ? first : second;
        const int at = i < 200 ? i : i - 200;
        ASSERT_EQ(buffer.getSample(0, at), probeValue(i)) << i;
        ASSERT_EQ(buffer.getSample(1, at), -probeValue(i)) << i;
    }
}

// Many events at one sample, of every size (a system exclusive message among them), reach
// the block in the order of the sequence.
TEST(OfflineRendererProbe, DenseBlockKeepsItsEventsInOrder)
{
    ProbeRig rig;
    juce::MidiMessageSequence events;
    std::vector<std::pair<juce::int64, int>> expected;
    const juce::uint8 sysex[] = {0x7d, 0x01, 0x02};
    for (int i = 0; i < 3000; ++i)
    {
        const int value = i % 100;
        const auto message = i % 7 == 0   ? juce::MidiMessage::programChange(1, value)
                             : i % 5 == 0 ? juce::MidiMessage::controllerEvent(2, value, 64)
                             : i == 1234  ? juce::MidiMessage::createSysExMessage(sysex, 3)
                                          : juce::MidiMessage::noteOn(1, value, static_cast<juce::uint8>(90));
        events.addEvent(message, i < 2000 ? 0.01 : 0.02);
        expected.push_back({i < 2000 ? 10 : 20, message.getNoteNumber()});
    }
    rig.renderer.prepare({1000.0, 64}, TempoMap(120.0), events);
    juce::AudioBuffer<float> block(2, 64);
    rig.renderer.render(events, block);
    EXPECT_EQ(rig.probe->events, expected);
}

TEST(OfflineRendererProbe, PlayHeadFollowsTheTempoMapFromBlockToBlock)
{
    ProbeRig rig;
    TempoMap tempo(120.0);
    tempo.addChange(4.0, 60.0);
    rig.renderer.prepare({1000.0, 500}, tempo, {});
    juce::AudioBuffer<float> audio(2, 5000);
    rig.renderer.render({}, audio);

    struct Expected
    {
        double ppq, bpm, barStart;
        juce::int64 bar;
    };
    const Expected expected[] = {{0.0, 120, 0, 0}, {1.0, 120, 0, 0}, {2.0, 120, 0, 0}, {3.0, 120, 0, 0},
                                 {4.0, 60, 4, 1},  {4.5, 60, 4, 1},  {5.0, 60, 4, 1},  {5.5, 60, 4, 1},
                                 {6.0, 60, 4, 1},  {6.5, 60, 4, 1}};
    ASSERT_EQ(rig.probe->blocks.size(), std::size(expected));
    for (size_t b = 0; b < std::size(expected); ++b)
    {
        SCOPED_TRACE(b);
        const auto& position = rig.probe->blocks[b].position;
        EXPECT_DOUBLE_EQ(position.getPpqPosition().orFallback(-1.0), expected[b].ppq);
        EXPECT_DOUBLE_EQ(position.getBpm().orFallback(0.0), expected[b].bpm);
        EXPECT_DOUBLE_EQ(position.getPpqPositionOfLastBarStart().orFallback(-1.0), expected[b].barStart);
        EXPECT_EQ(position.getBarCount().orFallback(-1), expected[b].bar);
    }
}

TEST(OfflineRendererProbe, RenderToWavWritesWholeBlocksAndReadsBackTheSameAudio)
{
    ProbeRig rig;
    rig.renderer.prepare({1000.0, 64}, TempoMap(120.0), {});

    // A longer file already there must be replaced, not appended to.
    const auto file = scratchFolder().getChildFile("probe.wav");
    file.replaceWithText(juce::String::repeatedString("old", 100000));

    std::vector<juce::int64> progress;
    const auto error = rig.renderer.renderToWav({}, 2500, file,
                                                [&](juce::int64 done, juce::int64 total)
                                                {
                                                    EXPECT_EQ(total, 2500);
                                                    progress.push_back(done);
                                                });
    ASSERT_EQ(error, "");

    // Stretches of whole blocks: the processor sees the same 64-sample blocks as in one
    // run, only the very last one is short.
    for (size_t b = 0; b + 1 < rig.probe->blocks.size(); ++b)
        ASSERT_EQ(rig.probe->blocks[b].length, 64) << b;
    EXPECT_EQ(rig.probe->blocks.back().length, 2500 % 64);
    EXPECT_EQ(progress, (std::vector<juce::int64>{1024, 2048, 2500}));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    EXPECT_EQ(reader->sampleRate, 1000.0);
    ASSERT_EQ(reader->lengthInSamples, 2500);

    juce::AudioBuffer<float> back(2, 2500);
    ASSERT_TRUE(reader->read(&back, 0, 2500, 0, true, true));
    const float step = 1.0f / 8388608.0f; // one 24-bit step
    for (int i = 0; i < 2500; ++i)
    {
        ASSERT_NEAR(back.getSample(0, i), probeValue(i), step) << i;
        ASSERT_NEAR(back.getSample(1, i), -probeValue(i), step) << i;
    }
}

TEST(OfflineRendererProbe, LoadsStateBlocksAndXmlPresetsAndReportsBadFiles)
{
    const auto folder = scratchFolder();

    // A preset as a text editor may leave it: byte-order mark and blank line first.
    const auto preset = folder.getChildFile("lead.qnp");
    const char presetText[] = "\xef\xbb\xbf\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<RAVO_SETTINGS Volume=\"0.25\" Module0=\"3\"/>\r\n";
    preset.replaceWithData(presetText, sizeof(presetText) - 1);
    {
        ProbeRig rig;
        ASSERT_EQ(rig.renderer.loadStateFile(preset), "");
        const auto xml = juce::AudioProcessor::getXmlFromBinary(
            rig.probe->receivedState.getData(), static_cast<int>(rig.probe->receivedState.getSize()));
        ASSERT_NE(xml, nullptr);
        EXPECT_TRUE(xml->hasTagName("RAVO_SETTINGS"));
        EXPECT_EQ(xml->getDoubleAttribute("Volume"), 0.25);
        EXPECT_EQ(xml->getIntAttribute("Module0"), 3);
    }

    // A host state block goes to the processor byte for byte.
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("RAVO_SETTINGS"), blob);
    blob.append("\x01\x02", 2);
    const auto state = folder.getChildFile("saved.state");
    state.replaceWithData(blob.getData(), blob.getSize());
    {
        ProbeRig rig;
        ASSERT_EQ(rig.renderer.loadStateFile(state), "");
        EXPECT_EQ(rig.probe->receivedState, blob);
    }

    const auto broken = folder.getChildFile("broken.qnp");
    broken.replaceWithText("<RAVO_SETTINGS Volume=\"0.2");
    const auto cut = folder.getChildFile("cut.qnp");
    cut.replaceWithText("<RAVO");
    const auto empty = folder.getChildFile("empty.state");
    empty.replaceWithText("");
    // XML that would hang the framework's parser (a processing instruction inside the
    // element, text after it) or crash it (nesting deep enough to exhaust the stack).
    const auto instruction = folder.getChildFile("instruction.qnp");
    instruction.replaceWithText(
        "<RAVO_SETTINGS Volume=\"0.9\">e<?xml version=\"1.0\"?>\r\ntext<a/></RAVO_SETTINGS>");
    const auto nested = folder.getChildFile("nested.qnp");
    nested.replaceWithText("<RAVO_SETTINGS Volume=\"0.9\">" + juce::String::repeatedString("<a>", 200000) +
                           "</RAVO_SETTINGS>");
    struct Case
    {
        juce::File file;
        const char* message;
    };
    for (const auto& c : {Case{broken, "malformed XML"}, Case{cut, "malformed XML"}, Case{empty, "empty"},
                          Case{folder.getChildFile("absent.qnp"), "not found"},
                          Case{instruction, "malformed XML"}, Case{nested, "malformed XML"}})
    {
        SCOPED_TRACE(c.file.getFileName());
        ProbeRig rig;
        const auto error = rig.renderer.loadStateFile(c.file);
        EXPECT_TRUE(error.contains(c.message)) << error;
        EXPECT_TRUE(error.contains(c.file.getFileName())) << error;
        EXPECT_EQ(rig.probe->stateLoads, 0);
    }
}

TEST(OfflineRendererRavo, RendersTheDemoPhraseThroughTheProcessorWithoutAllocating)
{
    const double rate = 48000.0, bpm = 140.0;
    const auto phrase = makeDemoPhrase(bpm);
    OfflineRenderer renderer;
    ASSERT_NE(dynamic_cast<RavoProcessor*>(&renderer.getProcessor()), nullptr);
    renderer.prepare({rate, 256}, TempoMap(bpm), phrase);

    const int frames = static_cast<int>(std::ceil((demoPhraseBeats * 60.0 / bpm + 0.5) * rate));
    juce::AudioBuffer<float> audio(2, frames);
    audio.clear();

    ravo::test::AllocationCounter counter;
    counter.start();
    renderer.render(phrase, audio);
    counter.stop();
    EXPECT_TRUE(counter.clean()) << counter.allocations() << " allocations, " << counter.frees() << " frees";

    EXPECT_EQ(renderer.getRenderedFrames(), frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(std::isfinite(audio.getSample(ch, i))) << ch << " " << i;
}

// The hiss, the chorus noise and the effects draw random numbers; with a seed the same
// options give the same audio, without one two renders differ.
TEST(OfflineRendererRavo, ASeedMakesRendersRepeatExactly)
{
    const double rate = 48000.0, bpm = 120.0;
    const auto phrase = makeDemoPhrase(bpm);
    const int frames = static_cast<int>(rate);

    const auto renderWith = [&](std::optional<juce::int64> seed)
    {
        OfflineRenderer renderer;
        renderer.prepare({rate, 256, seed}, TempoMap(bpm), phrase);
        juce::AudioBuffer<float> audio(2, frames);
        audio.clear();
        renderer.render(phrase, audio);
        return audio;
    };
    const auto same = [](const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch),
                            sizeof(float) * static_cast<size_t>(a.getNumSamples())) != 0)
                return false;
        return true;
    };

    EXPECT_TRUE(same(renderWith(7), renderWith(7)));
    // Whatever was built in the process before (here another instance, whose voices move
    // the process-wide generator of starting phases on) changes nothing in a seeded render.
    const auto first = renderWith(7);
    {
        RavoProcessor meanwhile;
    }
    EXPECT_TRUE(same(first, renderWith(7)));
    EXPECT_FALSE(same(renderWith(7), renderWith(8)));
    EXPECT_FALSE(same(renderWith(std::nullopt), renderWith(std::nullopt)));

    RenderOptions options;
    ASSERT_EQ(RenderOptions::parse({"--seed", "-42"}, juce::File("/tmp"), options), "");
    EXPECT_EQ(options.randomSeed, std::optional<juce::int64>(-42));
}

TEST(RenderOptions, FillsDefaultsAndTakesPathsFromTheWorkingFolder)
{
    const juce::File cwd("/work/songs");
    RenderOptions options;

    ASSERT_EQ(RenderOptions::parse({}, cwd, options), "");
    EXPECT_FALSE(options.hasMidiFile);
    EXPECT_FALSE(options.hasStateFile);
    EXPECT_FALSE(options.showHelp);
    EXPECT_EQ(options.outputFile, cwd.getChildFile("ravo-demo.wav"));
    EXPECT_EQ(options.sampleRate, 48000.0);
    EXPECT_EQ(options.blockSize, 256);
    EXPECT_EQ(options.tempoBpm, 0.0);
    EXPECT_EQ(options.seconds, 0.0);

    // Named after the MIDI file, but written to the working folder.
    ASSERT_EQ(RenderOptions::parse({"--midi", "takes/verse.mid"}, cwd, options), "");
    EXPECT_EQ(options.midiFile, cwd.getChildFile("takes/verse.mid"));
    EXPECT_EQ(options.outputFile, cwd.getChildFile("verse.wav"));

    ASSERT_EQ(
        RenderOptions::parse({"--midi=/tmp/a.mid", "--out", "mix/b.wav", "--rate=44100", "--block", "100",
                              "--tempo", "92.5", "--seconds=2.5", "--state", "lead.qnp", "--help"},
                             cwd, options),
        "");
    EXPECT_EQ(options.midiFile, juce::File("/tmp/a.mid"));
    EXPECT_EQ(options.outputFile, cwd.getChildFile("mix/b.wav"));
    EXPECT_EQ(options.stateFile, cwd.getChildFile("lead.qnp"));
    EXPECT_TRUE(options.hasStateFile);
    EXPECT_EQ(options.sampleRate, 44100.0);
    EXPECT_EQ(options.blockSize, 100);
    EXPECT_EQ(options.tempoBpm, 92.5);
    EXPECT_EQ(options.seconds, 2.5);
    EXPECT_TRUE(options.showHelp);
}

TEST(RenderOptions, RejectsBadOptionsWithAClearMessage)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[] = {
        // clang-format off
        { { "--frobnicate" }, "unknown option --frobnicate" },
        { { "song.mid" }, "unexpected argument song.mid" },
        { { "--midi" }, "--midi needs a value" },
        { { "--out=" }, "--out needs a value" },
        { { "--rate", "fast" }, "--rate needs a number, not fast" },
        { { "--rate", "48000x" }, "--rate needs a number" },
        { { "--rate", "100" }, "--rate must be between 8000 and 384000" },
        { { "--rate", "44100.5" }, "--rate must be a whole number" },
        { { "--block", "0" }, "--block must be between 1 and 65536" },
        { { "--block", "12.5" }, "--block must be a whole number" },
        { { "--tempo", "-5" }, "--tempo must be between 1 and 999" },
        { { "--tempo", "nan" }, "--tempo needs a number" },
        { { "--seconds", "0" }, "--seconds must be above 0" },
        { { "--seconds", "7200" }, "--seconds must be between 0 and 3600" },
        { { "--seed", "1.5" }, "--seed must be a whole number" },
        { { "--seed", "1e300" }, "--seed must be a whole number" },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        RenderOptions options;
        const auto error = RenderOptions::parse(c.arguments, juce::File("/tmp"), options);
        EXPECT_TRUE(error.startsWith(c.message)) << error;
    }
}

// The built tool, run as a user runs it.
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun runTool(const juce::StringArray& arguments)
{
    juce::StringArray command{RAVO_RENDER_EXE};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command))
        return {-1, "could not start " RAVO_RENDER_EXE};
    ToolRun run;
    run.output = ravo::test::outputOnceEnded(process, RAVO_RENDER_EXE);
    run.exitCode = static_cast<int>(process.getExitCode());
    return run;
}

struct WavHeader
{
    bool riffWave = false;
    int channels = 0, bitsPerSample = 0, blockAlign = 0;
    juce::uint32 sampleRate = 0;
    juce::int64 frames = -1;
};

// Reads the header fields by hand, the way any other program would see the file.
WavHeader readWavHeader(const juce::File& file)
{
    juce::MemoryBlock data;
    WavHeader header;
    if (!file.loadFileAsData(data) || data.getSize() < 12)
        return header;
    const auto* bytes = static_cast<const char*>(data.getData());
    header.riffWave = std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0;

    for (size_t at = 12; at + 8 <= data.getSize();)
    {
        const auto size = juce::ByteOrder::littleEndianInt(bytes + at + 4);
        const char* body = bytes + at + 8;
        if (std::memcmp(bytes + at, "fmt ", 4) == 0)
        {
            header.channels = juce::ByteOrder::littleEndianShort(body + 2);
            header.sampleRate = juce::ByteOrder::littleEndianInt(body + 4);
            header.blockAlign = juce::ByteOrder::littleEndianShort(body + 12);
            header.bitsPerSample = juce::ByteOrder::littleEndianShort(body + 14);
        }
        else if (std::memcmp(bytes + at, "data", 4) == 0 && header.blockAlign > 0)
            header.frames = static_cast<juce::int64>(size) / header.blockAlign;
        at += 8 + size + (size & 1);
    }
    return header;
}

TEST(RenderToolProgram, WritesA24BitStereoWavOfTheRequestedLength)
{
    const auto folder = scratchFolder();
    const auto shortMidi = dataFile("render-short.mid").getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        juce::uint32 rate;
        juce::int64 frames;
    };
    const Case cases[] = {
        // The file's own tempo (100 bpm, two beats) plus the 3 s tail: 4.2 s.
        // clang-format off
        { "short.wav", { "--midi", shortMidi, "--rate", "22050", "--block", "100" }, 22050, 92610 },
        // Given a tempo, the file plays at it: two beats at 50 bpm plus the tail, 5.4 s.
        { "slow.wav", { "--midi", shortMidi, "--tempo", "50" }, 48000, 259200 },
        { "demo.wav", { "--seconds", "0.5", "--rate", "44100" }, 44100, 22050 },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto out = folder.getChildFile(c.name);
        out.deleteFile();
        auto arguments = c.arguments;
        arguments.addArray({"--out", out.getFullPathName()});

        const auto run = runTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.output.contains(out.getFullPathName())) << run.output;

        const auto header = readWavHeader(out);
        EXPECT_TRUE(header.riffWave);
        EXPECT_EQ(header.channels, 2);
        EXPECT_EQ(header.bitsPerSample, 24);
        EXPECT_EQ(header.blockAlign, 6);
        EXPECT_EQ(header.sampleRate, c.rate);
        EXPECT_EQ(header.frames, c.frames);
    }
}

// An offline tool fetches nothing and writes no notifications cache, even where the
// maker-wide settings name a server (the tests' environment names another).
TEST(RenderToolProgram, FetchesNoNotificationsWhateverTheSettingsName)
{
    ravo::test::LoopbackHttpServer server("<QN_NEWS latest=\"2.0.0\" id=\"ravo-update-20\"/>");
    vortel::GlobalSettings store;
    store.loadGlobal();
    store.setNotificationsServer(server.address());
    store.saveGlobal();
    const auto cache = store.getNotificationsCacheFile();
    cache.deleteFile();

    const auto out = scratchFolder().getChildFile("offline.wav");
    const auto run = runTool({"--seconds", "0.1", "--out", out.getFullPathName()});

    store.loadGlobal();
    store.setNotificationsServer({});
    store.saveGlobal();

    ASSERT_EQ(run.exitCode, 0) << run.output;
    // A connection the tool made before it ended may still wait for the server's accept.
    ASSERT_TRUE(server.catchUp(ravo::test::hungTestLimit));
    EXPECT_EQ(server.connections(), 0);
    EXPECT_FALSE(cache.exists());
}

TEST(RenderToolProgram, FailsWithExitCode2AndAMessageOnBadInput)
{
    const auto out = scratchFolder().getChildFile("never.wav");
    out.deleteFile();
    const auto outArgument = "--out=" + out.getFullPathName();
    // Files that read well but hold no state of Ravo's: rendering them with the defaults
    // would pass for success.
    const auto junk = scratchFolder().getChildFile("junk.state");
    junk.replaceWithText("VC2!junk that is no state block");
    const auto foreign = scratchFolder().getChildFile("foreign.qnp");
    foreign.replaceWithText("<OTHER_SYNTH Volume=\"0.5\"/>");
    // Paths that are no regular file, or one larger than any state or song: read like a file,
    // a FIFO would hold the tool for ever and the others would fill the memory.
    const auto fifo = scratchFolder().getChildFile("fifo-" + juce::Uuid().toDashedString());
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = scratchFolder().getChildFile("zero-" + juce::Uuid().toDashedString());
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(zero, true));
    const auto huge = scratchFolder().getChildFile("huge-" + juce::Uuid().toDashedString());
    ASSERT_TRUE(huge.create().wasOk());
    ASSERT_EQ(::truncate(huge.getFullPathName().toRawUTF8(), off_t{100} * 1024 * 1024 * 1024), 0);

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[] = {
        // clang-format off
        { { "--midi", dataFile("render-truncated.mid").getFullPathName(), outArgument }, "malformed MIDI file" },
        { { "--midi", scratchFolder().getChildFile("absent.mid").getFullPathName(), outArgument }, "MIDI file not found" },
        { { "--rate", "banana", outArgument }, "--rate needs a number" },
        { { "--state", scratchFolder().getChildFile("absent.qnp").getFullPathName(), outArgument }, "state file not found" },
        { { "--state", junk.getFullPathName(), outArgument }, "no Ravo state in the state file" },
        { { "--state", foreign.getFullPathName(), outArgument }, "no Ravo state: " },
        { { "--state", fifo.getFullPathName(), outArgument }, "is not a regular file" },
        { { "--state", zero.getFullPathName(), outArgument }, "is not a regular file" },
        { { "--state", huge.getFullPathName(), outArgument }, "is larger than" },
        { { "--midi", fifo.getFullPathName(), outArgument }, "is not a regular file" },
        { { "--midi", zero.getFullPathName(), outArgument }, "is not a regular file" },
        { { "--midi", huge.getFullPathName(), outArgument }, "is larger than" },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        const auto run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.output.contains("ravo-render: ")) << run.output;
        EXPECT_TRUE(run.output.contains(c.message)) << run.output;
        EXPECT_FALSE(out.exists());
    }

    const auto help = runTool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith("Usage: ravo-render")) << help.output;
    for (const auto& file : {fifo, zero, huge})
        file.deleteFile();
}

// `--out /dev/stdout` into a pipe: the WAV file goes into the pipe as a stream, its header
// first and already holding the audio's length, byte for byte the file the same options
// write to a disk; the tool's own words go to standard error.
TEST(RenderToolProgram, WritesIntoAPipeOnItsStandardOutputAsItWouldToAFile)
{
    const auto folder = scratchFolder();
    const juce::StringArray options{"--seconds", "0.5", "--rate", "44100", "--seed", "7"};
    const auto onDisk = folder.getChildFile("on-disk.wav");
    auto toFile = options;
    toFile.addArray({"--out", onDisk.getFullPathName()});
    ASSERT_EQ(runTool(toFile).exitCode, 0);

    auto toPipe = options;
    toPipe.insert(0, RAVO_RENDER_EXE);
    toPipe.addArray({"--out", "/dev/stdout"});
    juce::ChildProcess process;
    ASSERT_TRUE(process.start(toPipe, juce::ChildProcess::wantStdOut));
    // The WAV file is larger than the pipe holds, so it is read while the tool runs, on a
    // thread of its own: a tool that never ended would hold that read for ever, and is
    // killed once the limit of a hung test has passed.
    juce::MemoryOutputStream piped;
    std::atomic<bool> drained{false};
    std::thread reading(
        [&]
        {
            char buffer[65536];
            for (int got; (got = process.readProcessOutput(buffer, sizeof(buffer))) > 0;)
                piped.write(buffer, static_cast<size_t>(got));
            drained = true;
        });
    const bool ended = ravo::test::waitUntil([&] { return drained.load(); }) &&
                       process.waitForProcessToFinish(ravo::test::hungTestLimitMs);
    if (!ended)
        process.kill();
    reading.join();
    ASSERT_TRUE(ended) << "the tool had not ended after the limit of a hung test, and was killed";
    EXPECT_EQ(process.getExitCode(), 0u);

    juce::MemoryBlock expected;
    ASSERT_TRUE(onDisk.loadFileAsData(expected));
    EXPECT_EQ(piped.getMemoryBlock(), expected)
        << piped.getDataSize() << " bytes through the pipe, " << expected.getSize() << " in the file";
    const auto fromPipe = folder.getChildFile("from-pipe.wav");
    ASSERT_TRUE(fromPipe.replaceWithData(piped.getData(), piped.getDataSize()));
    EXPECT_EQ(readWavHeader(fromPipe).frames, 22050);
    onDisk.deleteFile();
    fromPipe.deleteFile();
}

// Stopped by Ctrl-C or SIGTERM mid-render, the tool ends as the signal ends a program and
// leaves nothing of its hidden temporary file, which grows with the audio rendered.
TEST(RenderToolProgram, StoppedBySigintOrSigtermLeavesNoTemporaryFile)
{
    for (const int signal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signal);
        const auto folder = scratchFolder().getChildFile("stopped-" + juce::Uuid().toDashedString());
        ASSERT_TRUE(folder.createDirectory());
        const auto out = folder.getChildFile("long.wav");
        ravo::test::ChildProcess tool(
            {RAVO_RENDER_EXE, "--seconds", "3000", "--out", out.getFullPathName().toStdString()}, {},
            "/dev/null");

        const auto temporaryHasAudio = [&]
        {
            for (const auto& entry :
                 juce::RangedDirectoryIterator(folder, false, ".long.wav.partial-*", juce::File::findFiles,
                                               juce::File::FollowSymlinks::no))
                if (entry.getFileSize() > 0)
                    return true;
            return false;
        };
        ASSERT_TRUE(ravo::test::waitFor(temporaryHasAudio, ravo::test::hungTestLimit))
            << "the render never began";
        ASSERT_TRUE(tool.stop(signal, ravo::test::hungTestLimit));

        EXPECT_TRUE(WIFSIGNALED(tool.rawStatus()) && WTERMSIG(tool.rawStatus()) == signal)
            << "status " << tool.rawStatus();
        EXPECT_EQ(ravo::test::namesIn(folder), juce::StringArray()) << "nothing is left";
        folder.deleteRecursively();
    }
}

// --out writes only at a free name or over a regular file. A folder, a FIFO, a device node
// of its own and a link to the system's null device are refused with a message and exit
// code 1, and stay as they were; a regular file is replaced by the new WAV file.
TEST(RenderToolProgram, OutReplacesOnlyARegularFileAndRefusesAnythingElse)
{
    const auto folder = scratchFolder().getChildFile("out-" + juce::Uuid().toDashedString());
    ASSERT_TRUE(folder.createDirectory());
    const auto path = [](const juce::File& f) { return f.getFullPathName().toRawUTF8(); };

    struct Case
    {
        const char* name;
        std::function<bool(const juce::File&)> make;
        mode_t kind;
        const char* refusal; // empty when the file is written
    };
    const Case cases[] = {
        {"old.wav", [](const juce::File& f) { return f.replaceWithText("an old take"); }, S_IFREG, ""},
        {"folder.wav", [](const juce::File& f) { return f.createDirectory().wasOk(); }, S_IFDIR,
         "it is a folder"},
        {"fifo.wav", [&](const juce::File& f) { return ::mkfifo(path(f), 0600) == 0; }, S_IFIFO,
         "not a regular file"},
        {"device.wav",
         [&](const juce::File& f) { return ::mknod(path(f), S_IFCHR | 0666, makedev(1, 3)) == 0; }, S_IFCHR,
         "not a regular file"},
        {"null.wav", [&](const juce::File& f) { return ::symlink("/dev/null", path(f)) == 0; }, S_IFLNK,
         "not a regular file"},
    };
    int made = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto out = folder.getChildFile(c.name);
        if (!c.make(out))
        {
            // Only root makes device nodes.
            EXPECT_EQ(c.kind, static_cast<mode_t>(S_IFCHR)) << "could not make " << c.name;
            continue;
        }
        ++made;
        struct stat before
        {
        };
        ASSERT_EQ(::lstat(path(out), &before), 0);

        const auto run = runTool({"--seconds", "0.1", "--out", out.getFullPathName()});

        struct stat after
        {
        };
        ASSERT_EQ(::lstat(path(out), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, c.kind);
        if (juce::String(c.refusal).isEmpty())
        {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(readWavHeader(out).riffWave);
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(run.output.contains("ravo-render: ")) << run.output;
        EXPECT_TRUE(run.output.contains(c.refusal)) << run.output;
        EXPECT_FALSE(run.output.contains("wrote")) << run.output;
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same " << c.name << " is still there";
    }
    struct stat null
    {
    };
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), made)
        << "nothing is left beside them";
    folder.deleteRecursively();
}
} // namespace

#endif // RAVO_RENDER_EXE
