#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace vortel
{
// Decodes a PNG file held in memory into an image with the very pixels that the
// framework's own PNG reader gives (ARGB, premultiplied, when the file has an alpha channel
// or a transparent colour; RGB otherwise), but unpacks each row straight into the image's
// own line: the framework's reader first unpacks the whole picture into a buffer of its own
// and then copies it pixel by pixel, which for the large filmstrips doubles the memory
// touched and most of the time taken. An invalid image when the data is not a readable PNG.
// The image is made by the given type. Any thread.
juce::Image decodePngPicture(const void* data, std::size_t size,
                             const juce::ImageType& type = juce::NativeImageType());
} // namespace vortel
