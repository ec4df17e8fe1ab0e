#include "gui/VortelLabel.h"

namespace vortel
{
void VortelLabel::mouseEnter(const juce::MouseEvent& event)
{
    if (onClick)
        setMouseCursor(juce::MouseCursor::PointingHandCursor);

    juce::Label::mouseEnter(event);
}

void VortelLabel::mouseDown(const juce::MouseEvent&)
{
    // The label's own mouse handling is left out on purpose: a click selects, it never
    // edits the text.
    if (onClick)
        onClick();
}

void VortelLabel::mouseUp(const juce::MouseEvent& event)
{
    if (!onClick)
        juce::Label::mouseUp(event);
}

void VortelLabel::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (!onClick)
        juce::Label::mouseDoubleClick(event);
}
} // namespace vortel
