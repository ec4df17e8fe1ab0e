#include "core/MappedImageType.h"

#include <sys/mman.h>

#include <cstring>

namespace vortel
{
namespace
{
class MappedPixelData final : public juce::ImagePixelData
{
public:
    // Leaves pixels null when the system gives no pages.
    MappedPixelData(juce::Image::PixelFormat format, int w, int h)
        : juce::ImagePixelData(format, w, h),
          pixelStride(format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1)),
          lineStride((pixelStride * juce::jmax(1, w) + 3) & ~3),
          bytes(static_cast<size_t>(lineStride) * static_cast<size_t>(juce::jmax(1, h)))
    {
        // Every picture of this type is written whole right after it is made (decoded,
        // copied or drawn into), so its pages are made resident in the one call rather than
        // by a fault on each page as it is first written.
        void* pages =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        pixels = pages == MAP_FAILED ? nullptr : static_cast<juce::uint8*>(pages);
    }

    ~MappedPixelData() override
    {
        if (pixels != nullptr)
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
} // namespace vortel
