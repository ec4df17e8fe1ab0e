#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vortel
{
// The small white triangle in the envelope section's header that switches between the
// two envelopes: it points down for the first and up (flipped) for the second. Not
// buffered: it is tiny. Message thread.
class SelectorTriangle final : public juce::Component
{
public:
    SelectorTriangle() = default;
    ~SelectorTriangle() override = default;

    // Run on mouse-down, with any button.
    std::function<void()> onClick;
    // Points up when set; the refresh writes it and repaints.
    bool flipped = false;

    // The closed triangle drawn at this size.
    static juce::Path triangleFor(float width, float height, bool flipped);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SelectorTriangle)
};
} // namespace vortel
