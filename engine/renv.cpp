/*
 * Turns envelope settings of 0..10 into per-tick coefficients. A setting is interpolated in a
 * table of segment times, and that time becomes a factor that halves over it. Attack and decay
 * store one minus that factor, release stores the factor itself, and sustain is scaled by a tenth.
 */
#include "engine/renv.h"

#include <cmath>

namespace ravo
{
namespace
{
// Segment times in seconds for settings 0..10.
constexpr float segmentTimeTable[] = {0.00045f, 0.0025f, 0.0078f, 0.025f, 0.077f, 0.24f,
                                      0.44f,    0.814f,  1.5f,    2.5f,   4.2f};
constexpr int lastSetting = 10;

float halvingFactor(float seconds, float internalRate) noexcept
{
    // This factor, raised to the power seconds * internalRate / ticksPerChunk, gives 0.5, so the
    // segment time acts as a halving time.
    return std::exp2(-float(AdsrEnvelope::ticksPerChunk) / (seconds * internalRate));
}
} // namespace

float AdsrEnvelope::segmentSeconds(float x) noexcept
{
    if (x <= 0.0f)
        return segmentTimeTable[0];
    // Settings outside 0..10 take the end times; this check also keeps i + 1 inside the table.
    if (x >= float(lastSetting))
        return segmentTimeTable[lastSetting];
    const int i = int(x);
    // Linear interpolation: setting 2.5 gives 0.0078 + (0.025 - 0.0078) * 0.5 = 0.0164 s.
    return segmentTimeTable[i] + (segmentTimeTable[i + 1] - segmentTimeTable[i]) * (x - float(i));
}

float AdsrEnvelope::attackCoefficient(float x, float internalRate) noexcept
{
    const float c = halvingFactor(segmentSeconds(x), internalRate);
    // Below setting 1 the factor is scaled down towards 0, so setting 0 yields an attack
    // coefficient of 1 - 0 = 1.
    return x < 1.0f ? c * x : c;
}

float AdsrEnvelope::decayCoefficient(float x, float internalRate) noexcept
{
    return halvingFactor(segmentSeconds(x), internalRate);
}

AdsrEnvelope::Coefficients AdsrEnvelope::makeCoefficients(float a, float d, float s, float r,
                                                          float internalRate) noexcept
{
    Coefficients c;
    c.attack = 1.0f - attackCoefficient(a, internalRate);
    c.decay = 1.0f - decayCoefficient(d, internalRate);
    // Sustain setting 0..10 becomes level 0..1.
    c.sustain = s * 0.1f;
    c.release = decayCoefficient(r, internalRate);
    return c;
}
} // namespace ravo
