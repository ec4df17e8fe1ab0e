#pragma once

#include "gui/GuiConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The editor's decoded pictures, once per process, shared by every processor through
// getSharedDataInstance. It also remakes all of them with the user's brightness and
// contrast: at once on the calling thread while a processor loads its settings, or on its
// own thread when an open editor asks.
//
// Each finished set of pictures is published whole and never changed afterwards, so an
// editor of another instance may read the current set while a new one is being made.
class SharedData final : public juce::Thread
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

    // Decodes every picture from the embedded files.
    SharedData();
    // Takes the unadjusted pictures from the given source.
    explicit SharedData(ImageSource imageSource);
    // Waits for a running regeneration to stop before anything it uses goes.
    ~SharedData() override;

    // The set published last. Any thread; the set stays valid while it is held.
    std::shared_ptr<const ImageSet> getImages() const;
    // One picture of the current set. Any thread.
    juce::Image getImage(vortel::GuiImage which) const;

    // Remakes every picture with these values on the calling thread and publishes them
    // before returning (the processor's settings load).
    void setBrightnessContrast(float brightness, float contrast);

    // Remakes every picture with these values on the store's own thread, then calls
    // onFinished on the message thread, once the new set is published, unless the
    // requester has been deleted by then. A request made while a regeneration runs waits
    // for it; requests that arrive meanwhile are merged: the last one's values are made
    // and every requester still alive is told. Message thread.
    void setBrightnessContrast(float brightness, float contrast, juce::Component& requester,
                               std::function<void()> onFinished);

    // A copy of the picture with every pixel's colour (not premultiplied) moved by the
    // brightness and stretched around 128 by the contrast; alpha is kept.
    static juce::Image adjustImageBrightnessContrast(const juce::Image& image, float brightness,
                                                     float contrast);

    // The embedded picture at this index in GuiImage order, or an empty image
    // when the build does not carry it.
    static juce::Image decodeEmbeddedImage(std::size_t index);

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

    // A new set with these values, or none when the thread is told to stop meanwhile.
    std::shared_ptr<const ImageSet> makeImageSet(float brightness, float contrast);
    // Replaces the current set unless a later request's set is already published.
    void publish(std::shared_ptr<const ImageSet> set, std::uint64_t requestNumber);

    const ImageSource source;

    mutable std::mutex publishedLock;
    std::shared_ptr<const ImageSet> published;
    std::uint64_t publishedNumber = 0;

    std::mutex requestLock;
    std::uint64_t lastRequestNumber = 0;
    std::optional<Request> pending;
    bool workerActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SharedData)
};

// The process-wide store: the living one when any processor still holds it, otherwise a
// newly decoded one. Any thread.
std::shared_ptr<SharedData> getSharedDataInstance();
