#pragma once

// Comparing pictures exactly, as they are stored: what a packed or decoded picture must
// give back byte for byte.
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace ravo::test
{
// Whether two pictures have the same format, size and stored bytes in every pixel.
inline ::testing::AssertionResult sameStoredPixels(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "missing, or format or size differs";
    const juce::Image::BitmapData p(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData q(b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = static_cast<size_t>(p.width * p.pixelStride);
    for (int y = 0; y < p.height; ++y)
        if (std::memcmp(p.getLinePointer(y), q.getLinePointer(y), rowBytes) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}
} // namespace ravo::test
