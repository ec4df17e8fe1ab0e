#pragma once

#include <cstdint>

namespace ravo
{
// The noise source of a voice: a 32-bit shift register whose output bit is held at
// 40 kHz (or redrawn at almost every sample below that rate) and smoothed by two
// one-pole low-passes. Deterministic from a fixed seed.
class NoiseGenerator final
{
public:
    static constexpr std::uint32_t seed = 0x11111111u;
    static constexpr std::uint32_t feedbackTaps = 0x46000001u;
    static constexpr double holdRateHz = 40000.0; // rate at which a new bit is drawn
    static constexpr int chunkSize = 16;

    // Seeded, prepared for 44.1 kHz.
    NoiseGenerator();

    // Stores the rate, computes the smoothing and the hold increment, clears the filters.
    void prepare(float sr);
    // Adds 16 samples of noise of amplitude level to the buffer.
    void render(float* buffer, float level) noexcept;

    std::uint32_t getHoldIncrement() const noexcept { return holdIncrement; }
    std::uint32_t getState() const noexcept { return state; }

private:
    std::uint32_t state = seed;
    float sampleRate = 44100.0f;
    float smoothing = 0.0f;
    float lp1 = 0.0f, lp2 = 0.0f;
    std::uint32_t holdPhase = 0;
    std::uint32_t holdIncrement = 0;
    float held = 0.0f;
};
} // namespace ravo
