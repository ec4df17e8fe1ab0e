/*
 * Draws a captioned panel section. paint fills a header band and a footer band in the style's
 * colour, centres the title in the header and draws the thin edge lines. resized lays the two
 * child texture overlays over those same bands, and children paint after their parent, so the
 * grain lies on top of the colour. The setters store a value and repaint.
 */
#include "gui/SectionBox.h"

#include "gui/VortelLookAndFeel.h"

namespace vortel
{
namespace
{
constexpr int headerTop = 1;
constexpr int headerHeight = 23;
constexpr int footerHeight = 8;
// The footer band starts this far above the bottom edge.
constexpr int footerOffset = 11;
// Just below the header: 1 + 23 = 24, so the lines start one pixel under it.
constexpr int edgeTop = 25;
} // namespace

SectionBox::SectionBox()
{
    addAndMakeVisible(headerTexture);
    addAndMakeVisible(footerTexture);
    // Passive: clicks fall through to the controls placed over the section.
    setInterceptsMouseClicks(false, false);
    setBufferedToImage(true);
}

void SectionBox::setTitle(const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void SectionBox::setStyle(int newStyle)
{
    style = newStyle;
    repaint();
}

void SectionBox::setRightEdge()
{
    rightEdge = true;
    repaint();
}

juce::Colour SectionBox::headerColourFor(int headerStyle)
{
    switch (headerStyle)
    {
    case 0:
        return juce::Colour(redHeader);
    case 1:
        return juce::Colour(blueHeader);
    default:
        return juce::Colour(lightHeader);
    }
}

void SectionBox::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    headerTexture.setBounds(2, headerTop, w - 3, headerHeight);
    footerTexture.setBounds(2, h - footerOffset, w - 3, footerHeight);
}

void SectionBox::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // With w = 200, the bands cover x 3 to 198, or 3 to 196 with a right edge, clear of the line
    // drawn at x 199.
    const auto bandWidth = rightEdge ? w - 6 : w - 4;
    g.setColour(headerColourFor(style));
    g.fillRect(3, headerTop, bandWidth, headerHeight);
    g.fillRect(3, h - footerOffset, bandWidth, footerHeight);

    // Only style 2 gets the dark title.
    g.setColour(juce::Colour(style == 2 ? darkTitle : lightTitle));
    g.setFont(VortelLookAndFeel::fontFor({true, titleHeight, 0.0f}));
    g.drawText(title, juce::Rectangle<int>(1, headerTop, w - 2, headerHeight), juce::Justification::centred,
               true);

    g.setColour(juce::Colour(edgeLine));
    g.fillRect(1, edgeTop, 1, h - edgeTop);
    if (rightEdge)
        g.fillRect(w - 1, edgeTop, 1, h - edgeTop);
}
} // namespace vortel
