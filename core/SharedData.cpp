#include "core/SharedData.h"

#include "base/EmbeddedResources.h"

#include <algorithm>
#include <utility>

namespace
{
// The product name in capitals, then what the thread does.
constexpr const char* imageThreadName = "RAVOGraphicUpdate";

// What the adjustment makes of each channel value 0 to 255. Brightness shifts every
// channel by up to 128 levels per unit; contrast scales around the mid-grey 128.
std::array<juce::uint8, 256> channelTable(float brightness, float contrast)
{
    const auto c = static_cast<double>(contrast);
    const auto shift = 128.0 * static_cast<double>(brightness);
    const auto factor = (100.0 * c + 255.0) * 259.0 / ((259.0 - 100.0 * c) * 255.0);

    std::array<juce::uint8, 256> table{};
    for (int v = 0; v < 256; ++v)
    {
        const auto adjusted = (v - 128) * factor + 128.0 + shift;
        table[static_cast<std::size_t>(v)] =
            adjusted > 0.0 ? static_cast<juce::uint8>(std::min(255.0, adjusted)) : juce::uint8{0};
    }
    return table;
}
} // namespace

SharedData::SharedData() : SharedData(&SharedData::decodeEmbeddedImage) {}

SharedData::SharedData(ImageSource imageSource)
    : juce::Thread(imageThreadName), source(std::move(imageSource))
{
    published = makeImageSet(0.0f, 0.0f);
}

SharedData::~SharedData()
{
    // The image thread reads the pending request and publishes into the members below:
    // it must be gone before any of them is freed.
    signalThreadShouldExit();
    waitForThreadToExit(-1);
}

std::shared_ptr<const SharedData::ImageSet> SharedData::getImages() const
{
    const std::lock_guard<std::mutex> lock(publishedLock);
    return published;
}

juce::Image SharedData::getImage(vortel::GuiImage which) const
{
    return (*getImages())[which];
}

void SharedData::setBrightnessContrast(float brightness, float contrast)
{
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        number = ++lastRequestNumber;
    }

    if (auto set = makeImageSet(brightness, contrast))
        publish(std::move(set), number);
}

void SharedData::setBrightnessContrast(float brightness, float contrast, juce::Component& requester,
                                       std::function<void()> onFinished)
{
    // The safe pointer is made here, on the thread that deletes components.
    JUCE_ASSERT_MESSAGE_THREAD

    bool startWorker = false;
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        if (!pending.has_value())
            pending = Request{};

        pending->brightness = brightness;
        pending->contrast = contrast;
        pending->number = ++lastRequestNumber;
        pending->deliveries.push_back(
            {juce::Component::SafePointer<juce::Component>(&requester), std::move(onFinished)});

        startWorker = !workerActive;
        workerActive = true;
    }

    if (startWorker)
    {
        // A previous run that found nothing left to do may still be on its way out; a
        // start while it is would be ignored.
        waitForThreadToExit(-1);
        startThread();
    }
}

void SharedData::run()
{
    for (;;)
    {
        Request request;
        {
            const std::lock_guard<std::mutex> lock(requestLock);
            if (!pending.has_value() || threadShouldExit())
            {
                workerActive = false;
                return;
            }
            request = std::move(*pending);
            pending.reset();
        }

        auto set = makeImageSet(request.brightness, request.contrast);
        if (set == nullptr)
            continue; // told to stop: the next pass through the lock ends the thread

        publish(std::move(set), request.number);

        // The requester (an editor) is only touched on the message thread, and only while
        // it still exists.
        for (auto& delivery : request.deliveries)
            juce::MessageManager::callAsync(
                [requester = delivery.requester, onFinished = std::move(delivery.onFinished)]
                {
                    if (requester != nullptr && onFinished)
                        onFinished();
                });
    }
}

std::shared_ptr<const SharedData::ImageSet> SharedData::makeImageSet(float brightness, float contrast)
{
    auto set = std::make_shared<ImageSet>();
    set->brightness = brightness;
    set->contrast = contrast;
    const bool adjust = brightness != 0.0f || contrast != 0.0f;

    for (std::size_t i = 0; i < vortel::numGuiImages; ++i)
    {
        if (threadShouldExit())
            return nullptr;

        const auto original = source(i);
        set->images[i] = adjust ? adjustImageBrightnessContrast(original, brightness, contrast) : original;
    }
    return set;
}

void SharedData::publish(std::shared_ptr<const ImageSet> set, std::uint64_t requestNumber)
{
    {
        const std::lock_guard<std::mutex> lock(publishedLock);
        if (requestNumber < publishedNumber)
            return; // a later request finished first (the set is freed outside the lock)

        std::swap(published, set);
        publishedNumber = requestNumber;
    }
    // The replaced set is freed here, outside the lock; readers may still hold it.
}

juce::Image SharedData::adjustImageBrightnessContrast(const juce::Image& image, float brightness,
                                                      float contrast)
{
    if (!image.isValid())
        return image;

    auto copy = image.createCopy();
    if (copy.getFormat() == juce::Image::SingleChannel)
        return copy; // alpha only: no colour to change

    const auto table = channelTable(brightness, contrast);
    const juce::Image::BitmapData pixels(copy, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            auto* pixel = pixels.getPixelPointer(x, y);
            if (copy.getFormat() == juce::Image::ARGB)
            {
                auto& argb = *reinterpret_cast<juce::PixelARGB*>(pixel);
                argb.unpremultiply();
                argb.setARGB(argb.getAlpha(), table[argb.getRed()], table[argb.getGreen()],
                             table[argb.getBlue()]);
                argb.premultiply();
            }
            else
            {
                auto& rgb = *reinterpret_cast<juce::PixelRGB*>(pixel);
                rgb.setARGB(255, table[rgb.getRed()], table[rgb.getGreen()], table[rgb.getBlue()]);
            }
        }
    }
    return copy;
}

juce::Image SharedData::decodeEmbeddedImage(std::size_t index)
{
    const auto resource = ravo::findEmbeddedResource(vortel::guiImageFile(index));
    if (!resource.exists())
        return {};

    // The framework's image cache keeps one decoded copy per embedded file, keyed by the
    // data's address, so a store made again after the last processor went decodes nothing.
    // Only the message thread adds to it: adding starts the cache's purge timer, which is
    // not safe to start from the image thread.
    const auto key = static_cast<juce::int64>(reinterpret_cast<juce::pointer_sized_int>(resource.data));
    if (auto cached = juce::ImageCache::getFromHashCode(key); cached.isValid())
        return cached;

    if (juce::MessageManager::existsAndIsCurrentThread())
        return juce::ImageCache::getFromMemory(resource.data, resource.size);

    return juce::ImageFileFormat::loadFrom(resource.data, static_cast<size_t>(resource.size));
}

std::shared_ptr<SharedData> getSharedDataInstance()
{
    // A mutex rather than a spin lock: making the store decodes every picture, and a
    // processor built meanwhile on another thread should sleep rather than spin.
    static std::mutex lock;
    static std::weak_ptr<SharedData> instance;

    const std::lock_guard<std::mutex> guard(lock);
    if (auto living = instance.lock())
        return living;

    auto created = std::make_shared<SharedData>();
    instance = created;
    return created;
}
