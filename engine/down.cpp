#include "engine/down.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RAVO_DOWNSAMPLER_AVX2 1
#else
#define RAVO_DOWNSAMPLER_AVX2 0
#endif

namespace ravo
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double kernelCentre = 14.5; // output samples back from the newest tap
constexpr double windowLength = 30.0; // output samples spanned by the window

double sinc(double u)
{
    return u == 0.0 ? 1.0 : std::sin(pi * u) / (pi * u);
}

// Four-term cosine window with sidelobes low enough that nothing folded into the audio
// band remains audible.
double window(double t)
{
    return 0.3839061756645 - 0.4896540480355 * std::cos(2.0 * pi * t) +
           0.118186103398 * std::cos(4.0 * pi * t) - 0.0082536729025 * std::cos(6.0 * pi * t);
}

#if RAVO_DOWNSAMPLER_AVX2
const bool wideRowsPresent = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
std::atomic<bool> wideRowsInUse{wideRowsPresent};

// One output's rows on eight-lane vectors: the 32 partial sums held in four vectors
// while each of the factor inputs adds its weighted row, the same multiplications and
// additions per sum, in the same order, as the plain loop.
__attribute__((target("avx2"))) void addRowsWide(float* sums, const float* x, const Downsampler::Table& h,
                                                 int factor, int stride) noexcept
{
    __m256 partial[4];
    for (int v = 0; v < 4; ++v)
        partial[v] = _mm256_loadu_ps(sums + 8 * v);
    for (int r = 0; r < factor; ++r)
    {
        const __m256 value = _mm256_set1_ps(x[r]);
        const float* row = h[size_t(r * stride)].data();
        for (int v = 0; v < 4; ++v)
            partial[v] = _mm256_add_ps(partial[v], _mm256_mul_ps(value, _mm256_loadu_ps(row + 8 * v)));
    }
    for (int v = 0; v < 4; ++v)
        _mm256_storeu_ps(sums + 8 * v, partial[v]);
}
#endif

Downsampler::Table buildTable()
{
    Downsampler::Table table{};
    const double c = Downsampler::cutoff;
    for (int p = 0; p < Downsampler::phases; ++p)
        for (int k = 0; k < Downsampler::taps; ++k)
        {
            const double tau = k + 1 - p / double(Downsampler::phases);
            table[size_t(p)][size_t(k)] =
                float(c * sinc(c * (tau - kernelCentre)) * window((tau + 0.5) / windowLength));
        }
    return table;
}
} // namespace

#if RAVO_DOWNSAMPLER_AVX2
bool Downsampler::wideRowsAvailable() noexcept
{
    return wideRowsPresent;
}

void Downsampler::forTestsUseWideRows(bool use) noexcept
{
    wideRowsInUse.store(use && wideRowsPresent, std::memory_order_relaxed);
}

bool Downsampler::usesWideRows() noexcept
{
    return wideRowsInUse.load(std::memory_order_relaxed);
}
#else
bool Downsampler::wideRowsAvailable() noexcept
{
    return false;
}

void Downsampler::forTestsUseWideRows(bool) noexcept {}

bool Downsampler::usesWideRows() noexcept
{
    return false;
}
#endif

const Downsampler::Table& Downsampler::table()
{
    static const Table t = buildTable();
    return t;
}

Downsampler::Downsampler()
{
    table(); // built here, never first on the audio thread
    setFactor(2);
}

void Downsampler::setFactor(int f)
{
    f = std::min(f, maxFactor);
    int power = 1;
    while (power < f)
        power *= 2;
    factor = power;
    stride = phases / factor;
    gain = 1.0f / float(factor);
    reset();
}

void Downsampler::reset() noexcept
{
    accumulator.fill(0.0f);
    silentChunksInARow = historySpan;
}

bool Downsampler::hasState(const State& s) const noexcept
{
    return s.silentChunksInARow == silentChunksInARow &&
           std::memcmp(s.sums.data(), accumulator.data(), sizeof(accumulator)) == 0;
}

bool Downsampler::isSilent(const float* in) const noexcept
{
    std::uint32_t anyBits = 0;
    for (int i = 0; i < factor * chunkSize; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, in + i, sizeof(bits));
        anyBits |= bits & 0x7fffffffu;
    }
    return anyBits == 0;
}

void Downsampler::emitOutputs(float* out) noexcept
{
    float* const acc = accumulator.data();
    for (int m = 0; m < chunkSize; ++m)
        out[m] = acc[m] * gain;
    std::copy(acc + chunkSize, acc + chunkSize + rowLength, acc);
    std::fill(acc + rowLength, acc + chunkSize + rowLength, 0.0f);
}

void Downsampler::process(const float* in, float* out) noexcept
{
    // A silent chunk (no voice sounding) adds nothing to the partial sums: only the
    // outputs already under way come out.
    const bool silent = isSilent(in);

    // After enough silent chunks no output is under way: the partial sums are all zero
    // and stay so, and so does the output.
    if (silent && silentChunksInARow >= historySpan)
    {
        std::fill(out, out + chunkSize, 0.0f);
        return;
    }
    silentChunksInARow = silent ? silentChunksInARow + 1 : 0;
    if (!silent)
        addAll(in);
    emitOutputs(out);
}

void Downsampler::addAll(const float* in) noexcept
{
    const auto& h = table();
    float* const acc = accumulator.data();
#if RAVO_DOWNSAMPLER_AVX2
    const bool wide = usesWideRows();
#endif
    for (int m = 0; m < chunkSize; ++m)
    {
        // Each input adds its weighted row into the partial sums of this output and the
        // 28 after it; output m is then complete.
        // Taken eight sums at a time, each of them held while all F inputs are added in
        // turn: the same additions in the same order as input by input.
        float* __restrict sums = acc + m;
        const float* x = in + m * factor;
#if RAVO_DOWNSAMPLER_AVX2
        static_assert(rowLength == 32, "four vectors of eight hold a row");
        if (wide)
        {
            addRowsWide(sums, x, h, factor, stride);
            continue;
        }
#endif
        constexpr int strip = 8;
        for (int k0 = 0; k0 < rowLength; k0 += strip)
        {
            float partial[strip];
            for (int k = 0; k < strip; ++k)
                partial[k] = sums[k0 + k];
            for (int r = 0; r < factor; ++r)
            {
                const float v = x[r];
                const float* __restrict row = h[size_t(r * stride)].data() + k0;
                for (int k = 0; k < strip; ++k)
                    partial[k] += v * row[k];
            }
            for (int k = 0; k < strip; ++k)
                sums[k0 + k] = partial[k];
        }
    }
}

void Downsampler::start() noexcept
{
    accumulatorAtStart = accumulator;
    leftOut = false;
}

void Downsampler::addOutputs(int m, int count, const float* in) noexcept
{
    // Silent inputs are left out, as process leaves out a silent input; finish puts them
    // back when the rest of the input was not silent.
    std::uint32_t anyBits = 0;
    for (int i = m * factor; i < (m + count) * factor; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, in + i, sizeof(bits));
        anyBits |= bits & 0x7fffffffu;
    }
    if (anyBits == 0)
    {
        leftOut = true;
        return;
    }
#if RAVO_DOWNSAMPLER_AVX2
    if (usesWideRows())
    {
        for (int j = m; j < m + count; ++j)
            addRowsWide(accumulator.data() + j, in + j * factor, *rows, factor, stride);
        return;
    }
#endif
    for (int j = m; j < m + count; ++j)
        addOutput(j, in + j * factor);
}

void Downsampler::finish(const float* in, float* out) noexcept
{
    // A silent input's rows added nothing but, at most, the sign of a zero: process skips
    // them, so the sums go back to where they were.
    if (isSilent(in))
    {
        accumulator = accumulatorAtStart;
        if (silentChunksInARow >= historySpan)
        {
            std::fill(out, out + chunkSize, 0.0f);
            return;
        }
        ++silentChunksInARow;
    }
    else
    {
        // Zero rows left out change nothing but, at most, the sign of a zero sum: process
        // adds them with the rest, so the whole input is added again in its order.
        if (leftOut)
        {
            accumulator = accumulatorAtStart;
            addAll(in);
        }
        silentChunksInARow = 0;
    }
    emitOutputs(out);
}
} // namespace ravo
