// The render tool on dense MIDI: reading a file of many note-ons at one tick, spread over
// two tracks whose events interleave, and handing them to one block. Both steps should
// grow in line with the events; the arguments (10,000 to 100,000 note-ons) show whether
// they do. The processor is a stand-in that does nothing, so that only the tool is timed.
#include "BenchEnvironment.h"
#include "tools/render/MidiSong.h"
#include "tools/render/OfflineRenderer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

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
} // namespace
