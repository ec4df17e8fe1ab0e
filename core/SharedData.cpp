#include "core/SharedData.h"

#include "core/MappedImageType.h"
#include "core/PackedPictures.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <system_error>
#include <thread>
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

// The order in which parallel workers take the pictures: largest first, so that the
// few big pictures start at once and the small ones fill the gaps at the end.
const std::array<std::size_t, vortel::numGuiImages>& decodeOrder()
{
    static const auto order = []
    {
        std::array<std::size_t, vortel::numGuiImages> indices{};
        std::array<int, vortel::numGuiImages> sizes{};
        std::iota(indices.begin(), indices.end(), std::size_t{0});
        for (std::size_t i = 0; i < vortel::numGuiImages; ++i)
            sizes[i] = static_cast<int>(vortel::findEmbeddedPicture(vortel::guiImageFile(i)).unpackedBytes);
        std::stable_sort(indices.begin(), indices.end(),
                         [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
        return indices;
    }();
    return order;
}

// Workers besides the calling thread for a parallel decode.
unsigned int extraDecodeWorkers()
{
    constexpr unsigned int maximumWorkers = 8;
    const auto cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cores, maximumWorkers) - 1;
}
} // namespace

SharedData::SharedData() : SharedData(ImageSource{})
{
    setSource = &SharedData::embeddedSetSource;
}

SharedData::SharedData(ImageSource imageSource)
    : juce::Thread(imageThreadName), setSource([source = std::move(imageSource)] { return source; })
{
    // Nothing is decoded here: the first reader decodes.
    releaseTimer.onTime = [this]
    {
        std::uint64_t taken = 0;
        {
            const std::lock_guard<std::mutex> lock(requestLock);
            taken = leasesTakenAtLastEnd;
        }
        releasePicturesUnlessLeasedSince(taken);
    };
}

SharedData::~SharedData()
{
    // The image thread reads the pending request and publishes into the members below:
    // it must be gone before any of them is freed.
    signalThreadShouldExit();
    if (forTestsDestructorWaitHook)
        forTestsDestructorWaitHook();
    waitForThreadToExit(-1);
}

std::shared_ptr<const SharedData::ImageSet> SharedData::getImages()
{
    {
        const std::lock_guard<std::mutex> lock(publishedLock);
        if (published != nullptr)
            return published;
    }

    const std::lock_guard<std::mutex> decoding(decodeLock);
    {
        const std::lock_guard<std::mutex> lock(publishedLock);
        if (published != nullptr)
            return published; // another reader decoded meanwhile
    }

    float brightness = 0.0f, contrast = 0.0f;
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        brightness = wantedBrightness;
        contrast = wantedContrast;
        number = lastRequestNumber;
    }

    auto set = makeImageSet(brightness, contrast, true);
    if (set == nullptr)
        return std::make_shared<const ImageSet>(); // the store is going: nothing to show

    publish(set, number);

    // A later regeneration may have published first, or the last editor may have closed
    // meanwhile; in the latter case this reader still gets what it asked for.
    const std::lock_guard<std::mutex> lock(publishedLock);
    return published != nullptr ? published : set;
}

juce::Image SharedData::getImage(vortel::GuiImage which)
{
    return (*getImages())[which];
}

bool SharedData::hasDecodedImages() const
{
    const std::lock_guard<std::mutex> lock(publishedLock);
    return published != nullptr;
}

float SharedData::getBrightness() const
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return wantedBrightness;
}

float SharedData::getContrast() const
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return wantedContrast;
}

std::uint64_t SharedData::recordRequest(float brightness, float contrast)
{
    const std::lock_guard<std::mutex> lock(requestLock);
    wantedBrightness = brightness;
    wantedContrast = contrast;
    return ++lastRequestNumber;
}

void SharedData::setBrightnessContrast(float brightness, float contrast)
{
    // Serialised with a first decode, which would otherwise read the values just before
    // they change and publish pictures that this call then fails to remake.
    const std::lock_guard<std::mutex> decoding(decodeLock);
    const auto number = recordRequest(brightness, contrast);
    if (!hasDecodedImages())
        return; // the first decode applies them

    if (auto set = makeImageSet(brightness, contrast, true))
        publish(std::move(set), number);
}

SharedData::Lease SharedData::leasePictures()
{
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        ++leases;
        ++leasesTaken;
    }
    // The store outlives its leases: each editor's processor holds the store.
    return Lease(this, [](void* store) { static_cast<SharedData*>(store)->endLease(); });
}

void SharedData::endLease()
{
    std::uint64_t taken = 0;
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        if (--leases > 0)
            return;
        taken = leasesTaken;
        leasesTakenAtLastEnd = taken;
    }

    const auto delay = releaseDelayMs.load();
    const auto owner = weak_from_this();
    if (delay <= 0 || owner.expired() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        releasePicturesUnlessLeasedSince(taken);
        return;
    }

    // A store whose last processor goes meanwhile stops the timer and frees everything.
    releaseTimer.startTimer(delay);
}

void SharedData::releasePicturesUnlessLeasedSince(std::uint64_t leaseCount)
{
    std::shared_ptr<const ImageSet> dropped;
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        if (leases > 0 || leasesTaken != leaseCount)
            return; // an editor opened meanwhile

        // A regeneration or decode still running publishes under an older number, so its
        // pictures are dropped too; the values it was asked for stay for the next decode.
        const auto number = ++lastRequestNumber;
        const std::lock_guard<std::mutex> publishing(publishedLock);
        std::swap(dropped, published);
        publishedNumber = number;
    }

    // The set is freed here, outside the locks. Each picture's pages go back to the system
    // as soon as its last holder lets go (a control of a closing editor may still hold one
    // for a moment): they are mapped for that picture alone, not taken from the allocator's
    // arenas, which would keep them resident.
    dropped.reset();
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

        wantedBrightness = brightness;
        wantedContrast = contrast;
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

        // One picture after another: a regeneration runs beside a playing host and an
        // open editor, and needs no more than this one thread.
        auto set = makeImageSet(request.brightness, request.contrast, false);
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

std::shared_ptr<const SharedData::ImageSet> SharedData::makeImageSet(float brightness, float contrast,
                                                                     bool parallel)
{
    auto set = std::make_shared<ImageSet>();
    set->brightness = brightness;
    set->contrast = contrast;
    const bool adjust = brightness != 0.0f || contrast != 0.0f;

    // Each worker takes the next picture in decode order until none is left; every
    // picture is written by exactly one worker, and all of them are joined before the
    // set is handed out.
    const auto source = setSource();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    const auto work = [&]
    {
        for (;;)
        {
            const auto position = next.fetch_add(1);
            if (position >= vortel::numGuiImages)
                return;
            if (threadShouldExit())
            {
                stopped = true;
                return;
            }
            const auto i = decodeOrder()[position];
            auto original = source(i);
            if (adjust)
                adjustInPlaceOrCopy(original, brightness, contrast);
            set->images[i] = std::move(original);
        }
    };

    std::vector<std::thread> workers;
    if (parallel)
    {
        const auto extra = extraDecodeWorkers();
        workers.reserve(extra);
        for (unsigned int w = 0; w < extra; ++w)
        {
            try
            {
                workers.emplace_back(work);
            }
            catch (const std::system_error&)
            {
                break; // fewer workers: the calling thread takes the rest
            }
        }
    }
    work();
    for (auto& worker : workers)
        worker.join();

    return stopped ? nullptr : set;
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

namespace
{
// Moves every pixel's colour through the table, in place. Opaque pixels (most of them)
// and fully transparent ones (which become zero) skip the round trip through the
// unpremultiplied colour, which gives them the same result.
void adjustPixels(juce::Image& image, const std::array<juce::uint8, 256>& table)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    const bool hasAlpha = image.getFormat() == juce::Image::ARGB;

    for (int y = 0; y < pixels.height; ++y)
    {
        auto* line = pixels.getLinePointer(y);
        if (hasAlpha)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(line);
            for (int x = 0; x < pixels.width; ++x)
            {
                auto& argb = pixel[x];
                const auto alpha = argb.getAlpha();
                if (alpha == 0)
                {
                    argb.setARGB(0, 0, 0, 0);
                    continue;
                }
                if (alpha == 255)
                {
                    argb.setARGB(255, table[argb.getRed()], table[argb.getGreen()], table[argb.getBlue()]);
                    continue;
                }
                argb.unpremultiply();
                argb.setARGB(alpha, table[argb.getRed()], table[argb.getGreen()], table[argb.getBlue()]);
                argb.premultiply();
            }
        }
        else
        {
            auto* pixel = reinterpret_cast<juce::PixelRGB*>(line);
            for (int x = 0; x < pixels.width; ++x)
            {
                auto& rgb = pixel[x];
                rgb.setARGB(255, table[rgb.getRed()], table[rgb.getGreen()], table[rgb.getBlue()]);
            }
        }
    }
}
} // namespace

juce::Image SharedData::adjustImageBrightnessContrast(const juce::Image& image, float brightness,
                                                      float contrast)
{
    if (!image.isValid())
        return image;

    auto copy = image.createCopy();
    if (copy.getFormat() != juce::Image::SingleChannel) // alpha only: no colour to change
        adjustPixels(copy, channelTable(brightness, contrast));
    return copy;
}

void SharedData::adjustInPlaceOrCopy(juce::Image& image, float brightness, float contrast)
{
    // A picture that nothing else holds (a freshly unpacked one) is changed where it lies,
    // rather than copied: some 80 MB fewer to make, write and free at each regeneration.
    if (image.isValid() && image.getReferenceCount() == 1 && image.getFormat() != juce::Image::SingleChannel)
        adjustPixels(image, channelTable(brightness, contrast));
    else
        image = adjustImageBrightnessContrast(image, brightness, contrast);
}

juce::Image SharedData::decodeEmbeddedImage(std::size_t index)
{
    // Unpacked into pages of its own, not through the framework's image cache: releasing
    // it gives the memory back, and any thread may unpack.
    return vortel::unpackPicture(vortel::findEmbeddedPicture(vortel::guiImageFile(index)),
                                 vortel::MappedImageType());
}

SharedData::ImageSource SharedData::embeddedSetSource()
{
    // Every picture of the set gets its place in one block now; the source then unpacks
    // each one into its place, on whichever worker asks.
    struct Set
    {
        std::array<vortel::PackedPicture, vortel::numGuiImages> packed;
        std::array<juce::Image, vortel::numGuiImages> images;
    };
    auto set = std::make_shared<Set>();
    std::size_t total = 0;
    for (std::size_t i = 0; i < vortel::numGuiImages; ++i)
    {
        const auto& packed = set->packed[i] = vortel::findEmbeddedPicture(vortel::guiImageFile(i));
        if (packed.isValid())
            total += vortel::MappedImageBlock::bytesFor(packed.format(), packed.width, packed.height);
    }

    vortel::MappedImageBlock block(total);
    for (std::size_t i = 0; i < vortel::numGuiImages; ++i)
        if (const auto& packed = set->packed[i]; packed.isValid())
            set->images[i] = block.makeImage(packed.format(), packed.width, packed.height);

    return [set](std::size_t index) -> juce::Image
    {
        if (index >= vortel::numGuiImages)
            return {};
        // Handed over rather than shared, so that the store may adjust it in place.
        auto image = std::move(set->images[index]);
        if (!vortel::unpackPictureInto(set->packed[index], image))
            return {};
        return image;
    };
}

std::shared_ptr<SharedData> getSharedDataInstance()
{
    // A mutex rather than a spin lock: a processor built meanwhile on another thread should
    // sleep rather than spin.
    static std::mutex lock;
    static std::weak_ptr<SharedData> instance;

    const std::lock_guard<std::mutex> guard(lock);
    if (auto living = instance.lock())
        return living;

    auto created = std::make_shared<SharedData>();
    instance = created;
    return created;
}
