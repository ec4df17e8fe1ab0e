#include "core/MappedImageType.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14 and later; older kernels refuse it harmlessly
#endif

namespace vortel
{
namespace
{
int pixelStrideOf(juce::Image::PixelFormat format)
{
    return format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1);
}

int lineStrideOf(juce::Image::PixelFormat format, int width)
{
    return (pixelStrideOf(format) * juce::jmax(1, width) + 3) & ~3;
}

class MappedPixelData final : public juce::ImagePixelData
{
public:
    // Maps pages for this picture alone; leaves pixels null when the system gives none.
    MappedPixelData(juce::Image::PixelFormat format, int w, int h)
        : juce::ImagePixelData(format, w, h), pixelStride(pixelStrideOf(format)),
          lineStride(lineStrideOf(format, w)),
          bytes(static_cast<size_t>(lineStride) * static_cast<size_t>(juce::jmax(1, h)))
    {
        // Every picture of this type is written whole right after it is made (decoded,
        // copied or drawn into), so its pages are made resident in the one call rather than
        // by a fault on each page as it is first written.
        void* pages =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        pixels = pages == MAP_FAILED ? nullptr : static_cast<juce::uint8*>(pages);
    }

    // Pixels at the given place of a block that the owner keeps mapped.
    MappedPixelData(juce::Image::PixelFormat format, int w, int h, juce::uint8* place,
                    std::shared_ptr<void> blockOwner)
        : juce::ImagePixelData(format, w, h), pixelStride(pixelStrideOf(format)),
          lineStride(lineStrideOf(format, w)),
          bytes(static_cast<size_t>(lineStride) * static_cast<size_t>(juce::jmax(1, h))), pixels(place),
          owner(std::move(blockOwner))
    {
    }

    ~MappedPixelData() override
    {
        if (pixels != nullptr && owner == nullptr)
            munmap(pixels, bytes);
    }

    bool isMapped() const noexcept { return pixels != nullptr; }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(*this));
    }

    void initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = static_cast<size_t>(x) * static_cast<size_t>(pixelStride) +
                            static_cast<size_t>(y) * static_cast<size_t>(lineStride);
        bitmap.data = pixels + offset;
        bitmap.size = bytes - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto copy = MappedImageType().create(pixelFormat, width, height, false);
        juce::Image image(copy);
        const juce::Image::BitmapData target(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy(target.getLinePointer(y),
                        pixels + static_cast<size_t>(y) * static_cast<size_t>(lineStride),
                        static_cast<size_t>(pixelStride * width));
        return copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override
    {
        return std::make_unique<MappedImageType>();
    }

private:
    const int pixelStride, lineStride;
    const size_t bytes;
    juce::uint8* pixels = nullptr;
    const std::shared_ptr<void> owner; // the block these pixels belong to, if any

    JUCE_DECLARE_NON_COPYABLE(MappedPixelData)
};
} // namespace

juce::ImagePixelData::Ptr MappedImageType::create(juce::Image::PixelFormat format, int width, int height,
                                                  bool shouldClearImage) const
{
    auto mapped = juce::ImagePixelData::Ptr(new MappedPixelData(format, width, height));
    if (static_cast<MappedPixelData*>(mapped.get())->isMapped())
        return mapped;

    // No pages to map: the framework's own kind of image still works.
    return juce::SoftwareImageType().create(format, width, height, shouldClearImage);
}

int MappedImageType::getTypeID() const
{
    // Any number other than the framework's own types' (1 to 3).
    return 0x6d617070;
}

namespace
{
// Large pages are 2 MB on the machines this runs on; a block starts on that boundary so
// that all of it but its tail can be backed by them.
constexpr std::size_t largePage = std::size_t{2} << 20;
constexpr std::size_t pictureAlignment = 64;
} // namespace

struct MappedImageBlock::Pages
{
    juce::uint8* start = nullptr;
    std::size_t size = 0;

    explicit Pages(std::size_t bytes)
    {
        if (bytes == 0)
            return;
        // Mapped with room to spare, then trimmed to a block that starts on a large page.
        const auto spare = bytes + largePage;
        void* mapped = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        const auto address = reinterpret_cast<std::uintptr_t>(mapped);
        const auto aligned = (address + largePage - 1) & ~(largePage - 1);
        const auto head = aligned - address;
        const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const auto length = (bytes + pageSize - 1) / pageSize * pageSize;
        if (head > 0)
            munmap(mapped, head);
        if (spare - head > length)
            munmap(reinterpret_cast<void*>(aligned + length), spare - head - length);

        start = reinterpret_cast<juce::uint8*>(aligned);
        size = length;
        // Both are advice: a kernel without large pages or without the populate request
        // still gives zeroed pages, faulted in as they are first written.
        madvise(start, size, MADV_HUGEPAGE);
        madvise(start, size, MADV_POPULATE_WRITE);
    }

    ~Pages()
    {
        if (start != nullptr)
            munmap(start, size);
    }

    JUCE_DECLARE_NON_COPYABLE(Pages)
};

std::size_t MappedImageBlock::bytesFor(juce::Image::PixelFormat format, int width, int height)
{
    const auto bytes = static_cast<std::size_t>(lineStrideOf(format, width)) *
                       static_cast<std::size_t>(juce::jmax(1, height));
    return (bytes + pictureAlignment - 1) & ~(pictureAlignment - 1);
}

MappedImageBlock::MappedImageBlock(std::size_t totalBytes) : pages(std::make_shared<Pages>(totalBytes)) {}

juce::Image MappedImageBlock::makeImage(juce::Image::PixelFormat format, int width, int height)
{
    const auto bytes = bytesFor(format, width, height);
    if (pages->start == nullptr || width <= 0 || height <= 0 || bytes > pages->size - used)
        return juce::Image(format, width, height, true, MappedImageType());

    auto* place = pages->start + used;
    used += bytes;
    return juce::Image(juce::ImagePixelData::Ptr(new MappedPixelData(format, width, height, place, pages)));
}
} // namespace vortel
