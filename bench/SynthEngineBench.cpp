// Cost of the voice engine alone and of the whole processor block, as real-time factors:
// xRealtime = seconds of audio rendered per second of CPU time. A sustained chord of 1, 8
// or 32 voices is rendered in 256-sample blocks at 44.1, 48 and 96 kHz: through the engine
// with saw, pulse and sub mixed into a resonant filter, and through the processor (also in
// 64-sample blocks, where its fixed cost per block weighs more) with the default sound
// (saw and pulse; the chorus, which runs even when off, and the effects off). The processor
// is also measured silent, before any note and after a note's tail. Two references run in
// the same program so that figures can be quoted as ratios within one run on a busy
// machine: a plain mix of 8 voice-sized buffers, and the one-voice engine render.
#include "BenchEnvironment.h"
#include "core/RavoProcessor.h"
#include "engine/ravo.h"
#include "tests/support/RavoProcessorTestAccess.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace
{
constexpr int blockSize = 256;
constexpr int firstKey = 36;
constexpr int keySpacing = 2; // whole tones, so 32 keys stay within the keyboard

// The plug-in runs the engine with flush-to-zero; so must the measurement.
void flushDenormals()
{
#if defined(__SSE__) || defined(__x86_64__)
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
}

void reportRealtime(benchmark::State& state, double hostRate, int samplesPerIteration = blockSize)
{
    state.counters["xRealtime"] = benchmark::Counter(static_cast<double>(samplesPerIteration) / hostRate,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

uint8_t chordKey(int i)
{
    return static_cast<uint8_t>(firstKey + i * keySpacing);
}

// Engine: args are the voice count and the host rate in Hz.
void engineChord(benchmark::State& state)
{
    flushDenormals();
    const int voices = static_cast<int>(state.range(0));
    const auto hostRate = static_cast<float>(state.range(1));

    auto engine = std::make_unique<ravo::SynthEngine>();
    engine->prepare(hostRate);
    engine->setParameter(ravo::EngineParam::envS, 10.0f);
    engine->setParameter(ravo::EngineParam::dcoSaw, 1.0f);
    engine->setParameter(ravo::EngineParam::dcoPulse, 1.0f);
    engine->setParameter(ravo::EngineParam::dcoSub, 1.0f);
    engine->setParameter(ravo::EngineParam::dcoSubVol, 5.0f);
    engine->setParameter(ravo::EngineParam::vcfFreq, 6.0f);
    engine->setParameter(ravo::EngineParam::vcfRes, 5.0f);
    engine->setParameter(ravo::EngineParam::poly, static_cast<float>(std::max(voices, 6)));
    for (int i = 0; i < voices; ++i)
    {
        const uint8_t msg[3] = {0x90, chordKey(i), 100};
        engine->handleMidiMessage(msg, true);
    }

    std::vector<float> left(blockSize), right(blockSize);
    engine->renderStereo(left.data(), right.data(), blockSize); // past the attack
    for (auto _ : state)
    {
        engine->renderStereo(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    reportRealtime(state, hostRate);
}

// Reference: the summing an engine does for 8 voices, on plain buffers of a block's size.
void referenceMix8(benchmark::State& state)
{
    constexpr int buffers = 8;
    std::vector<float> sources(static_cast<size_t>(buffers * blockSize), 0.25f);
    std::vector<float> out(blockSize);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int b = 0; b < buffers; ++b)
        {
            const float* source = sources.data() + b * blockSize;
            for (int s = 0; s < blockSize; ++s)
                out[static_cast<size_t>(s)] += source[s];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportRealtime(state, 48000.0);
}

int soundingVoices(RavoProcessor& processor)
{
    int n = 0;
    auto& engine = RavoProcessorTestAccess::engine(processor);
    for (int i = 0; i < engine.voiceCount; ++i)
        n += engine.voices[i].isActive() != 0 ? 1 : 0;
    return n;
}

// The processor with the default sound, played polyphonically with every voice available,
// so that each held note sounds.
std::unique_ptr<RavoProcessor> makeProcessor(double hostRate, int block)
{
    ravo::bench::initialiseFramework();
    auto processor = std::make_unique<RavoProcessor>();
    for (auto* parameter : processor->getParameters())
    {
        const auto name = parameter->getName(64);
        if (name == "Voices")
            parameter->setValueNotifyingHost(1.0f);
        else if (name == "Monophonic")
            parameter->setValueNotifyingHost(0.0f);
    }
    processor->setPlayConfigDetails(0, 2, hostRate, block);
    processor->prepareToPlay(hostRate, block);
    return processor;
}

// Out of line, so that a profiler can take the measured blocks apart from the setup.
[[gnu::noinline]] void measureSilentBlocks(benchmark::State& state, RavoProcessor& processor,
                                           juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}

// Whole processor: args are the number of notes held from the first block on, the host
// rate in Hz and the block size, whose fixed cost per block shows at small blocks.
void processorChord(benchmark::State& state)
{
    const int notes = static_cast<int>(state.range(0));
    const auto hostRate = static_cast<double>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    auto processor = makeProcessor(hostRate, block);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < notes; ++i)
        midi.addEvent(juce::MidiMessage::noteOn(1, chordKey(i), static_cast<juce::uint8>(100)), 0);
    processor->processBlock(buffer, midi);
    state.counters["voicesSounding"] = static_cast<double>(soundingVoices(*processor));

    measureSilentBlocks(state, *processor, buffer);
    reportRealtime(state, hostRate, block);
    processor->releaseResources();
}

// Whole processor, silent again after a note and its tail: an instance waiting on a track
// between phrases. Args are the host rate in Hz and the block size.
void processorAfterANote(benchmark::State& state)
{
    const auto hostRate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    auto processor = makeProcessor(hostRate, block);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const auto playFor = [&](double seconds)
    {
        for (int done = 0; done < static_cast<int>(seconds * hostRate); done += block)
        {
            processor->processBlock(buffer, midi);
            midi.clear();
        }
    };
    midi.addEvent(juce::MidiMessage::noteOn(1, chordKey(12), static_cast<juce::uint8>(100)), 0);
    playFor(0.5);
    midi.addEvent(juce::MidiMessage::noteOff(1, chordKey(12)), 0);
    playFor(5.0);
    state.counters["voicesSounding"] = static_cast<double>(soundingVoices(*processor));

    measureSilentBlocks(state, *processor, buffer);
    reportRealtime(state, hostRate, block);
    processor->releaseResources();
}
} // namespace

BENCHMARK(referenceMix8);
BENCHMARK(engineChord)->ArgNames({"voices", "rate"})->ArgsProduct({{1, 8, 32}, {44100, 48000, 96000}});
BENCHMARK(processorChord)
    ->ArgNames({"notes", "rate", "block"})
    ->ArgsProduct({{0, 1, 8, 32}, {44100, 48000, 96000}, {64, 256}});
BENCHMARK(processorAfterANote)->ArgNames({"rate", "block"})->ArgsProduct({{44100, 48000, 96000}, {64, 256}});
