/*
 * Paints the framed boxes. RoundedBox and VortelTopBox both draw through one helper that fills a
 * rounded rectangle and outlines it twice, so they look the same for the same colours and corner
 * radius.
 */
#include "gui/RoundedBox.h"

namespace vortel
{
namespace
{
void paintFramedBox(juce::Graphics& g, int width, int height, int cornerRadius, juce::Colour fill,
                    juce::Colour outline, juce::Colour lowerOutline)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const auto radius = static_cast<float>(cornerRadius);

    // The lower outline is one pixel taller and drawn before the main outline, which covers it
    // everywhere except along the bottom. At height 20, the fill and outline span 17 pixels from y
    // 1 and the lower outline spans 18, so a thin line shows under the box.
    g.setColour(fill);
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 3.0f, radius);
    g.setColour(lowerOutline);
    g.drawRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, radius, 1.0f);
    g.setColour(outline);
    g.drawRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 3.0f, radius, 1.0f);
}
} // namespace

RoundedBox::RoundedBox()
{
    setInterceptsMouseClicks(false, false);
}

void RoundedBox::setCornerRadius(int radius)
{
    cornerRadius = radius;
    // Both setters repaint; changing the public members directly needs a repaint of its own.
    repaint();
}

void RoundedBox::setColours(juce::Colour outline, juce::Colour lowerOutline, juce::Colour fill)
{
    outlineColour = outline;
    lowerOutlineColour = lowerOutline;
    fillColour = fill;
    repaint();
}

void RoundedBox::paint(juce::Graphics& g)
{
    paintFramedBox(g, getWidth(), getHeight(), cornerRadius, fillColour, outlineColour, lowerOutlineColour);
}

VortelTopBox::VortelTopBox()
{
    setInterceptsMouseClicks(false, false);
}

void VortelTopBox::paint(juce::Graphics& g)
{
    paintFramedBox(g, getWidth(), getHeight(), cornerRadius, fillColour, outlineColour, lowerOutlineColour);
}
} // namespace vortel
