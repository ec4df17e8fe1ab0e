/*
 * Finds a picture in a pack by its file name, checks the entry's numbers against the pack's size,
 * and unpacks its LZ4 block straight into an image's pixels. findPackedPicture returns pointers
 * into the pack itself, so a PackedPicture is usable only while the pack is. unpackPicture makes
 * an image of the picture's format and size and hands it to unpackPictureInto, which refuses any
 * image whose line layout differs from the pack's.
 */
#include "core/PackedPictures.h"

#include <lz4.h>

#include <cstring>
#include <limits>

// The pack that the build embeds (core/PicturePackData.cpp), or nothing.
extern "C" const unsigned char ravo_picture_pack_start[];
extern "C" const unsigned char ravo_picture_pack_end[];

namespace vortel
{
namespace
{
constexpr std::size_t headerBytes = 12;
constexpr std::size_t nameBytes = 32;
// Each entry is the 32-byte name plus seven 32-bit numbers, which makes 60 bytes.
constexpr std::size_t entryBytes = nameBytes + 7 * 4;

std::uint32_t read32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
} // namespace

PackedPicture findPackedPicture(const void* pack, std::size_t packBytes, const char* fileName)
{
    const auto* bytes = static_cast<const unsigned char*>(pack);
    if (bytes == nullptr || packBytes < headerBytes || std::memcmp(bytes, "RVPP", 4) != 0 ||
        read32(bytes + 4) != 1)
        return {};
    const auto count = static_cast<std::size_t>(read32(bytes + 8));
    // Dividing, rather than multiplying count by entryBytes, keeps this check from overflowing.
    // For example, a 132-byte pack has room for (132 − 12) / 60 = 2 entries.
    if (count > (packBytes - headerBytes) / entryBytes)
        return {};

    const auto nameLength = std::strlen(fileName);
    // A name of 32 bytes or more could never have its terminating zero inside the name field.
    if (nameLength >= nameBytes)
        return {};
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto* entry = bytes + headerBytes + i * entryBytes;
        // The stored name must also end where fileName ends, so a stored "abcd" does not match
        // "abc".
        if (std::memcmp(entry, fileName, nameLength) != 0 || entry[nameLength] != 0)
            continue;

        const auto* numbers = entry + nameBytes;
        const auto width = read32(numbers), height = read32(numbers + 4);
        const auto pixelStride = read32(numbers + 8), lineStride = read32(numbers + 12);
        const auto unpacked = read32(numbers + 16), offset = read32(numbers + 20),
                   size = read32(numbers + 24);
        constexpr auto largest = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
        // These bounds keep every later cast to int in range. A width below largest / pixelStride
        // lets width × pixelStride be computed in 32 bits without wrapping. Because offset ≤
        // packBytes is tested first, packBytes − offset cannot wrap.
        const bool sane = (pixelStride == 3 || pixelStride == 4) && width > 0 && height > 0 &&
                          width < largest / pixelStride && lineStride >= width * pixelStride &&
                          lineStride < largest && std::uint64_t{lineStride} * height == unpacked &&
                          unpacked < largest && size < largest && offset <= packBytes &&
                          size <= packBytes - offset;
        // A matching entry with bad numbers ends the search; later entries are not tried.
        if (!sane)
            return {};

        PackedPicture picture;
        picture.width = static_cast<int>(width);
        picture.height = static_cast<int>(height);
        picture.hasAlpha = pixelStride == 4;
        picture.lineStride = static_cast<int>(lineStride);
        picture.unpackedBytes = unpacked;
        picture.block = reinterpret_cast<const char*>(bytes + offset);
        picture.blockBytes = size;
        return picture;
    }
    return {};
}

PackedPicture findEmbeddedPicture(const char* fileName)
{
    return findPackedPicture(ravo_picture_pack_start,
                             static_cast<std::size_t>(ravo_picture_pack_end - ravo_picture_pack_start),
                             fileName);
}

bool unpackPictureInto(const PackedPicture& picture, juce::Image& image)
{
    if (!picture.isValid() || !image.isValid() || image.getFormat() != picture.format() ||
        image.getWidth() != picture.width || image.getHeight() != picture.height)
        return false;

    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    // One block for the whole picture: the image's lines must follow each other as the
    // pack's do.
    if (pixels.lineStride != picture.lineStride || pixels.pixelStride != (picture.hasAlpha ? 4 : 3) ||
        pixels.size < picture.unpackedBytes)
        return false;

    // LZ4_decompress_safe writes no more than the given capacity and returns a negative number on
    // a corrupt block, so any result other than the exact unpacked size fails.
    const auto made =
        LZ4_decompress_safe(picture.block, reinterpret_cast<char*>(pixels.data),
                            static_cast<int>(picture.blockBytes), static_cast<int>(picture.unpackedBytes));
    if (made != static_cast<int>(picture.unpackedBytes))
        return false;

    image.getProperties()->set("originalImageHadAlpha", picture.hasAlpha);
    return true;
}

juce::Image unpackPicture(const PackedPicture& picture, const juce::ImageType& type)
{
    if (!picture.isValid())
        return {};
    // Every byte, padding included, is written by the unpacking.
    juce::Image image(picture.format(), picture.width, picture.height, false, type);
    // When the unpack fails, the new image is dropped and an invalid image is returned instead.
    return unpackPictureInto(picture, image) ? image : juce::Image();
}
} // namespace vortel
