#pragma once

#include <cmath>

// A linear ramp towards a target, advanced one sample per next() call. Used by the
// parameters' value smoothers, every ramped value of the effects and the chorus wet
// amount. A plain value type: no locks, no allocation; one thread drives it.
struct LinearSmoother
{
    double sampleRate = 44100.0; // rate for which steps was computed
    float current = 0.01f;       // value last returned by next()
    float target = 0.01f;        // value being approached
    float step = 0.0f;           // increment per sample while ramping
    int countdown = -1;          // samples left in the ramp; 0 or below means idle
    int steps = 441;             // ramp length in samples

    // Starts a ramp of `steps` samples towards v; an unchanged target keeps a running ramp.
    void setTarget(float v) noexcept
    {
        if (v == target)
            return;
        target = v;
        countdown = steps;
        if (steps > 0)
            step = (v - current) / static_cast<float>(steps);
        else
            current = v;
    }

    // The next value of the ramp; the target once the ramp is over.
    float next() noexcept
    {
        if (countdown <= 0)
            return target;
        --countdown;
        if (countdown == 0)
            current = target;
        else
            current += step;
        return current;
    }

    // Re-times the ramp for a rate and a ramp length in seconds, and snaps to the target.
    void reset(double newSampleRate, double rampSeconds) noexcept
    {
        sampleRate = newSampleRate;
        steps = static_cast<int>(std::floor(rampSeconds * newSampleRate));
        current = target;
        countdown = -1;
    }

    // The value the ramp would return now without advancing it.
    float peek() const noexcept { return countdown <= 0 ? target : current; }
};
