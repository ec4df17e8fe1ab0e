/*
 * Draws the top-bar button icons and the padlock images as vector shapes on fresh images.
 * makeTopBarIcon takes only the width and height from the stored asset of the same name, asks
 * topBarSymbol for a shape centred in that size, and paints it three times: a dark copy one pixel
 * lower, an optional glow, and the coloured fill. makePadlockImage scales padlockPath into a fixed
 * 64 by 64 image and outlines it with a pale halo before filling it.
 */
#include "Art.h"

namespace ravoassets
{

namespace
{
// Offsets are fixed units about the centre, so the width and height only place the symbol and
// never scale it; any name not matched below, "bypass" included, falls through to the power
// symbol.
juce::Path topBarSymbol(const juce::String& name, float width, float height)
{
    const float cx = width * 0.5f;
    const float cy = height * 0.5f;
    juce::Path p;
    if (name == "prev")
    {
        // Apex at cy - 6 and base at cy + 5, so "prev" points up; "next" is the same triangle
        // flipped.
        p.addTriangle(cx, cy - 6.0f, cx + 8.0f, cy + 5.0f, cx - 8.0f, cy + 5.0f);
        return p.createPathWithRoundedCorners(1.5f);
    }
    if (name == "next")
    {
        p.addTriangle(cx - 8.0f, cy - 5.0f, cx + 8.0f, cy - 5.0f, cx, cy + 6.0f);
        return p.createPathWithRoundedCorners(1.5f);
    }
    if (name == "save")
    {
        // A floppy disk: body with its cut corner, the shutter and the label cut out.
        p.startNewSubPath(cx - 14.0f, cy - 15.0f);
        p.lineTo(cx + 9.0f, cy - 15.0f);
        p.lineTo(cx + 14.0f, cy - 10.0f);
        p.lineTo(cx + 14.0f, cy + 15.0f);
        p.lineTo(cx - 14.0f, cy + 15.0f);
        p.closeSubPath();
        // Rounding happens before the cut-outs are added, so only the body's outline is rounded
        // and the two rectangles keep their own corner radii.
        p = p.createPathWithRoundedCorners(2.5f);
        p.addRoundedRectangle(cx - 8.0f, cy - 15.0f, 14.0f, 9.0f, 1.0f);
        p.addRoundedRectangle(cx - 9.5f, cy + 1.0f, 19.0f, 11.0f, 1.5f);
        // Even-odd filling turns the shutter and label rectangles into holes in the body instead
        // of filling them over it.
        p.setUsingNonZeroWinding(false);
        return p;
    }
    if (name == "delete")
    {
        // A bin: lid with handle over a tapering can with three slots.
        p.addRoundedRectangle(cx - 13.0f, cy - 12.0f, 26.0f, 3.5f, 1.2f);
        p.addRoundedRectangle(cx - 4.5f, cy - 15.0f, 9.0f, 4.0f, 1.2f);
        juce::Path can;
        can.startNewSubPath(cx - 11.0f, cy - 6.5f);
        can.lineTo(cx + 11.0f, cy - 6.5f);
        can.lineTo(cx + 9.0f, cy + 15.0f);
        can.lineTo(cx - 9.0f, cy + 15.0f);
        can.closeSubPath();
        p.addPath(can.createPathWithRoundedCorners(2.0f));
        for (float dx : {-5.5f, 0.0f, 5.5f})
            p.addRoundedRectangle(cx + dx - 1.2f, cy - 2.5f, 2.4f, 14.0f, 1.2f);
        // Even-odd filling makes the three slots show as openings through the can.
        p.setUsingNonZeroWinding(false);
        return p;
    }
    if (name == "random")
    {
        // A die showing five.
        p.addRoundedRectangle(cx - 13.0f, cy - 13.0f, 26.0f, 26.0f, 5.0f);
        for (auto d : {juce::Point<float>(-6.5f, -6.5f), juce::Point<float>(6.5f, -6.5f),
                       juce::Point<float>(0.0f, 0.0f), juce::Point<float>(-6.5f, 6.5f),
                       juce::Point<float>(6.5f, 6.5f)})
            p.addEllipse(cx + d.x - 2.6f, cy + d.y - 2.6f, 5.2f, 5.2f);
        // Even-odd again, so the five pips are holes in the die.
        p.setUsingNonZeroWinding(false);
        return p;
    }
    if (name == "bell")
    {
        p.startNewSubPath(cx, cy - 12.0f);
        p.cubicTo(cx + 6.5f, cy - 12.0f, cx + 9.0f, cy - 7.0f, cx + 9.0f, cy - 1.0f);
        p.lineTo(cx + 9.0f, cy + 4.0f);
        p.lineTo(cx + 12.0f, cy + 8.5f);
        p.lineTo(cx - 12.0f, cy + 8.5f);
        p.lineTo(cx - 9.0f, cy + 4.0f);
        p.lineTo(cx - 9.0f, cy - 1.0f);
        p.cubicTo(cx - 9.0f, cy - 7.0f, cx - 6.5f, cy - 12.0f, cx, cy - 12.0f);
        p.closeSubPath();
        p.addEllipse(cx - 3.5f, cy + 9.5f, 7.0f, 5.0f);
        p.addEllipse(cx - 2.0f, cy - 15.0f, 4.0f, 4.0f);
        // The bell keeps non-zero winding: the top knob overlaps the body by one unit and is
        // simply merged into it.
        return p;
    }
    if (name == "more")
    {
        for (float dx : {-9.0f, 0.0f, 9.0f})
            p.addEllipse(cx + dx - 3.2f, cy - 3.2f, 6.4f, 6.4f);
        return p;
    }
    // bypass: the power symbol.
    juce::Path arc;
    // The gap is about 0.69 radians on each side of straight up, since JUCE arc angles run
    // clockwise from twelve o'clock; the stem from cy - 12 to cy - 1 runs down through that
    // opening.
    const float gap = 0.22f * juce::MathConstants<float>::pi;
    arc.addCentredArc(cx, cy + 1.0f, 10.0f, 10.0f, 0.0f, gap, juce::MathConstants<float>::twoPi - gap, true);
    arc.startNewSubPath(cx, cy - 12.0f);
    arc.lineTo(cx, cy - 1.0f);
    // Stroking turns the open arc and stem into a filled outline 3.2 units wide with round ends,
    // so the caller can fill it like the other symbols.
    juce::PathStrokeType(3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(p, arc);
    return p;
}
} // namespace

juce::Image makeTopBarIcon(const juce::String& name, bool lit)
{
    // The asset lookup supplies only the pixel size; the icon's pixels are drawn fresh.
    const auto* asset = vortel::findAsset((name + (lit ? "_on_2x.png" : "_off_2x.png")).toStdString());
    jassert(asset != nullptr);
    auto image = makeImage(asset->width, asset->height);
    juce::Graphics g(image);
    const auto symbol =
        topBarSymbol(name, static_cast<float>(asset->width), static_cast<float>(asset->height));
    // Pressed into the dark frame: a faint shade below each symbol.
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // The shade goes down first so the symbol covers all of it except a one-pixel edge below.
    g.fillPath(symbol, juce::AffineTransform::translation(0.0f, 1.0f));
    if (lit)
    {
        // The glow goes under the amber fill, so it shows only around the symbol.
        drawGlow(g, symbol, 2.0f, 0.6f);
        g.setColour(palette::amber);
    }
    else
        g.setColour(palette::iconGrey);
    g.fillPath(symbol);
    return image;
}

juce::Image makePadlockImage(bool locked)
{
    auto image = makeImage(64, 64);
    juce::Graphics g(image);
    auto shape = padlockPath(locked);
    // Proportions are kept, so the padlock fits inside the 52 by 56 box and is centred on the axis
    // it does not fill.
    shape.applyTransform(shape.getTransformToScaleToFit({6.0f, 4.0f, 52.0f, 56.0f}, true));
    // A light halo keeps the padlock readable over the dark panel as well as in the
    // light menus.
    juce::Path halo;
    // The 4-unit halo stroke straddles the outline; the shape is filled afterwards, leaving about
    // 2 units of halo visible outside it.
    juce::PathStrokeType(4.0f, juce::PathStrokeType::curved).createStrokedPath(halo, shape);
    g.setColour(juce::Colour(0xffe8edf0).withAlpha(0.85f));
    g.fillPath(halo);
    g.setColour(palette::padlock);
    g.fillPath(shape);
    return image;
}

} // namespace ravoassets
