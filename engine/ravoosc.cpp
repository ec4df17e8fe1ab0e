#include "engine/ravoosc.h"

#include <algorithm>
#include <cmath>

namespace ravo
{
namespace
{
// The correction kernel is a half-band sinc (zeros at every second tap, so its band ends
// at a quarter of the internal rate) shaped by a four-term cosine window reaching zero
// 8.5 taps from its centre. The terms also carry the kernel's overall gain: the
// band-limited step settles at 0.99611 rather than 1, which keeps the summed corrections
// of a chunk from overshooting.
constexpr double windowHalfLengthTaps = 8.5;
constexpr double windowTerms[] = {0.328085, 0.475179, 0.169947, 0.022822};
constexpr double pi = 3.14159265358979323846;

double halfBandSinc(double x)
{
    const double u = 0.5 * x;
    return u == 0.0 ? 0.5 : 0.5 * std::sin(pi * u) / (pi * u);
}

double kernelWindow(double x)
{
    if (std::abs(x) >= windowHalfLengthTaps)
        return 0.0;
    const double a = pi * x / windowHalfLengthTaps;
    return windowTerms[0] + windowTerms[1] * std::cos(a) + windowTerms[2] * std::cos(2.0 * a) +
           windowTerms[3] * std::cos(3.0 * a);
}

BlepOscillator::StepTable buildStepTable()
{
    BlepOscillator::StepTable table{};
    constexpr int plainStepTap = BlepOscillator::lookAhead;

    for (int row = 0; row < BlepOscillator::stepRows; ++row)
    {
        // Row r: the discontinuity lies r/256 of a sample before the handed-out sample,
        // so the smooth step is centred at 7.5 - r/256 taps. The increment into tap j
        // is the kernel sampled half a tap before j.
        double smoothStep = 0.0;
        for (int tap = 0; tap < BlepOscillator::stepTaps; ++tap)
        {
            const double x = tap - plainStepTap + row / double(BlepOscillator::stepRows);
            smoothStep += halfBandSinc(x) * kernelWindow(x);
            const double plainStep = tap >= plainStepTap ? 1.0 : 0.0;
            table[size_t(row)][size_t(tap)] = float(smoothStep - plainStep);
        }
    }
    return table;
}

constexpr float noteZeroPeriodFactor = 0.1223122f; // 1 / 8.1758 Hz, the frequency of note 0
constexpr float warmUpSampleRate = 44100.0f;
constexpr float warmUpPitch = 60.0f;
} // namespace

const BlepOscillator::StepTable& BlepOscillator::stepTable()
{
    static const StepTable table = buildStepTable();
    return table;
}

BlepOscillator::BlepOscillator()
{
    stepTable(); // built here, never first on the audio thread
    setSampleRate(warmUpSampleRate);
    setPitch(warmUpPitch);
}

void BlepOscillator::setSampleRate(float sr)
{
    sampleRate = sr;
    baseIncrement = 1.0f / (sr * noteZeroPeriodFactor);
    lastPitch = 1000.0f;
}

void BlepOscillator::setPitch(float noteNumber)
{
    if (noteNumber == lastPitch)
        return;
    lastPitch = noteNumber;
    increment = baseIncrement * std::exp2(noteNumber / 12.0f);
    invIncrement256 = 256.0f / increment;
}

void BlepOscillator::setPulseWidth(float width)
{
    pulseWidth = std::clamp(width, 0.01f, 0.99f);
}

void BlepOscillator::setSubOscillator(float level, int octave)
{
    static constexpr int dividers[] = {4, 2, 1, 4};
    subLevel = level;
    subDivider = dividers[octave & 3];
}

float BlepOscillator::subStep() noexcept
{
    if (subDivider == 0)
        return 0.0f;

    subCounter += subDivider;
    if (subCounter == 4)
    {
        const float previous = subValue;
        subValue = subLevel;
        return subValue - previous;
    }
    if (subCounter >= 8)
    {
        subCounter = 0;
        const float previous = subValue;
        subValue = -subLevel;
        return subValue - previous;
    }
    return 0.0f;
}

void BlepOscillator::addStep(float height, float elapsedPhase, std::uint8_t outPos) noexcept
{
    const int row = int(elapsedPhase * invIncrement256) & (stepRows - 1);
    const auto& correction = stepTable()[size_t(row)];
    for (int k = 0; k < stepTaps; ++k)
        ring[std::uint8_t(outPos + k)] += height * correction[size_t(k)];
}

bool BlepOscillator::renderWithoutSteps(float* out, int mode) noexcept
{
    // The phases of the chunk, added up one by one as the loop below would.
    const std::uint8_t base = std::uint8_t(ringPos + chunkSize);
    if (base > ringSize - chunkSize - lookAhead)
        return false; // the chunk's slots wrap round the ring's end
    const float inc = increment;
    float phases[chunkSize];
    float ph = phase;
    for (int i = 0; i < chunkSize; ++i)
    {
        ph += inc;
        phases[i] = ph;
    }

    // Any wrap or pulse rise needs its correction added in turn with the waveform.
    const int m = mode & 3;
    const bool pulseRises = m >= pulse && pulseLevel < 0.0f;
    if (!(ph < 1.0f) || (pulseRises && !(ph < std::max(inc, pulseWidth))))
        return false;

    // No discontinuity: every slot of the chunk gets its waveform value and nothing else,
    // so the slots are worked in blocks, each value added exactly as the loop adds it.
    float waveform[chunkSize];
    const float sub = subValue;
    const float level = pulseLevel;
    switch (m)
    {
    case subOnly:
        for (int i = 0; i < chunkSize; ++i)
            waveform[i] = sub;
        break;
    case saw:
        for (int i = 0; i < chunkSize; ++i)
            waveform[i] = phases[i] + sub - 0.5f;
        break;
    case pulse:
        for (int i = 0; i < chunkSize; ++i)
            waveform[i] = level + sub;
        break;
    default:
        for (int i = 0; i < chunkSize; ++i)
            waveform[i] = level + sub + phases[i] - 0.5f;
        break;
    }

    float* const slots = ring.data() + base;
    for (int i = 0; i < lookAhead; ++i)
        out[i] = slots[i];
    for (int i = 0; i < lookAhead; ++i)
        slots[lookAhead + i] += waveform[i];
    for (int i = lookAhead; i < chunkSize; ++i)
        out[i] = slots[i];
    for (int i = lookAhead; i < chunkSize; ++i)
        slots[lookAhead + i] += waveform[i];
    for (int i = 0; i < chunkSize; ++i)
        slots[i] = 0.0f;

    ringPos = base;
    phase = ph;
    return true;
}

void BlepOscillator::render(float* out, int mode)
{
    if (renderWithoutSteps(out, mode))
        return;

    ringPos = std::uint8_t(ringPos + chunkSize);
    const std::uint8_t base = ringPos;

    // The phase, the pulse level and the sub level live in locals for the loop: kept in
    // members, every ring write could alias them and the phase would go through memory
    // at each sample. subStep is the only thing that changes the sub level.
    const float inc = increment;
    float ph = phase;
    float sub = subValue;

    switch (mode & 3)
    {
    case subOnly:
        for (int i = 0; i < chunkSize; ++i)
        {
            const auto pos = std::uint8_t(base + i);
            ph += inc;
            if (ph >= 1.0f)
            {
                ph -= 1.0f;
                const float h = subStep();
                sub = subValue;
                if (h != 0.0f)
                    addStep(h, ph, pos);
            }
            ring[std::uint8_t(pos + lookAhead)] += sub;
            out[i] = ring[pos];
            ring[pos] = 0.0f;
        }
        break;

    case saw:
        for (int i = 0; i < chunkSize; ++i)
        {
            const auto pos = std::uint8_t(base + i);
            ph += inc;
            if (ph >= 1.0f)
            {
                ph -= 1.0f;
                const float h = subStep() - 1.0f;
                sub = subValue;
                addStep(h, ph, pos);
            }
            ring[std::uint8_t(pos + lookAhead)] += ph + sub - 0.5f;
            out[i] = ring[pos];
            ring[pos] = 0.0f;
        }
        break;

    default:
    {
        // Pulse, alone or with the saw: the saw falls together with the pulse.
        const bool withSaw = (mode & 3) == sawAndPulse;
        const float wrapDrop = withSaw ? 2.0f : 1.0f;
        const float riseAt = std::max(inc, pulseWidth); // never shorter than a sample
        float level = pulseLevel;
        for (int i = 0; i < chunkSize; ++i)
        {
            const auto pos = std::uint8_t(base + i);
            ph += inc;
            if (level < 0.0f && ph >= riseAt)
            {
                addStep(1.0f, ph - riseAt, pos);
                level = 0.5f;
            }
            if (ph >= 1.0f)
            {
                ph -= 1.0f;
                const float h = subStep() - wrapDrop;
                sub = subValue;
                addStep(h, ph, pos);
                level = -0.5f;
            }
            ring[std::uint8_t(pos + lookAhead)] += withSaw ? level + sub + ph - 0.5f : level + sub;
            out[i] = ring[pos];
            ring[pos] = 0.0f;
        }
        pulseLevel = level;
        break;
    }
    }

    phase = ph;
}

void BlepOscillator::warmUp(int chunks)
{
    float scratch[chunkSize];
    for (int c = 0; c < chunks; ++c)
        render(scratch, saw);
}
} // namespace ravo
