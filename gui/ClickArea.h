#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vortel
{
// An invisible clickable region. The panel uses it in two ways: with onClick set, as a
// larger target for an action, and without, registered as a mouse listener of a button
// so that clicks on the caption above the button reach the button. Message thread.
class ClickArea final : public juce::Component
{
public:
    ClickArea();
    ~ClickArea() override = default;

    // Run on mouse-down, with any button; may stay empty.
    std::function<void()> onClick;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClickArea)
};
} // namespace vortel
