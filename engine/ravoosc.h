#pragma once

#include <array>
#include <cstdint>

namespace ravo
{
// The oscillator of one voice: a rising saw, a variable-width pulse and a square
// sub-oscillator one to three octaves down, mixed in one of four modes. Every
// discontinuity is made band-limited by adding a tabulated step correction into a ring
// of samples that runs 8 samples ahead of the output. Renders 16 samples per call at the
// engine's internal rate; all state is inline, nothing allocates.
class BlepOscillator final
{
public:
    static constexpr int chunkSize = 16; // samples per render call
    static constexpr int ringSize = 256; // ring length; positions wrap with an 8-bit index
    static constexpr int stepTaps = 16;  // correction length in samples
    static constexpr int stepRows = 256; // sub-sample positions of a discontinuity
    static constexpr int lookAhead = 8;  // the waveform is written this far ahead of the output

    // Step correction rows: the band-limited unit step minus the plain unit step, for a
    // discontinuity that happened row / 256 of a sample before the sample handed out.
    using StepTable = std::array<std::array<float, stepTaps>, stepRows>;

    // The shared step table, built once (thread-safe) on first use.
    static const StepTable& stepTable();

    // Render modes (the voice passes DCOPULSE * 2 + DCOSAW).
    enum Mode : int
    {
        subOnly = 0,
        saw = 1,
        pulse = 2,
        sawAndPulse = 3
    };

    // Pulse width 0.5, phase 0, sub divider 4, 44.1 kHz and the increment of key 60.
    BlepOscillator();

    // Stores the rate; the next setPitch recomputes the increment whatever its value.
    void setSampleRate(float sr);
    // Pitch as a note number (0..127); recomputes only when it differs from the last one.
    void setPitch(float noteNumber);
    // Pulse width as a fraction of the period, clamped to 0.01..0.99.
    void setPulseWidth(float width);
    // Sub-oscillator level and octave (octave & 3: 0 -> one octave down, 1 -> two, 2 -> three, 3 -> one).
    void setSubOscillator(float level, int octave);

    // Renders 16 samples in the given mode (mode & 3).
    void render(float* out, int mode);

    // Renders and discards the given number of saw chunks, so voices start at different phases.
    void warmUp(int chunks);

    float getPhase() const noexcept { return phase; }
    float getSampleRate() const noexcept { return sampleRate; }
    float getIncrement() const noexcept { return increment; }
    float getPulseWidth() const noexcept { return pulseWidth; }
    float getSubValue() const noexcept { return subValue; }
    int getSubDivider() const noexcept { return subDivider; }

private:
    // render for a chunk without a wrap or a pulse rise, which is most chunks: the same
    // values, with the ring worked in blocks. Returns false, changing nothing, otherwise.
    bool renderWithoutSteps(float* out, int mode) noexcept;
    float subStep() noexcept;
    void addStep(float height, float elapsedPhase, std::uint8_t outPos) noexcept;

    std::array<float, ringSize> ring{};
    std::uint8_t ringPos = 0;
    float pulseWidth = 0.5f;
    float pulseLevel = -0.5f;
    float phase = 0.0f;
    float increment = 0.0f;
    float invIncrement256 = 0.0f;
    float subLevel = 0.0f;
    float subValue = 0.0f;
    int subCounter = 0;
    int subDivider = 4;
    float sampleRate = 44100.0f;
    float baseIncrement = 0.0f; // increment of note 0 (8.1758 Hz)
    float lastPitch = 1000.0f;  // 1000: no pitch set yet
};
} // namespace ravo
