#include "engine/rnoise.h"

#include <cmath>
#include <cstdint>

namespace ravo
{
namespace
{
constexpr float referenceRate = 44100.0f;
constexpr float smoothingBase = 0.4f;      // one-pole decay per sample at 44.1 kHz
constexpr double phaseSpan = 4294967296.0; // 2^32: one hold period in phase units
} // namespace

NoiseGenerator::NoiseGenerator()
{
    prepare(referenceRate);
}

void NoiseGenerator::prepare(float sr)
{
    sampleRate = sr;
    smoothing = 1.0f - std::pow(smoothingBase, referenceRate / sr);

    // 2^32 * 40000 / rate does not fit a signed 32-bit integer below 80 kHz: compute it
    // in 64 bits. Below (and just above) 40 kHz a value is drawn at almost every sample.
    holdIncrement = 0xFFFFFFFFu;
    if (sr > float(holdRateHz))
    {
        const auto wide = static_cast<std::int64_t>(1.717987e14 / double(sr));
        if (wide < std::int64_t(phaseSpan))
            holdIncrement = static_cast<std::uint32_t>(wide);
    }

    lp1 = 0.0f;
    lp2 = 0.0f;
    holdPhase = 0;
}

void NoiseGenerator::render(float* buffer, float level) noexcept
{
    const float k = smoothing;
    float y1 = lp1, y2 = lp2, value = held;
    std::uint32_t phaseNow = holdPhase, bits = state;

    for (int i = 0; i < chunkSize; ++i)
    {
        phaseNow += holdIncrement;
        if (phaseNow < holdIncrement)
        {
            const bool top = (bits & 0x80000000u) != 0;
            bits = (bits << 1) ^ (top ? feedbackTaps : 0u);
            value = top ? level : -level;
        }
        y1 += (value - y1) * k;
        y2 += (y1 - y2) * k;
        buffer[i] += y2;
    }

    lp1 = y1;
    lp2 = y2;
    held = value;
    holdPhase = phaseNow;
    state = bits;
}
} // namespace ravo
