#pragma once

#include "base/LinearSmoother.h"

#include <juce_core/juce_core.h>

#include <array>

// The low-frequency oscillator of the effects: reads a sine table or a stepped random
// table with a phase counted in table points, rounds what it reads with a 100 Hz one-pole
// and scales it by a ramped depth. Audio thread only after construction; allocates nothing.
class WavetableLfo final
{
public:
    static constexpr int tableSize = 1024; // table points per cycle

    WavetableLfo();

    // Re-times the depth ramp (it jumps to its target) and the smoothing for a new rate.
    void prepare(double newSampleRate);

    // Cycle rate in Hz, at least 0.01; an unchanged rate changes nothing.
    void setFrequency(float hz);
    // Output scale, reached over the depth ramp.
    void setDepth(float newDepth) { depth.setTarget(newDepth); }

    // Restarts the random levels from a fixed seed, for reproducible renders.
    void setRandomSeed(juce::int64 seed) noexcept;

    // Stepped random signal, two levels per cycle, from -depth to +depth (the echo's wobble).
    float nextRandomBipolar() noexcept;
    // Stepped random signal from 0 to depth (the echo's saturation drift).
    float nextRandomUnipolar() noexcept;
    // Sine from 0 to 1 at depth 1; falls towards the rest value 0.5 as the depth falls.
    float nextSine() noexcept;

    float getFrequency() const noexcept { return frequency; }
    // Table points advanced per sample.
    float getIncrement() const noexcept { return increment; }

private:
    static constexpr double smoothingHz = 100.0; // corner of the output one-pole

    void refillRandomTable() noexcept;
    void wrapRandomPhase() noexcept;
    void updateIncrement() noexcept;
    float smooth(float x) noexcept;

    float phase = 0.0f;
    float increment = 0.0f;
    float frequency = 1.0f;
    double sampleRate = 44100.0;

    std::array<float, tableSize + 1> sineTable{};
    std::array<float, tableSize + 1> randomTable{};

    double smoothingCoefficient = 0.0; // a of y = a·y + (1 − a)·x
    double smoothingInput = 1.0;       // 1 − a
    double smoothed = 0.0;

    LinearSmoother depth;
    int restIndex = 0; // sine entry nextSine settles on as the depth falls

    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WavetableLfo)
};
