#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace vortel
{
// A number written with exactly `decimals` digits after the point (none for 0).
inline juce::String formatFixed(double number, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, number);
    return juce::String(buffer);
}
} // namespace vortel
