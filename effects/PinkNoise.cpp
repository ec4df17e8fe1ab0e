#include "effects/PinkNoise.h"

namespace
{
// Index of the lowest set bit of a non-zero counter.
int lowestSetBit(std::uint32_t x) noexcept
{
    int k = 0;
    while ((x & 1u) == 0u)
    {
        x >>= 1;
        ++k;
    }
    return k;
}
} // namespace

float PinkNoise::next() noexcept
{
    ++counter;

    if (counter == 0)
    {
        // The counter wrapped: every row is due at once.
        sum = 0.0f;
        for (auto& row : rows)
        {
            row = 2.0f * random.nextFloat() - 1.0f;
            sum += row;
        }
    }
    else
    {
        const auto k = juce::jmin(lowestSetBit(counter), numRows - 1);
        const auto r = 2.0f * random.nextFloat() - 1.0f;
        sum += r - rows[k];
        rows[k] = r;
    }

    return sum * rowScale * outputScale;
}
