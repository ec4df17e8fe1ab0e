/*
 * Draws the panel's fixed caption lines. The base paint strokes whatever path outline() returns at
 * the component's current size. Each subclass builds that path from fixed pixel points, mostly one
 * pixel in from the edges so the 1.25-pixel stroke stays inside. HORIZONTALT and ExtraSeparator
 * replace paint and fill rectangles instead.
 */
#include "gui/PanelCaptions.h"

#include <initializer_list>

namespace vortel
{
namespace
{
// Adds one open sub-path through the points.
void addPolyline(juce::Path& path, std::initializer_list<juce::Point<float>> points)
{
    // Only the first point starts a sub-path, so each call adds one separate, unjoined stroke; an
    // empty list adds nothing.
    auto first = true;
    for (const auto& point : points)
    {
        if (first)
            path.startNewSubPath(point);
        else
            path.lineTo(point);
        first = false;
    }
}
} // namespace

PanelCaption::PanelCaption()
{
    setInterceptsMouseClicks(false, false);
    setBufferedToImage(true);
}

void PanelCaption::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(lineColour));
    g.strokePath(outline(), juce::PathStrokeType(strokeThickness));
}

juce::Path PWMT::outline() const
{
    const auto w = static_cast<float>(getWidth());
    juce::Path path;
    // Legs 9 pixels long drop from both top corners, and a second stroke runs down from x 54 to y
    // 60.
    addPolyline(path, {{1, 10}, {1, 1}, {w - 1, 1}, {w - 1, 10}});
    addPolyline(path, {{54, 1}, {54, 60}});
    return path;
}

juce::Path SUBOSCT::outline() const
{
    const auto w = static_cast<float>(getWidth());
    juce::Path path;
    addPolyline(path, {{1, 10}, {1, 1}, {w - 1, 1}, {w - 1, 10}});
    return path;
}

juce::Path ENVT::outline() const
{
    const auto w = static_cast<float>(getWidth());
    juce::Path path;
    // The left leg reaches down to y 100, while the right leg stops at y 10.
    addPolyline(path, {{1, 100}, {1, 1}, {w - 1, 1}, {w - 1, 10}});
    return path;
}

juce::Path PITCHT::outline() const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Path path;
    // The top line breaks between x 32 and x 59, then continues and turns down the right edge.
    addPolyline(path, {{1, 1}, {32, 1}});
    addPolyline(path, {{59, 1}, {w - 1, 1}, {w - 1, h - 1}});
    return path;
}

juce::Path MODT::outline() const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Path path;
    // The same points as PITCHT, measured from the right edge: the gap lies between w - 32 and w -
    // 59.
    addPolyline(path, {{w - 1, 1}, {w - 32, 1}});
    addPolyline(path, {{w - 59, 1}, {1, 1}, {1, h - 1}});
    return path;
}

juce::Path OCTAVET::outline() const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Path path;
    // Each outer mark starts at the top edge, steps 4 pixels inward at y 5, then runs down the
    // side; a short tick stands at half the width.
    addPolyline(path, {{5, 0}, {5, 5}, {1, 5}, {1, h - 1}});
    addPolyline(path, {{w / 2.0f, 1}, {w / 2.0f, 9}});
    addPolyline(path, {{w - 5, 0}, {w - 5, 5}, {w - 1, 5}, {w - 1, h - 1}});
    return path;
}

juce::Path MONOLEGATOT::outline() const
{
    const auto w = static_cast<float>(getWidth());
    juce::Path path;
    addPolyline(path, {{1, 1}, {w - 1, 1}, {w - 1, 5}});
    return path;
}

void HORIZONTALT::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(lineColour));
    // A 1-pixel-tall filled rule from x 1 to the right edge.
    g.fillRect(1, 1, getWidth() - 1, 1);
}

void ExtraSeparator::paint(juce::Graphics& g)
{
    const auto h = getHeight();
    g.setColour(juce::Colour(lineColour));
    g.fillRect(1, 1, 1, h - 2);
    // The shadow is a 2-pixel band just right of the line, drawn at 40% alpha.
    g.setColour(juce::Colour(shadowColour).withAlpha(shadowAlpha));
    g.fillRect(2, 1, 2, h - 2);
}
} // namespace vortel
