/*
 * Draws a small clickable symbol chosen by an integer type, forwarding clicks to onClick. The
 * shape is stroked from a path rebuilt on each paint at the component's current size, in a lit or
 * unlit colour. A pulse also gets a width mark. An unknown type draws nothing.
 */
#include "gui/WaveformIcon.h"

#include <initializer_list>

namespace vortel
{
namespace
{
// The first point starts the subpath and the rest join with lines; an empty list gives an empty
// path.
juce::Path polyline(std::initializer_list<juce::Point<int>> points)
{
    juce::Path path;
    auto first = true;
    for (const auto& point : points)
    {
        if (first)
            path.startNewSubPath(point.toFloat());
        else
            path.lineTo(point.toFloat());
        first = false;
    }
    return path;
}

// The two envelope symbols share their shape: the inverted one mirrors the levels.
juce::Path envelopePath(float w, float h, bool inverted)
{
    // Level 0 is the top and 1 the bottom; with h 20, level 0.95 gives y 19, or y 1 when inverted.
    const auto y = [h, inverted](float level) { return (inverted ? 1.0f - level : level) * h; };

    juce::Path path;
    // The curve runs flat, rises to a peak near 0.3 of the width, settles halfway by 0.6, then
    // falls back by 0.95.
    path.startNewSubPath(0.0f, y(0.95f));
    path.lineTo(0.1f * w, y(0.95f));
    path.cubicTo(0.15f * w, y(0.95f), 0.22f * w, y(0.15f), 0.3f * w, y(0.05f));
    path.cubicTo(0.38f * w, y(0.0f), 0.45f * w, y(0.45f), 0.6f * w, y(0.5f));
    path.cubicTo(0.75f * w, y(0.55f), 0.85f * w, y(0.95f), 0.95f * w, y(0.95f));
    return path;
}
} // namespace

WaveformIcon::WaveformIcon()
{
    // Painting is cached as an image, so setWaveform must call repaint for a new type to show.
    setBufferedToImage(true);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void WaveformIcon::setWaveform(int type)
{
    waveformType = type;
    repaint();
}

juce::Path WaveformIcon::pathFor(int type, int w, int h)
{
    switch (type)
    {
    case pulse:
    case square:
        // Pulse and square share one outline with the step at w / 2 (integer division); a 20 by 10
        // icon steps at x 10.
        return polyline({{1, h - 1}, {1, 1}, {w / 2, 1}, {w / 2, h - 1}, {w - 1, h - 1}, {w - 1, 1}});
    case saw:
        return polyline({{1, h - 1}, {w - 1, 1}, {w - 1, h - 1}});
    case envelope:
        return envelopePath(static_cast<float>(w), static_cast<float>(h), false);
    case invertedEnvelope:
        return envelopePath(static_cast<float>(w), static_cast<float>(h), true);
    case gate:
        // The gate's edges sit 4 pixels in from each side, at x 5 and x w - 5.
        return polyline({{1, h - 1}, {5, h - 1}, {5, 1}, {w - 5, 1}, {w - 5, h - 1}, {w - 1, h - 1}});
    default:
        return {};
    }
}

void WaveformIcon::mouseDown(const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void WaveformIcon::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour(juce::Colour(highlighted ? litColour : unlitColour));

    if (waveformType == pulse)
    {
        // The width mark: the high part of the pulse carried on to the right edge, and a
        // dotted line where a narrower pulse would fall.
        g.fillRect(w / 2 + 1, 1, w / 2 + 2, 1);
        // The dotted mark stands at two thirds of the width; a 30-wide icon puts it at x 20.
        const auto markX = static_cast<float>(w) / 1.5f;
        const float dashes[] = {1.0f, 1.0f};
        // The dashes are 1 pixel on and 1 pixel off.
        g.drawDashedLine({markX, 1.0f, markX, static_cast<float>(h - 1)}, dashes, 2, strokeThickness);
    }

    g.strokePath(pathFor(waveformType, w, h), juce::PathStrokeType(strokeThickness));
}
} // namespace vortel
