// ravo-pack-pictures: turns the editor's PNG pictures into the one packed file that the
// plug-in embeds for its image store. Each picture is stored as the very bytes the store's
// images hold (8-bit BGR, or BGRA premultiplied by alpha when the file has an alpha channel
// or a transparent colour; each line padded to four bytes with zeros), compressed as one
// LZ4 block: unpacking it is a single fast copy loop straight into the image's memory,
// where a PNG needs inflating, unfiltering and a premultiply pass.
//
//   ravo-pack-pictures OUTPUT.pack OUTPUT.h INPUT.png...
//
// The layout is described in core/PackedPictures.h, which reads it.
// OUTPUT.h names a digest of the pack, so that a changed pack changes the source that
// embeds it (a compiler cache sees only the source, not the file it includes).
#include <lz4.h>
#include <lz4hc.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t packVersion = 1;
constexpr std::size_t headerBytes = 12;
constexpr std::size_t nameBytes = 32;
constexpr std::size_t entryBytes = nameBytes + 7 * 4;

struct Picture
{
    std::uint32_t width = 0, height = 0, pixelStride = 0, lineStride = 0;
    std::vector<unsigned char> pixels;
};

struct MemorySource
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->position)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

void stopOnError(png_structp png, png_const_charp message)
{
    std::cerr << "ravo-pack-pictures: " << message << "\n";
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The same transformations as the store's PNG reader: 8-bit BGR, alpha (opaque filler for
// a transparent colour) after it when the picture has any.
bool decodeRows(png_structp png, png_infop info, Picture& picture, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;

    png_read_info(png, info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &picture.width, &picture.height, &bitDepth, &colourType, nullptr, nullptr,
                 nullptr);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparentColour)
        png_set_expand(png);
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;
    png_set_bgr(png);
    if (hasAlpha)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    picture.pixelStride = hasAlpha ? 4 : 3;
    picture.lineStride = (picture.pixelStride * picture.width + 3) & ~3u;
    if (picture.width == 0 || picture.height == 0 || png_get_rowbytes(png, info) > picture.lineStride)
        png_error(png, "unexpected row size");

    picture.pixels.assign(std::size_t{picture.lineStride} * picture.height, 0);
    rows.resize(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        rows[y] = picture.pixels.data() + std::size_t{y} * picture.lineStride;
    png_read_image(png, rows.data());
    png_read_end(png, info);
    return true;
}

bool decode(const std::vector<unsigned char>& file, Picture& picture)
{
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stopOnError, ignoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemorySource source{file.data(), file.size(), 0};
    png_set_read_fn(png, &source, readFromMemory);
    std::vector<png_bytep> rows;
    const bool ok = decodeRows(png, info, picture, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return false;

    // Premultiplied as the framework's pixels are: (c a + 127) >> 8, and colour 0 where
    // alpha is 0.
    if (picture.pixelStride == 4)
        for (std::uint32_t y = 0; y < picture.height; ++y)
        {
            auto* p = picture.pixels.data() + std::size_t{y} * picture.lineStride;
            for (std::uint32_t x = 0; x < picture.width; ++x, p += 4)
            {
                const unsigned alpha = p[3];
                if (alpha == 0xff)
                    continue;
                for (int c = 0; c < 3; ++c)
                    p[c] = alpha == 0 ? 0 : static_cast<unsigned char>((p[c] * alpha + 0x7f) >> 8);
            }
        }
    return true;
}

void put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t digestOf(const std::vector<unsigned char>& bytes)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const auto b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: ravo-pack-pictures OUTPUT.pack OUTPUT.h INPUT.png...\n";
        return 2;
    }

    const auto count = static_cast<std::size_t>(argc - 3);
    std::vector<unsigned char> pack(headerBytes + count * entryBytes, 0);
    std::memcpy(pack.data(), "RVPP", 4);
    put32(pack, 4, packVersion);
    put32(pack, 8, static_cast<std::uint32_t>(count));

    for (std::size_t i = 0; i < count; ++i)
    {
        const char* name = argv[3 + i];
        std::ifstream in(name, std::ios::binary);
        const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        Picture picture;
        if (!decode(file, picture))
            return std::cerr << "ravo-pack-pictures: not a readable PNG: " << name << "\n", 1;

        const auto rawSize = static_cast<int>(picture.pixels.size());
        std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(rawSize)));
        const int packedSize =
            LZ4_compress_HC(reinterpret_cast<const char*>(picture.pixels.data()), packed.data(), rawSize,
                            static_cast<int>(packed.size()), LZ4HC_CLEVEL_MAX);
        if (packedSize <= 0)
            return std::cerr << "ravo-pack-pictures: cannot compress " << name << "\n", 1;

        // Found by its file name without folders; each block starts on a 16-byte boundary.
        std::string fileName(name);
        fileName = fileName.substr(fileName.find_last_of('/') + 1);
        if (fileName.size() >= nameBytes)
            return std::cerr << "ravo-pack-pictures: name too long: " << fileName << "\n", 1;
        pack.resize((pack.size() + 15) & ~std::size_t{15}, 0);
        auto entry = headerBytes + i * entryBytes;
        std::memcpy(pack.data() + entry, fileName.data(), fileName.size());
        entry += nameBytes;
        put32(pack, entry, picture.width);
        put32(pack, entry + 4, picture.height);
        put32(pack, entry + 8, picture.pixelStride);
        put32(pack, entry + 12, picture.lineStride);
        put32(pack, entry + 16, static_cast<std::uint32_t>(rawSize));
        put32(pack, entry + 20, static_cast<std::uint32_t>(pack.size()));
        put32(pack, entry + 24, static_cast<std::uint32_t>(packedSize));
        pack.insert(pack.end(), packed.begin(), packed.begin() + packedSize);
    }

    // A build-time generator built without the framework, which the checked writer needs,
    // so it writes with the standard library's streams: its bytes are checked up to the
    // close, only into the build folder, and a failure fails the build.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    out.close();
    if (!out)
        return std::cerr << "ravo-pack-pictures: cannot write " << argv[1] << "\n", 1;

    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(digestOf(pack)));
    std::ofstream header(argv[2], std::ios::trunc);
    header << "// Made by ravo-pack-pictures: the digest of the pack beside it.\n"
           << "#define RAVO_PICTURE_PACK_DIGEST \"" << digest << "\"\n";
    header.close();
    return header ? 0 : 1;
}
