#include "effects/PinkNoise.h"

#include <limits>

namespace
{
// Index of the lowest set bit of a non-zero counter.
int lowestSetBit(std::uint32_t x) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(x);
#else
    int k = 0;
    while ((x & 1u) == 0u)
    {
        x >>= 1;
        ++k;
    }
    return k;
#endif
}
} // namespace

// Both steps are inlined into the loops that call them: a call per sample costs more
// than the arithmetic.
#if defined(__GNUC__) || defined(__clang__)
#define RAVO_INLINE_STEP __attribute__((always_inline)) inline
#else
#define RAVO_INLINE_STEP inline
#endif

RAVO_INLINE_STEP float PinkNoise::nextFloat(juce::int64& seed) noexcept
{
    // juce::Random: a 48-bit linear congruential step, the top 32 bits scaled to [0, 1)
    // (a value that rounds up to 1 is held just below it).
    seed = static_cast<juce::int64>(((static_cast<juce::uint64>(seed) * 0x5deece66dULL) + 11) &
                                    0xffffffffffffULL);
    const auto bits = static_cast<juce::uint32>(static_cast<int>(seed >> 16));
    const auto result =
        static_cast<float>(bits) / (static_cast<float>(std::numeric_limits<juce::uint32>::max()) + 1.0f);
    return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
}

void PinkNoise::renewAllRows(juce::int64& seed) noexcept
{
    sum = 0.0f;
    for (auto& row : rows)
    {
        row = 2.0f * nextFloat(seed) - 1.0f;
        sum += row;
    }
}

RAVO_INLINE_STEP float PinkNoise::step(juce::int64& seed) noexcept
{
    ++counter;

    // The counter wrapped: every row is due at once (once in 2^32 calls).
    if (counter == 0) [[unlikely]]
        renewAllRows(seed);
    else
    {
        // The lowest set bit of the counter picks the row.
        const auto k = juce::jmin(lowestSetBit(counter), numRows - 1);
        const auto r = 2.0f * nextFloat(seed) - 1.0f;
        sum += r - rows[k];
        rows[k] = r;
    }

    return sum * rowScale * outputScale;
}

float PinkNoise::next() noexcept
{
    auto seed = random.getSeed();
    const float value = step(seed);
    random.setSeed(seed);
    return value;
}

void PinkNoise::fill(float* out, int n) noexcept
{
    auto seed = random.getSeed();
    for (int i = 0; i < n; ++i)
        out[i] = step(seed);
    random.setSeed(seed);
}
