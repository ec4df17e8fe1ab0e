// Audio-thread cost of the spring reverb per block, next to the framework's own
// non-uniform convolution loaded with the same response, and the real FFT on its own
// (against FFTW when the program is built with RAVO_BENCH_FFTW and linked to fftw3); and
// what a host's prepare costs when only the block size changed.
// Counters: mean_us, p999_us (99.9th percentile) and worst_us per block, and the same as
// fractions of the block's duration. On a busy machine the worst block mostly measures
// the scheduler; the percentile, and worst_cpu (the thread's own CPU time in its worst
// block, which leaves out preemption but also any wait), show the code's own spread.
#include "BenchEnvironment.h"
#include "base/VortelParameterBool.h"
#include "base/VortelParameterFloat.h"
#include "core/RavoProcessor.h"
#include "effects/SpringReverb.h"
#include "effects/convolution/OouraFFT.h"
#include "effects/dsp/EffectRamp.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#if RAVO_BENCH_FFTW
#include <fftw3.h>
#endif

namespace
{
constexpr double benchRate = 48000.0;

struct NoiseBlock
{
    juce::AudioBuffer<float> buffer;

    explicit NoiseBlock(int numSamples) : buffer(2, numSamples)
    {
        juce::Random random(1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample(ch, i, 0.25f * (random.nextFloat() - 0.5f));
    }
};

double threadCpuSeconds() noexcept
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Times each iteration's body by hand as well, to report the worst block.
// paced: each block starts at its own time in a real-time stream, as a host's audio
// thread would call it, so the background tail jobs get the time they have in use.
template <typename Body>
void runTimed(benchmark::State& state, int blockSize, Body&& body, bool paced = false)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    double worstCpu = 0.0;
    const auto blockDuration =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(blockSize / benchRate));
    auto nextBlock = clock::now();

    for (auto _ : state)
    {
        if (paced)
        {
            nextBlock += blockDuration;
            std::this_thread::sleep_until(nextBlock);
        }

        const auto cpuStart = threadCpuSeconds();
        const auto start = clock::now();
        body();
        times.push_back(std::chrono::duration<double>(clock::now() - start).count());
        worstCpu = std::max(worstCpu, threadCpuSeconds() - cpuStart);
    }

    if (times.empty())
        return;

    double total = 0.0;
    for (const auto t : times)
        total += t;
    std::sort(times.begin(), times.end());

    const double blockSeconds = blockSize / benchRate;
    const double mean = total / static_cast<double>(times.size());
    const double p999 = times[static_cast<std::size_t>(0.999 * static_cast<double>(times.size() - 1))];
    const double worst = times.back();
    state.counters["mean_us"] = 1e6 * mean;
    state.counters["p999_us"] = 1e6 * p999;
    state.counters["worst_us"] = 1e6 * worst;
    state.counters["mean_of_block"] = mean / blockSeconds;
    state.counters["p999_of_block"] = p999 / blockSeconds;
    state.counters["worst_of_block"] = worst / blockSeconds;
    state.counters["worst_cpu_of_block"] = worstCpu / blockSeconds;
}

void springReverb(benchmark::State& state, int preparedBlock, int calledBlock, bool paced = false)
{
    vortel::VortelParameterFloat mix{
        juce::ParameterID{"Spring Mix", 1}, 0.5f, nullptr, vortel::percent, 0.0f, 1.0f};
    vortel::VortelParameterBool enable{juce::ParameterID{"Spring Enable", 1}, true, nullptr};
    mix.updateSmoother();
    enable.updateSmoother();
    jumpTo(mix.valueSmoother, 0.5f);
    jumpTo(enable.valueSmoother, 1.0f);

    SpringReverb spring;
    spring.prepare(benchRate, preparedBlock);
    spring.setTone(0.5f);
    spring.setPreDelay(0.0f);
    spring.reset();

    NoiseBlock input(calledBlock);
    juce::AudioBuffer<float> block(2, calledBlock);

    runTimed(
        state, calledBlock,
        [&]
        {
            block.makeCopyOf(input.buffer, true);
            spring.process(block.getWritePointer(0), block.getWritePointer(1), calledBlock, mix, enable);
            benchmark::DoNotOptimize(block.getReadPointer(0));
        },
        paced);
}

void frameworkConvolution(benchmark::State& state, int blockSize)
{
    // The same normalised response at 48 kHz, as the spring's engine holds it.
    vortel::ConvolverEngine engine;
    engine.loadEmbeddedImpulseResponse(benchRate, blockSize, -1.0f);
    juce::AudioBuffer<float> response(engine.response->processedBuffer);

    juce::dsp::Convolution convolution{juce::dsp::Convolution::NonUniform{blockSize}};
    convolution.prepare({benchRate, static_cast<juce::uint32>(blockSize), 2});
    convolution.loadImpulseResponse(std::move(response), benchRate, juce::dsp::Convolution::Stereo::yes,
                                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    NoiseBlock input(blockSize);
    juce::AudioBuffer<float> block(2, blockSize);
    auto processOnce = [&]
    {
        block.makeCopyOf(input.buffer, true);
        juce::dsp::AudioBlock<float> audio(block);
        convolution.process(juce::dsp::ProcessContextReplacing<float>(audio));
        benchmark::DoNotOptimize(block.getReadPointer(0));
    };

    // The response is installed by the framework's loader thread, however late a loaded
    // machine runs it; then let its crossfade end. Timing the convolution without its
    // response would time nothing worth knowing.
    const auto hung = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (convolution.getCurrentIRSize() == 0 && std::chrono::steady_clock::now() < hung)
    {
        processOnce();
        juce::Thread::sleep(10);
    }
    if (convolution.getCurrentIRSize() == 0)
    {
        state.SkipWithError("the framework's loader never installed the response");
        return;
    }
    for (int i = 0; i < 200 * 1024 / blockSize; ++i)
        processOnce();

    runTimed(state, blockSize, processOnce);
}

void BM_SpringReverb(benchmark::State& state)
{
    springReverb(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
}

void BM_SpringReverbPacedInRealTime(benchmark::State& state)
{
    springReverb(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(0)), true);
}

void BM_SpringReverbPreparedFor4096CalledWith64(benchmark::State& state)
{
    springReverb(state, 4096, 64);
}

void BM_FrameworkConvolution(benchmark::State& state)
{
    frameworkConvolution(state, static_cast<int>(state.range(0)));
}

void BM_OouraRealFFT(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    vortel::details::OouraFFT fft;
    fft.init(static_cast<std::size_t>(n));
    std::vector<float> x(static_cast<std::size_t>(n), 0.1f), re(static_cast<std::size_t>(n / 2 + 1)),
        im(static_cast<std::size_t>(n / 2 + 1));

    for (auto _ : state)
    {
        fft.fft(x.data(), re.data(), im.data());
        fft.ifft(x.data(), re.data(), im.data());
        benchmark::DoNotOptimize(x.data());
    }
}

// What a host's prepare costs when only the block size changed, as hosts do on activation
// and on bypass (512 and 1024 in turn, at one rate), beside its reference, a prepare whose
// rate changed (48 and 44.1 kHz in turn), which makes the spring's response again, as
// every prepare once did.
template <typename Prepare> void prepareInTurn(benchmark::State& state, bool rateChanges, Prepare&& prepare)
{
    double rate = benchRate;
    int block = 512;
    prepare(rate, block);
    for (auto _ : state)
    {
        if (rateChanges)
            rate = rate == benchRate ? 44100.0 : benchRate;
        else
            block = block == 512 ? 1024 : 512;
        prepare(rate, block);
    }
}

void BM_SpringPrepare(benchmark::State& state, bool rateChanges)
{
    SpringReverb spring;
    prepareInTurn(state, rateChanges, [&](double rate, int block) { spring.prepare(rate, block); });
}

// The same through the whole processor's prepareToPlay, as a CLAP activate calls it.
void BM_ProcessorPrepare(benchmark::State& state, bool rateChanges)
{
    ravo::bench::initialiseFramework();
    RavoProcessor processor;
    prepareInTurn(state, rateChanges, [&](double rate, int block) { processor.prepareToPlay(rate, block); });
}

BENCHMARK_CAPTURE(BM_SpringPrepare, OnBlockSizeChange, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SpringPrepare, OnRateChange, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProcessorPrepare, OnBlockSizeChange, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ProcessorPrepare, OnRateChange, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpringReverb)->Arg(64)->Arg(256)->Arg(1024)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_SpringReverbPacedInRealTime)->Arg(64)->Iterations(6000)->UseRealTime();
BENCHMARK(BM_SpringReverbPreparedFor4096CalledWith64)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_FrameworkConvolution)->Arg(64)->Arg(256)->Arg(1024)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_OouraRealFFT)->Arg(1024)->Arg(16384);

#if RAVO_BENCH_FFTW
// FFTW's real transform in double precision, forward and back, with the same float
// conversions at each end as the convolution's transform.
void BM_FftwRealFFT(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    std::vector<float> x(static_cast<std::size_t>(n), 0.1f);
    auto* buffer = fftw_alloc_real(static_cast<std::size_t>(n));
    auto* spectrum = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    auto forward = fftw_plan_dft_r2c_1d(n, buffer, spectrum, FFTW_MEASURE);
    auto backward = fftw_plan_dft_c2r_1d(n, spectrum, buffer, FFTW_MEASURE);
    std::vector<float> re(static_cast<std::size_t>(n / 2 + 1)), im(static_cast<std::size_t>(n / 2 + 1));

    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
            buffer[i] = x[static_cast<std::size_t>(i)];
        fftw_execute(forward);
        for (int k = 0; k <= n / 2; ++k)
        {
            re[static_cast<std::size_t>(k)] = static_cast<float>(spectrum[k][0]);
            im[static_cast<std::size_t>(k)] = static_cast<float>(spectrum[k][1]);
        }
        fftw_execute(backward);
        for (int i = 0; i < n; ++i)
            x[static_cast<std::size_t>(i)] = static_cast<float>(buffer[i] / n);
        benchmark::DoNotOptimize(x.data());
    }

    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_free(buffer);
    fftw_free(spectrum);
}

BENCHMARK(BM_FftwRealFFT)->Arg(1024)->Arg(16384);
#endif
} // namespace
