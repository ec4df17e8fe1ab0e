#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vortel
{
// Images whose pixels live in pages mapped for each image alone, so that freeing an image
// hands its memory straight back to the system. The editor's pictures are large (some
// 80 MB together) and are made again whenever an editor opens after the last one closed
// and at every brightness or contrast change; from the general allocator they would land
// in its arenas (one per decoding thread), which keep freed pages resident, and a long
// session would hold ever more of them although nothing is leaked. Drawn, copied and read
// like the framework's software images; a copy keeps this type.
class MappedImageType final : public juce::ImageType
{
public:
    // New pixels are always zero, whether or not a clear is asked for.
    juce::ImagePixelData::Ptr create(juce::Image::PixelFormat format, int width, int height,
                                     bool shouldClearImage) const override;
    int getTypeID() const override;
};
} // namespace vortel
