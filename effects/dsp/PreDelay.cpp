/*
 * Delays a stereo pair through a power-of-two ring. Each frame is written one slot below the
 * previous one and then read back from whole frames further up, interpolated between two
 * neighbours.
 */
#include "effects/dsp/PreDelay.h"

PreDelay::PreDelay()
{
    ring.clear();
}

void PreDelay::process(float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        processSample(left[i], right[i]);
}

void PreDelay::processSample(float& left, float& right) noexcept
{
    float* ring0 = ring.getWritePointer(0);
    float* ring1 = ring.getWritePointer(1);

    // Older frames sit at higher indices, so adding the delay reaches back in time.
    writePosition = (writePosition - 1) & mask;
    const int i = writePosition;
    ring0[i] = left;
    ring1[i] = right;

    const float d = delay.next();
    const int whole = static_cast<int>(d);
    // For example, d = 2.25 gives 0.75 of the frame two samples old plus 0.25 of the frame three
    // samples old.
    const float fraction = d - static_cast<float>(whole);

    const int j = (writePosition + whole) & mask;
    const int k = (j + 1) & mask;

    left = (1.0f - fraction) * ring0[j] + fraction * ring0[k];
    right = (1.0f - fraction) * ring1[j] + fraction * ring1[k];
}
