/*
 * Decodes a PNG held in memory into a juce::Image by having libpng write each transformed row
 * straight into the image's own lines. decodePngPicture checks the 8-byte signature, creates
 * libpng's read and info structures with an error handler that long-jumps, and gives libpng a
 * MemorySource cursor to read through readFromMemory. decode then calls readHeader to choose the
 * row transforms and learn the size, makes the image, checks that its pixel layout matches those
 * rows, and calls readRows. Each of the two long-jump steps returns false on an error, and the
 * libpng structures are destroyed once decode returns.
 */
#include "core/PngPicture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace vortel
{
namespace
{
// A read cursor over the caller's bytes; position only grows and never passes size.
struct MemorySource
{
    const png_byte* data;
    std::size_t size;
    std::size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // The request is compared with the bytes left rather than position plus length, which cannot
    // overflow: with size 100 and position 90, a request for 20 bytes raises "truncated" instead
    // of reading past the end, and png_error does not return here.
    if (length > source->size - source->position)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

void stopOnError(png_structp png, png_const_charp)
{
    // Jumps back to the setjmp of readHeader or readRows, which then return false; the message is
    // dropped.
    png_longjmp(png, 1);
}

// Warnings are ignored and decoding goes on.
void ignoreWarning(png_structp, png_const_charp) {}

struct Header
{
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
};

// The two steps that libpng may leave by a long jump hold no object with a destructor;
// everything that has one lives in the caller.

// Reads the header and asks for rows of 8-bit BGR, plus alpha after it when the picture
// has any: the memory layout of the framework's RGB and ARGB pixels on this platform.
bool readHeader(png_structp png, png_infop info, Header& header)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;

    png_read_info(png, info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &header.width, &header.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);

    // A tRNS chunk marks a colour as transparent; expanding it gives the rows an alpha channel, so
    // such a picture counts as having alpha even when its colour type has none.
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparentColour)
        png_set_expand(png);

    header.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;
    png_set_bgr(png);
    if (header.hasAlpha)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Lets png_read_image fill every row through all passes of an interlaced file.
    png_set_interlace_handling(png);
    // Applies the transforms above to info, so the row size checked in decode is that of the rows
    // actually written.
    png_read_update_info(png, info);
    return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;

    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

juce::Image decode(png_structp png, png_infop info, const juce::ImageType& type)
{
    Header header;
    if (!readHeader(png, info, header) || header.width == 0 || header.height == 0)
        return {};

    const auto width = static_cast<int>(header.width);
    const auto height = static_cast<int>(header.height);
    // Every pixel is written below: nothing to clear first.
    juce::Image image(header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false, type);
    // The given image type may not make this pixel format, and the rows would not fit it.
    if (image.hasAlphaChannel() != header.hasAlpha)
        return {}; // not the software pixels this layout was asked for

    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        // With alpha and a width of 100, libpng writes 400 bytes per row; the image's line stride
        // must hold at least that.
        if (pixels.pixelStride != (header.hasAlpha ? 4 : 3) ||
            png_get_rowbytes(png, info) > static_cast<png_size_t>(pixels.lineStride))
            return {};

        std::vector<png_bytep> rows(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            rows[static_cast<std::size_t>(y)] = pixels.getLinePointer(y);
        if (!readRows(png, info, rows.data()))
            return {};

        // libpng gives straight alpha, while the framework's ARGB pixels are premultiplied.
        if (header.hasAlpha)
            for (int y = 0; y < height; ++y)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*>(pixels.getLinePointer(y));
                for (int x = 0; x < width; ++x)
                    pixel[x].premultiply();
            }
    }

    image.getProperties()->set("originalImageHadAlpha", header.hasAlpha);
    return image;
}
} // namespace

juce::Image decodePngPicture(const void* data, std::size_t size, const juce::ImageType& type)
{
    if (data == nullptr || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0)
        return {};

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stopOnError, ignoreWarning);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }

    MemorySource source{static_cast<const png_byte*>(data), size, 0};
    png_set_read_fn(png, &source, readFromMemory);
    auto image = decode(png, info, type);
    // Runs whichever way decode returned, including after a long jump, since nothing left in
    // decode's frame needs unwinding.
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}
} // namespace vortel
