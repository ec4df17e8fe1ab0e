#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

namespace vortel
{
// The image store's pictures as the build packs them (tools/pack_pictures): each one the
// exact bytes of the image that the PNG reader makes of its file (BGR, or premultiplied
// BGRA when the file has alpha; lines padded to four bytes), compressed as one LZ4 block.
//
// The pack: "RVPP", the version (1) and the number of pictures, then per picture its
// file name (32 bytes, zero-padded), width, height, bytes per pixel (3 or 4), bytes per
// line, unpacked bytes, the offset of its block from the start of the pack and the
// block's size; then the blocks. Numbers are 32-bit little-endian.
struct PackedPicture
{
    int width = 0, height = 0;
    bool hasAlpha = false;
    int lineStride = 0;
    std::size_t unpackedBytes = 0;
    const char* block = nullptr;
    std::size_t blockBytes = 0;

    bool isValid() const noexcept { return block != nullptr; }
    juce::Image::PixelFormat format() const noexcept
    {
        return hasAlpha ? juce::Image::ARGB : juce::Image::RGB;
    }
};

// The picture packed under this file name in the given pack; invalid when the pack is
// malformed or holds no such picture.
PackedPicture findPackedPicture(const void* pack, std::size_t packBytes, const char* fileName);

// The same in the pack that the build embeds; invalid when the build carries none.
PackedPicture findEmbeddedPicture(const char* fileName);

// Unpacks the picture straight into the memory of an image of its format and size that
// the caller made; false when the block is corrupt or the image's lines are not laid out
// as the pack's. Any thread.
bool unpackPictureInto(const PackedPicture& picture, juce::Image& image);

// The same into a new image made by the given type; an invalid image on failure.
juce::Image unpackPicture(const PackedPicture& picture, const juce::ImageType& type);
} // namespace vortel
