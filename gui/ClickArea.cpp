#include "gui/ClickArea.h"

namespace vortel
{
ClickArea::ClickArea()
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void ClickArea::mouseEnter(const juce::MouseEvent&)
{
    if (onClick)
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void ClickArea::mouseDown(const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void ClickArea::paint(juce::Graphics&)
{
    // Invisible by design: what lies below shows through.
}
} // namespace vortel
