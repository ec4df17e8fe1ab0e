#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>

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

// Several pictures in one mapping made for all of them at once, asked to be backed by
// large pages: a whole set of the editor's pictures then takes a few dozen page faults
// rather than some twenty thousand, which on a virtual machine cost more than unpacking
// the pixels. The pages go back to the system when the last of its pictures is freed
// (a picture held alone keeps the whole block). Copies of its pictures get a mapping of
// their own. New pixels are zero.
class MappedImageBlock final
{
public:
    // The bytes a picture of this format and size takes in a block.
    static std::size_t bytesFor(juce::Image::PixelFormat format, int width, int height);

    // Maps totalBytes (the sum of bytesFor of every picture to come) and makes its pages
    // resident. Without pages, every image it makes is of the framework's own type.
    explicit MappedImageBlock(std::size_t totalBytes);

    // The next picture of the block; one of its own when the block is full. Not to be
    // called from two threads at once.
    juce::Image makeImage(juce::Image::PixelFormat format, int width, int height);

private:
    struct Pages;
    std::shared_ptr<Pages> pages;
    std::size_t used = 0;
};
} // namespace vortel
