#pragma once

// Synthetic pictures for the shared image store, so that its tests depend on no artwork:
// every picture is a small opaque grey square, and the store's own thread can be held at
// its next picture while a test arranges what happens meanwhile.
#include "core/SharedData.h"
#include "support/WaitUntil.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace ravo::test
{
class SyntheticImages final
{
public:
    explicit SyntheticImages(int sizeInPixels = 32, juce::uint8 greyLevel = 100)
        : size(sizeInPixels), grey(greyLevel)
    {
    }

    // The store's picture source; this object must outlive the store.
    SharedData::ImageSource source()
    {
        return [this](std::size_t) { return make(); };
    }

    // The store's thread waits at its next picture until release.
    void holdImageThread()
    {
        released.reset();
        reachedGate.reset();
        holding = true;
    }

    bool waitUntilImageThreadIsHeld() { return reachedGate.wait(ravo::test::hungTestLimitMs); }

    void release()
    {
        holding = false;
        released.signal();
    }

    int pictures() const { return made.load(); }
    bool isMakingOne() const { return inside.load(); }

    // The grey of every unadjusted picture.
    juce::uint8 greyLevel() const { return grey; }

private:
    static bool onImageThread()
    {
        return dynamic_cast<SharedData*>(juce::Thread::getCurrentThread()) != nullptr;
    }

    juce::Image make()
    {
        inside = true;
        ++made;
        if (holding && onImageThread())
        {
            reachedGate.signal();
            released.wait(-1);
        }

        juce::Image image(juce::Image::ARGB, size, size, false);
        {
            const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    pixels.setPixelColour(x, y, juce::Colour(grey, grey, grey));
        }
        inside = false;
        return image;
    }

    const int size;
    const juce::uint8 grey;
    std::atomic<bool> holding{false}, inside{false};
    std::atomic<int> made{0};
    juce::WaitableEvent released{true}, reachedGate{true};
};
} // namespace ravo::test
