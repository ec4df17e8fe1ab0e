#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vortel
{
// A label that can be clicked: the panel's option labels select their option through
// onClick. Without an action it behaves as a plain, passive label; with one, a click
// (any button) runs it instead of starting the label's own text editing. Message thread.
class VortelLabel final : public juce::Label
{
public:
    using juce::Label::Label;
    ~VortelLabel() override = default;

    // Run on mouse-down, with any button; empty for a passive label.
    std::function<void()> onClick;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    // With an action, a click never opens the text editor, even on an editable label.
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelLabel)
};
} // namespace vortel

// The panel code names the label without the toolkit's namespace as well.
using vortel::VortelLabel;
