#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The grain laid over the panel and over the section bands: faint white dots, so many per
// pixel. The dots come from a fixed seed, so one size and density always give the same
// pattern, and a higher density adds dots without moving those already there. Passive
// and buffered to an image. Message thread.
class TextureOverlay final : public juce::Component
{
public:
    TextureOverlay();
    ~TextureOverlay() override = default;

    static constexpr juce::int64 seed = 0xa11ce5ed;

    // Dots per pixel; the refresh writes it from "Age" and repaints.
    float density = 0.03f;

    // The density for an "Age" value of 0 to 1: 0.005 to 0.11 dots per pixel.
    static float densityForAge(float age) noexcept { return juce::jmin(1.0f, age * 0.105f + 0.005f); }

    // The number of dots a paint draws at this size and density.
    static int dotCount(int width, int height, float density);

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextureOverlay)
};
} // namespace vortel
