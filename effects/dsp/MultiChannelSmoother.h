#pragma once

#include <array>

// A linear ramp per channel towards one shared target; reading a channel advances it.
// Set from the parameter push and read on the audio thread, never at the same time.
template <int numChannels> class MultiChannelSmoother final
{
public:
    // Re-times the ramp and ends every ramp at its target.
    void reset(double sampleRate, double rampSeconds) noexcept
    {
        rampLength = static_cast<int>(sampleRate * rampSeconds);
        for (auto& c : channels)
        {
            c.current = c.target;
            c.remaining = 0;
        }
    }

    // Starts a ramp on every channel; a ramp length of 0 jumps.
    void setTargetValue(float newTarget) noexcept
    {
        for (auto& c : channels)
        {
            c.target = newTarget;
            if (rampLength <= 0)
            {
                c.current = newTarget;
                c.remaining = 0;
            }
            else
            {
                c.step = (newTarget - c.current) / static_cast<float>(rampLength);
                c.remaining = rampLength;
            }
        }
    }

    // The next value of one channel's ramp.
    float getNextValue(int channel) noexcept
    {
        auto& c = channels[static_cast<size_t>(channel)];
        if (c.remaining > 0)
        {
            --c.remaining;
            c.current = c.remaining == 0 ? c.target : c.current + c.step;
        }
        return c.current;
    }

    float getTargetValue() const noexcept { return channels[0].target; }

private:
    struct Channel
    {
        float current = 0.0f;
        float target = 0.0f;
        float step = 0.0f;
        int remaining = 0;
    };

    std::array<Channel, static_cast<size_t>(numChannels)> channels{};
    int rampLength = 0;
};
