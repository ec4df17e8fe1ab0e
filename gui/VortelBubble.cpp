#include "gui/VortelBubble.h"

namespace vortel
{
VortelBubble::VortelBubble()
{
    setVisible(false);
    setAlwaysOnTop(true);
    setAlpha(1.0f);
}

void VortelBubble::setText(const juce::String& newText)
{
    text = newText;
    repaint();
}

void VortelBubble::fadeOut()
{
    if (getAlpha() <= 0.0f)
        return;

    // The animator fades a proxy picture only while the bubble is showing; either way
    // the bubble itself is hidden at once.
    animator.fadeOut(this, fadeOutMilliseconds);
    setVisible(false);
    sendChangeMessage();
}

void VortelBubble::mouseDown(const juce::MouseEvent&)
{
    fadeOut();
}

void VortelBubble::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced(0.5f);

    g.setColour(findColour(juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle(area, cornerSize);
    g.setColour(findColour(juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle(area, cornerSize, 1.0f);

    g.setFont(font);
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    g.drawFittedText(text, getLocalBounds(), juce::Justification::centred, 1);
}
} // namespace vortel
