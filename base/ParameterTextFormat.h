#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>

namespace vortel
{
// A number written with exactly `decimals` digits after the point (none for 0), as "%.*f"
// writes it in the C locale, at most 63 characters. Always a point, whatever locale the
// host process has set: the texts must read back through the framework's parser, which
// takes only a point. Allocates nothing but the returned text.
inline juce::String formatFixed(double number, int decimals)
{
    // Room for the widest double with 7 decimals.
    constexpr int maximumLength = 63;
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), number, std::chars_format::fixed, decimals);
    const auto length =
        result.ec == std::errc() ? std::min<std::ptrdiff_t>(result.ptr - buffer, maximumLength) : 0;
    return juce::String(juce::CharPointer_UTF8(buffer), static_cast<size_t>(length));
}
} // namespace vortel
