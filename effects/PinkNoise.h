#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Pink noise by the Voss-McCartney method with 16 rows: row k takes a new white value
// every 2^(k+1)-th call, and their sum falls at about 3 dB per octave. One sample per
// call; next() runs on the audio thread and allocates nothing.
class PinkNoise final
{
public:
    static constexpr int numRows = 16;

    // Seeded from the clock and the system state, so two instances differ.
    PinkNoise() = default;

    // Returns the next sample, within about ±1.39 and mostly within ±0.5.
    float next() noexcept;

    // The next n samples into out: the same, bit for bit, as n calls of next(), with the
    // generator's draws inlined.
    void fill(float* out, int n) noexcept;

    // Restarts the generator from a fixed seed (rows and counter keep their values).
    void setSeed(juce::int64 seed) noexcept { random.setSeed(seed); }

private:
    // sqrt (0.1875): keeps the sum of 16 uniform rows near unit variance, then 0.2 for level.
    static constexpr float rowScale = 0.4330127f;
    static constexpr float outputScale = 0.2f;

    // One step of the generator: juce::Random::nextFloat on a seed held in a register.
    static float nextFloat(juce::int64& seed) noexcept;
    float step(juce::int64& seed) noexcept;
    // One step after the counter has advanced to count (and not wrapped), with the draw
    // given, on the running sum total.
    float stepWith(float draw, float& total, std::uint32_t count) noexcept;
    void renewAllRows(juce::int64& seed) noexcept;

    juce::Random random;
    float rows[numRows] = {};
    float sum = 0.0f;
    std::uint32_t counter = 0;
};
