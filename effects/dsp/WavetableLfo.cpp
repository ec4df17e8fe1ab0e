/*
 * Generates the effects' LFO signals by reading a sine table or a two-level random table with a
 * phase counted in table points. Each step moves the phase by increment, runs the value through
 * one shared one-pole smoother and scales it by the depth ramp. The random reader refills its
 * table every time the phase wraps, so each cycle gets two new levels. setFrequency and prepare
 * both feed updateIncrement, and prepare also recomputes the smoothing coefficient, because both
 * depend on the sample rate.
 */
#include "effects/dsp/WavetableLfo.h"

#include <cmath>

namespace
{
constexpr float minimumFrequencyHz = 0.01f;
constexpr int halfTable = WavetableLfo::tableSize / 2;

// Pole of a one-pole low-pass. At 100 Hz and 44100 Hz this is exp(-2π·100/44100) ≈ 0.98585, so
// each output keeps about 98.6% of the previous one.
double onePoleCoefficient(double cornerHz, double sampleRate)
{
    return std::exp(-2.0 * juce::MathConstants<double>::pi * cornerHz / sampleRate);
}
} // namespace

WavetableLfo::WavetableLfo() : random(juce::Time::currentTimeMillis())
{
    // 8·atan(1) is 2π, so each table point is 2π/1024 radians.
    const float pointToRadians = (1.0f / static_cast<float>(tableSize)) * 8.0f * std::atan(1.0f);

    // Fills tableSize + 1 entries, so the last entry, sin(2π), closes the cycle. Interpolation can
    // then read i + 1 at the last point without wrapping.
    for (int i = 0; i <= tableSize; ++i)
        sineTable[static_cast<size_t>(i)] = std::sin(static_cast<float>(i) * pointToRadians);

    refillRandomTable();

    smoothingCoefficient = onePoleCoefficient(smoothingHz, sampleRate);
    smoothingInput = 1.0 - smoothingCoefficient;

    updateIncrement();
    // frequency already defaults to 1, so this call returns at once; the explicit updateIncrement
    // above is what sets the increment.
    setFrequency(1.0f);
    depth.setTarget(1.0f);
}

void WavetableLfo::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    updateIncrement();
    depth.reset(sampleRate, 0.01);
    smoothingCoefficient = onePoleCoefficient(smoothingHz, sampleRate);
    smoothingInput = 1.0 - smoothingCoefficient;
}

void WavetableLfo::setFrequency(float hz)
{
    if (hz == frequency)
        return;

    // Clamps to 0.01 Hz so that the increment stays positive and the phase keeps moving.
    frequency = std::max(hz, minimumFrequencyHz);
    updateIncrement();
}

void WavetableLfo::updateIncrement() noexcept
{
    // Example: 1 Hz at 44100 Hz gives 1024/44100 ≈ 0.0232 points per sample, one cycle every 44100
    // samples.
    increment = frequency / static_cast<float>(sampleRate) * static_cast<float>(tableSize);
}

void WavetableLfo::setRandomSeed(juce::int64 seed) noexcept
{
    random.setSeed(seed);
    refillRandomTable();
}

void WavetableLfo::refillRandomTable() noexcept
{
    // nextFloat is in [0, 1), so both levels fall in [-1, 1). The first fills the lower half of
    // the table and the second fills the upper half.
    const float first = 2.0f * random.nextFloat() - 1.0f;
    const float second = 2.0f * random.nextFloat() - 1.0f;

    std::fill(randomTable.begin(), randomTable.begin() + halfTable, first);
    std::fill(randomTable.begin() + halfTable, randomTable.end(), second);
}

// A new pair of random levels at the start of every cycle. A phase still past the table
// after one wrap (a rate near the sample rate) restarts the cycle rather than reading
// outside it.
void WavetableLfo::wrapRandomPhase() noexcept
{
    if (phase < static_cast<float>(tableSize))
        return;

    phase -= static_cast<float>(tableSize);
    if (phase > static_cast<float>(tableSize))
        phase = 0.0f;

    refillRandomTable();
}

float WavetableLfo::smooth(float x) noexcept
{
    // Runs in double so that the small (1 − a) term at high sample rates does not lose precision
    // against the stored value.
    smoothed = smoothingCoefficient * smoothed + smoothingInput * static_cast<double>(x);
    return static_cast<float>(smoothed);
}

float WavetableLfo::nextRandomBipolar() noexcept
{
    wrapRandomPhase();
    const auto index = static_cast<size_t>(phase);
    phase += increment;

    return smooth(randomTable[index]) * depth.next();
}

float WavetableLfo::nextRandomUnipolar() noexcept
{
    wrapRandomPhase();
    const auto index = static_cast<size_t>(phase);
    phase += increment;

    // Maps the smoothed -1..1 level onto 0..1 before the depth scales it.
    return (smooth(randomTable[index]) + 1.0f) * 0.5f * depth.next();
}

float WavetableLfo::nextSine() noexcept
{
    auto p = phase;
    // Same wrap as wrapRandomPhase, except that a phase landing exactly on tableSize also
    // restarts. This keeps index at most tableSize − 1, so the i + 1 read stays inside the table.
    if (p >= static_cast<float>(tableSize))
    {
        p -= static_cast<float>(tableSize);
        if (p >= static_cast<float>(tableSize))
            p = 0.0f;
    }

    const auto index = static_cast<int>(p);
    const auto fraction = p - static_cast<float>(index);
    phase = p + increment;

    const auto i = static_cast<size_t>(index);
    const auto v = (1.0f - fraction) * sineTable[i] + fraction * sineTable[i + 1];
    const auto u = (smooth(v) + 1.0f) * 0.5f;

    const auto d = depth.next();
    // The rest value is the sine entry at restIndex, mapped to 0..1; with restIndex 0 it is (sin 0
    // + 1)/2 = 0.5. As depth.current falls, the output crossfades from the swept sine towards this
    // value.
    const auto rest = (sineTable[static_cast<size_t>(restIndex)] + 1.0f) * 0.5f;
    return rest * (1.0f - depth.current) + u * d;
}
