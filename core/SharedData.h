#pragma once

#include "gui/GuiConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The editor's decoded pictures, once per process, shared by every processor through
// getSharedDataInstance. Nothing is decoded until something that draws asks for a picture:
// a processor that never shows an editor costs no picture memory and no decoding time.
// The first request decodes every picture (in parallel) with the brightness and contrast
// set so far; when the last editor lets go of its lease the pictures are dropped again,
// and the settings stay for the next decode.
//
// It also remakes all of them with the user's brightness and contrast: at once on the
// calling thread when pictures are held while a processor loads its settings, or on its
// own thread when an open editor asks.
//
// Each finished set of pictures is published whole and never changed afterwards, so an
// editor of another instance may read the current set while a new one is being made.
class SharedData final : public juce::Thread, public std::enable_shared_from_this<SharedData>
{
public:
    // One complete set of pictures and the brightness and contrast it was made with.
    struct ImageSet
    {
        std::array<juce::Image, vortel::numGuiImages> images;
        float brightness = 0.0f;
        float contrast = 0.0f;

        const juce::Image& operator[](vortel::GuiImage which) const
        {
            return images[static_cast<std::size_t>(which)];
        }
    };

    // Makes one unadjusted picture by its index in GuiImage order; an empty image
    // when there is none. Called on whichever thread regenerates.
    using ImageSource = std::function<juce::Image(std::size_t index)>;

    // Makes one set's unadjusted pictures: called once for each set, it gives the source
    // that the set's pictures are then taken from (on several threads at once).
    using SetSource = std::function<ImageSource()>;

    // Takes the pictures from the embedded pack when first asked, each set unpacked into
    // one block of memory.
    SharedData();
    // Takes the unadjusted pictures from the given source when first asked.
    explicit SharedData(ImageSource imageSource);
    // Waits for a running regeneration to stop before anything it uses goes.
    ~SharedData() override;

    // The set published last, decoded first on the calling thread when none is held.
    // Any thread; the set stays valid while it is held.
    std::shared_ptr<const ImageSet> getImages();
    // One picture of the current set (decoding as getImages does). Any thread.
    juce::Image getImage(vortel::GuiImage which);

    // Whether a decoded set is held now. Any thread.
    bool hasDecodedImages() const;

    // The brightness and contrast that the next decode or regeneration applies. Any thread.
    float getBrightness() const;
    float getContrast() const;

    // Records these values; when pictures are held, remakes every picture with them on the
    // calling thread and publishes them before returning (the processor's settings load).
    // Without pictures they are applied when the pictures are first decoded.
    void setBrightnessContrast(float brightness, float contrast);

    // Remakes every picture with these values on the store's own thread, then calls
    // onFinished on the message thread, once the new set is published, unless the
    // requester has been deleted by then. A request made while a regeneration runs waits
    // for it; requests that arrive meanwhile are merged: the last one's values are made
    // and every requester still alive is told. Message thread.
    void setBrightnessContrast(float brightness, float contrast, juce::Component& requester,
                               std::function<void()> onFinished);

    // A share in the decoded pictures for as long as an editor is open. When the last
    // lease goes, the pictures are released (readers holding a set keep theirs): at once
    // for a store that no shared pointer owns, otherwise after the release delay, so that
    // an editor closed and opened again soon finds them still decoded. Message thread.
    using Lease = std::shared_ptr<void>;
    Lease leasePictures();

    // How long pictures outlive the last editor of a shared store; 0 releases at once.
    void setPictureReleaseDelay(int milliseconds) noexcept { releaseDelayMs = milliseconds; }
    static constexpr int defaultPictureReleaseDelayMs = 20000;

    // A copy of the picture with every pixel's colour (not premultiplied) moved by the
    // brightness and stretched around 128 by the contrast; alpha is kept.
    static juce::Image adjustImageBrightnessContrast(const juce::Image& image, float brightness,
                                                     float contrast);

    // The embedded picture at this index in GuiImage order, or an empty image
    // when the build does not carry it.
    static juce::Image decodeEmbeddedImage(std::size_t index);

    // A source for one set of the embedded pictures, unpacked into one block of memory.
    static ImageSource embeddedSetSource();

    // Tests only: empty in the product; called by the destructor once it has told the image
    // thread to stop and before it waits for that thread, so that a test can let a held
    // thread go on in exactly that moment.
    std::function<void()> forTestsDestructorWaitHook;

private:
    struct Delivery
    {
        juce::Component::SafePointer<juce::Component> requester;
        std::function<void()> onFinished;
    };

    struct Request
    {
        float brightness = 0.0f;
        float contrast = 0.0f;
        std::uint64_t number = 0;
        std::vector<Delivery> deliveries;
    };

    // The image thread: makes the pending request until none is left.
    void run() override;

    // Adjusts the picture where it lies when nothing else holds it, otherwise replaces it
    // with an adjusted copy.
    static void adjustInPlaceOrCopy(juce::Image& image, float brightness, float contrast);

    // A new set with these values, or none when the thread is told to stop meanwhile.
    // In parallel: the pictures are shared among several short-lived workers.
    std::shared_ptr<const ImageSet> makeImageSet(float brightness, float contrast, bool parallel);
    // Records the values and hands out the next request number.
    std::uint64_t recordRequest(float brightness, float contrast);
    void endLease();
    // Releases the pictures unless a lease was taken since the given count of leases.
    void releasePicturesUnlessLeasedSince(std::uint64_t leaseCount);
    // Replaces the current set unless a later request's set is already published.
    void publish(std::shared_ptr<const ImageSet> set, std::uint64_t requestNumber);

    SetSource setSource; // set once, while constructing

    mutable std::mutex publishedLock;
    std::shared_ptr<const ImageSet> published;
    std::uint64_t publishedNumber = 0;

    // Held while a first decode runs, so that two readers asking at once decode once.
    std::mutex decodeLock;

    mutable std::mutex requestLock;
    std::uint64_t lastRequestNumber = 0;
    float wantedBrightness = 0.0f, wantedContrast = 0.0f; // applied by the next decode
    int leases = 0;
    std::uint64_t leasesTaken = 0;
    std::atomic<int> releaseDelayMs{defaultPictureReleaseDelayMs};
    std::optional<Request> pending;
    bool workerActive = false;
    std::uint64_t leasesTakenAtLastEnd = 0; // what the delayed release compares with

    // The delayed release after the last lease. A member rather than a free-standing
    // callback, so that it stops with the store: a host may unload the module before it is
    // due. Message thread.
    struct ReleaseTimer final : juce::Timer
    {
        std::function<void()> onTime;
        void timerCallback() override
        {
            stopTimer();
            onTime();
        }
    };
    ReleaseTimer releaseTimer; // last, so that it stops before anything it reads goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SharedData)
};

// The process-wide store: the living one when any processor still holds it, otherwise a
// new one (which decodes nothing yet). Any thread.
std::shared_ptr<SharedData> getSharedDataInstance();
