// The render tool on dense MIDI: reading a file of many note-ons at one tick, spread over
// two tracks whose events interleave, and handing them to one block. Both steps should
// grow in line with the events; the arguments (10,000 to 100,000 note-ons) show whether
// they do. The processor is a stand-in that does nothing, so that only the tool is timed.
// Beside them, the memory a load takes at its limits: a file of as many events as the
// tool plays, and one as large as it reads, all note-ons of one key at one tick.
#include "BenchEnvironment.h"
#include "boundary/CheckedFileReader.h"
#include "tests/support/NoteOnMidiFile.h"
#include "tools/render/MidiSong.h"
#include "tools/render/OfflineRenderer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace
{
using namespace ravo::render;

class SilentProcessor final : public juce::AudioProcessor
{
public:
    SilentProcessor()
        : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        events += midi.getNumEvents();
        buffer.clear();
        midi.clear();
    }
    using AudioProcessor::processBlock;
    void setStateInformation(const void*, int) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    const juce::String getName() const override { return "Silent"; }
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

    juce::int64 events = 0;
};

// Two tracks of note-ons cycling through the keys: all at tick 0 (one block holds them
// all), or one to a tick with the second track's between the first's (the merge puts each
// in place among the other track's).
juce::File denseFile(int noteOns, bool interleaved)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    for (int track = 0; track < 2; ++track)
    {
        juce::MidiMessageSequence sequence;
        for (int i = track; i < noteOns; i += 2)
            sequence.addEvent(juce::MidiMessage::noteOn(1, 36 + i % 48, static_cast<juce::uint8>(100)),
                              interleaved ? static_cast<double>(i) : 0.0);
        midi.addTrack(sequence);
    }
    auto file = juce::File::createTempFile(".mid");
    juce::FileOutputStream out(file);
    midi.writeTo(out);
    return file;
}

void BM_RenderLoadDenseMidi(benchmark::State& state)
{
    ravo::bench::initialiseFramework();
    const auto file = denseFile(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
    {
        MidiSong song;
        MidiSong::load(file, 0.0, song);
        benchmark::DoNotOptimize(song.getEvents().getNumEvents());
    }
    file.deleteFile();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RenderOneDenseBlock(benchmark::State& state)
{
    ravo::bench::initialiseFramework();
    juce::MidiMessageSequence events;
    for (int i = 0; i < state.range(0); ++i)
        events.addEvent(juce::MidiMessage::noteOn(1, 36 + i % 48, static_cast<juce::uint8>(100)), 0.0);

    auto* silent = new SilentProcessor();
    OfflineRenderer renderer{std::unique_ptr<juce::AudioProcessor>(silent)};
    juce::AudioBuffer<float> block(2, 256);
    for (auto _ : state)
    {
        renderer.prepare({48000.0, 256, {}}, TempoMap(120.0), events);
        renderer.render(events, block);
    }
    state.SetItemsProcessed(silent->events);
}

// A file of note-ons of one key at tick 0: as many as given, at most as the file size cap
// holds.
juce::File noteOnFile(size_t noteOns)
{
    const auto block = ravo::test::noteOnsAtOneTick(std::min(noteOns, (MidiSong::maximumFileBytes - 32) / 3));
    auto file = juce::File::createTempFile(".mid");
    file.replaceWithData(block.getData(), block.getSize());
    return file;
}

// Kilobytes of one line of /proc/self/status.
double statusKilobytes(const char* field)
{
    juce::MemoryBlock status;
    if (vortel::CheckedFileReader::read(juce::File("/proc/self/status"), 1 << 16, status).failed())
        return 0.0;
    const auto lines = juce::StringArray::fromLines(status.toString());
    for (const auto& line : lines)
        if (line.startsWith(field))
            return line.fromFirstOccurrenceOf(":", false, false).trim().getDoubleValue();
    return 0.0;
}

// Arg: 0 for a file of as many events as the tool plays, 1 for one as large as it reads.
// Counters: the file's size, whether it was taken, and the most memory the load held
// above what the process held before it, in MiB and in multiples of the file size cap.
void BM_RenderLoadLargestMidi(benchmark::State& state)
{
    ravo::bench::initialiseFramework();
    const auto file =
        noteOnFile(state.range(0) == 0 ? MidiSong::maximumEvents - 1 : MidiSong::maximumFileBytes);
    double peakBytes = 0.0;
    bool taken = false;
    for (auto _ : state)
    {
        // The peak is measured from here: freed memory goes back first, and the
        // system's high-water mark restarts at what the process holds now.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const auto before = statusKilobytes("VmRSS");
        {
            MidiSong song;
            taken = MidiSong::load(file, 0.0, song).isEmpty();
            benchmark::DoNotOptimize(song.getEvents().getNumEvents());
        }
        peakBytes = std::max(peakBytes, (statusKilobytes("VmHWM") - before) * 1024.0);
    }
    constexpr double mebibyte = 1024.0 * 1024.0;
    state.counters["fileMiB"] = static_cast<double>(file.getSize()) / mebibyte;
    state.counters["taken"] = taken ? 1.0 : 0.0;
    state.counters["peakMiB"] = peakBytes / mebibyte;
    state.counters["xCap"] = peakBytes / static_cast<double>(MidiSong::maximumFileBytes);
    file.deleteFile();
}

// Second argument: 0 for every note at tick 0, 1 for two tracks interleaved in time.
BENCHMARK(BM_RenderLoadDenseMidi)
    ->ArgsProduct({{10000, 30000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderOneDenseBlock)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderLoadLargestMidi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
