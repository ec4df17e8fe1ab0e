#include "effects/PinkNoise.h"

#include "effects/dsp/StereoLanes.h"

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

namespace
{
// juce::Random's generator: seed := (seed × multiplier + increment) mod 2^48.
constexpr juce::uint64 lcgMultiplier = 0x5deece66dULL;
constexpr juce::uint64 lcgIncrement = 11;
constexpr juce::uint64 lcgMask = 0xffffffffffffULL;
// Two steps at once: seed × multiplier² + increment × (multiplier + 1), also mod 2^48.
// The same integers as two single steps, so the same draws; a block takes the even and
// the odd draws from two short chains instead of one long one.
constexpr juce::uint64 lcgMultiplier2 = (lcgMultiplier * lcgMultiplier) & lcgMask;
constexpr juce::uint64 lcgIncrement2 = (lcgIncrement * (lcgMultiplier + 1)) & lcgMask;

RAVO_INLINE_STEP float floatFromSeed(juce::uint64 seed) noexcept
{
    // The top 32 of the 48 bits scaled to [0, 1) (a value that rounds up to 1 is held
    // just below it).
    const auto bits = static_cast<juce::uint32>(seed >> 16);
    const auto result =
        static_cast<float>(bits) / (static_cast<float>(std::numeric_limits<juce::uint32>::max()) + 1.0f);
    return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
}
} // namespace

RAVO_INLINE_STEP float PinkNoise::nextFloat(juce::int64& seed) noexcept
{
    const auto next = (static_cast<juce::uint64>(seed) * lcgMultiplier + lcgIncrement) & lcgMask;
    seed = static_cast<juce::int64>(next);
    return floatFromSeed(next);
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

RAVO_INLINE_STEP float PinkNoise::stepWith(float draw, float& total, std::uint32_t count) noexcept
{
    // The lowest set bit of the counter (already advanced, not zero) picks the row.
    const auto k = juce::jmin(lowestSetBit(count), numRows - 1);
    const auto r = 2.0f * draw - 1.0f;
    total += r - rows[k];
    rows[k] = r;
    return total * rowScale * outputScale;
}

RAVO_INLINE_STEP float PinkNoise::step(juce::int64& seed) noexcept
{
    ++counter;

    // The counter wrapped: every row is due at once (once in 2^32 calls).
    if (counter == 0) [[unlikely]]
    {
        renewAllRows(seed);
        return sum * rowScale * outputScale;
    }
    return stepWith(nextFloat(seed), sum, counter);
}

float PinkNoise::next() noexcept
{
    auto seed = random.getSeed();
    const float value = step(seed);
    random.setSeed(seed);
    return value;
}

RAVO_WIDE_CLONES void PinkNoise::fill(float* out, int n) noexcept
{
    auto seed = random.getSeed();
    int i = 0;
    // The sum and the counter in locals: as members, each step would store them and the
    // next load them back (a row's store might reach them), a trip through memory on
    // the chain of sums that every sample waits for.
    float total = sum;
    std::uint32_t count = counter;
    // Two samples at a time, their draws from the seed two steps apart, while the counter
    // is not about to wrap (a wrap draws sixteen values at once).
    for (; i + 1 < n; i += 2)
    {
        if (count >= std::numeric_limits<std::uint32_t>::max() - 1u) [[unlikely]]
        {
            sum = total;
            counter = count;
            auto wrapSeed = seed; // its own variable, so that seed itself stays in a register
            out[i] = step(wrapSeed);
            out[i + 1] = step(wrapSeed);
            seed = wrapSeed;
            total = sum;
            count = counter;
            continue;
        }
        const auto current = static_cast<juce::uint64>(seed);
        const auto first = (current * lcgMultiplier + lcgIncrement) & lcgMask;
        const auto second = (current * lcgMultiplier2 + lcgIncrement2) & lcgMask;
        seed = static_cast<juce::int64>(second);
        out[i] = stepWith(floatFromSeed(first), total, ++count);
        out[i + 1] = stepWith(floatFromSeed(second), total, ++count);
    }
    sum = total;
    counter = count;
    if (i < n)
        out[i] = step(seed);
    random.setSeed(seed);
}
