/*
 * Draws a centred white triangle that points up or down by flipped and runs onClick on any mouse
 * press.
 */
#include "gui/SelectorTriangle.h"

namespace vortel
{
juce::Path SelectorTriangle::triangleFor(float width, float height, bool pointsUp)
{
    // With 20 x 10: size 4, so the triangle is 8 wide (10 ± 4) and 4 high (3 to 7).
    const auto size = juce::jmin(width, height) * 0.4f;
    const auto centreX = width / 2.0f;
    const auto top = height / 2.0f - size / 2.0f;
    const auto bottom = height / 2.0f + size / 2.0f;

    juce::Path triangle;
    if (pointsUp)
        triangle.addTriangle(centreX - size, bottom, centreX + size, bottom, centreX, top);
    else
        triangle.addTriangle(centreX - size, top, centreX + size, top, centreX, bottom);
    return triangle;
}

void SelectorTriangle::mouseDown(const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void SelectorTriangle::paint(juce::Graphics& g)
{
    const auto triangle =
        triangleFor(static_cast<float>(getWidth()), static_cast<float>(getHeight()), flipped);
    g.setColour(juce::Colours::white);
    // The stroke and the fill together make the edges half a pixel fuller than the fill alone.
    g.strokePath(triangle, juce::PathStrokeType(1.0f));
    g.fillPath(triangle);
}
} // namespace vortel
