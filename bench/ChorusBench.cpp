// Cost of the bucket-brigade chorus on its own, per 256-sample stereo block at 48 kHz,
// as a real-time factor (xRealtime = seconds of audio per second of CPU time). The
// chorus runs in every block, on or off, so its cost is part of every sound's. Both ways
// of driving it are measured: a block at a time, and sample by sample and channel by
// channel, which gives the same output.
#include "effects/BbdChorus.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace
{
constexpr int blockSize = 256;
constexpr double benchRate = 48000.0;

struct ChorusFixture
{
    std::unique_ptr<BbdChorus> chorus = std::make_unique<BbdChorus>();
    std::vector<float> left = std::vector<float>(blockSize), right = std::vector<float>(blockSize);

    explicit ChorusFixture(int mode)
    {
        // The processor runs the chorus with flush-to-zero; so must the measurement.
#if defined(__SSE__) || defined(__x86_64__)
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
        _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
        chorus->prepare(benchRate, blockSize);
        chorus->configureForProduct(benchRate);
        chorus->setMode(mode);
        juce::Random random(1);
        for (int i = 0; i < blockSize; ++i)
        {
            left[static_cast<size_t>(i)] = 0.25f * (random.nextFloat() - 0.5f);
            right[static_cast<size_t>(i)] = left[static_cast<size_t>(i)];
        }
    }
};

void reportRealtime(benchmark::State& state)
{
    state.counters["xRealtime"] = benchmark::Counter(static_cast<double>(blockSize) / benchRate,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// Arg: the mode (0 I, 1 II, 2 I+II).
void chorusBlock(benchmark::State& state)
{
    ChorusFixture f(static_cast<int>(state.range(0)));
    std::vector<float> wetLeft(blockSize), wetRight(blockSize);
    for (auto _ : state)
    {
        f.chorus->processBlock(f.left.data(), f.right.data(), wetLeft.data(), wetRight.data(), blockSize);
        benchmark::DoNotOptimize(wetLeft.data());
        benchmark::ClobberMemory();
    }
    reportRealtime(state);
}

void chorusBySample(benchmark::State& state)
{
    ChorusFixture f(static_cast<int>(state.range(0)));
    std::vector<float> wetLeft(blockSize), wetRight(blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto s = static_cast<size_t>(i);
            wetLeft[s] = f.chorus->processSample(0, f.left[s]);
            wetRight[s] = f.chorus->processSample(1, f.right[s]);
        }
        benchmark::DoNotOptimize(wetLeft.data());
        benchmark::ClobberMemory();
    }
    reportRealtime(state);
}
} // namespace

BENCHMARK(chorusBlock)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(chorusBySample)->ArgName("mode")->Arg(0)->Arg(2);
