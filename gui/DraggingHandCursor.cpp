/*
 * Paints a closed hand once into a 24 x 24 image, white fill under a black outline, and makes
 * cursors from that image with the hotspot at its centre, 12, 12.
 */
#include "gui/DraggingHandCursor.h"

namespace vortel
{
namespace
{
constexpr int cursorSize = 24;

// Four bent fingers over a palm with the thumb tucked in, in a 24 x 24 box.
juce::Path closedHand()
{
    juce::Path hand;
    // Finger n starts at x = 5 + 3.5n, so the fourth ends at 19, flush with the palm's right edge
    // (4 + 15).
    for (int finger = 0; finger < 4; ++finger)
        hand.addRoundedRectangle(5.0f + 3.5f * static_cast<float>(finger), 6.0f, 3.5f, 7.0f, 1.75f);
    hand.addRoundedRectangle(4.0f, 9.0f, 15.0f, 10.0f, 4.0f);
    hand.addRoundedRectangle(2.5f, 10.0f, 5.0f, 4.0f, 2.0f);
    return hand;
}

juce::Image drawHand()
{
    juce::Image image(juce::Image::ARGB, cursorSize, cursorSize, true);
    juce::Graphics g(image);
    const auto hand = closedHand();
    g.setColour(juce::Colours::white);
    g.fillPath(hand);
    g.setColour(juce::Colours::black);
    g.strokePath(hand, juce::PathStrokeType(1.0f));
    return image;
}
} // namespace

juce::Image draggingHandImage()
{
    // Drawn on the first call only; later calls return that same image.
    static const juce::Image image = drawHand();
    return image;
}

juce::MouseCursor makeDraggingHandCursor()
{
    return juce::MouseCursor(draggingHandImage(), cursorSize / 2, cursorSize / 2);
}
} // namespace vortel
