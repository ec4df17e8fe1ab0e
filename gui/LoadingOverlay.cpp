/*
 * Paints a veil, the word "Loading" with its dots split just right of the centre, and a dashed
 * frame inset 7 px from the edges; each timer tick adds a dot, clears them after three and
 * repaints.
 */
#include "gui/LoadingOverlay.h"

namespace vortel
{
namespace
{
constexpr float messageFontHeight = 50.0f;
constexpr float frameInset = 7.0f;
constexpr float frameThickness = 5.0f;
constexpr float frameDashes[] = {12.0f, 12.0f};
constexpr int maximumDots = 3;
} // namespace

LoadingOverlay::LoadingOverlay()
{
    // Keeps the overlay above its siblings, so the veil covers them.
    setAlwaysOnTop(true);
}

void LoadingOverlay::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll(juce::Colour(veilColour).withAlpha(veilAlpha));

    // Given only a height, the font takes the platform's default face, as every such
    // font of the editor does.
    g.setFont(juce::Font(messageFontHeight));
    g.setColour(juce::Colour(textColour).brighter(0.15f));
    const auto textTop = h / 2 - 25;
    // Both boxes are 50 high and centred vertically; the word is right-justified in a box ending
    // 50 px past the centre, where the dots' box starts, so the word stays put while the dots grow
    // (w = 1200: word in 0 to 650, dots from 650).
    g.drawText(loadingWord, juce::Rectangle<int>(0, textTop, w / 2 + 50, 50), juce::Justification::right,
               true);
    g.drawText(dots, juce::Rectangle<int>(w / 2 + 50, textTop, w / 2, 50), juce::Justification::left, true);

    const auto left = frameInset;
    const auto top = frameInset;
    const auto right = static_cast<float>(w) - frameInset;
    const auto bottom = static_cast<float>(h) - frameInset;
    const juce::Line<float> sides[] = {{left, top, right, top},
                                       {right, top, right, bottom},
                                       {right, bottom, left, bottom},
                                       {left, bottom, left, top}};
    for (const auto& side : sides)
        g.drawDashedLine(side, frameDashes, juce::numElementsInArray(frameDashes), frameThickness);
}

void LoadingOverlay::timerCallback()
{
    dots << ".";
    // A fourth dot empties the string instead, so the count goes three dots, then none.
    if (dots.length() > maximumDots)
        dots.clear();
    repaint();
}
} // namespace vortel
