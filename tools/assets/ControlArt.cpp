/*
 * Paints the control pictures for the panel as JUCE images, at twice panel size (px). Helpers in
 * the anonymous namespace build the shared pieces: escutcheoned slots, ridged metal handles,
 * detent ticks and plastic caps. The public make* functions combine these with Art.h routines for
 * shadows, bevels, recesses, glows and lamps. Controls with many positions paint a static base
 * image once, then pass makeFilmstrip a lambda that, for a frame index, redraws that base and
 * places the moving part. Two-state controls instead return one picture per call, with a bool
 * choosing the state. Travel positions come from layout constants scaled by px, so the pictures
 * follow the panel layout.
 */
#include "Art.h"

#include <cmath>

namespace ravoassets
{

namespace
{
// Pictures are drawn at twice the size they have on the panel.
constexpr float px = 2.0f;

juce::Path rounded(juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle(r, corner);
    return p;
}

// A slot cut into the panel, with a thin metal escutcheon around it.
void drawSlot(juce::Graphics& g, juce::Rectangle<float> slot, float plateMargin)
{
    // The plate's corner is its margin plus 30% of the slot width. For the fader's 8 px slot with
    // margin 4, that gives a 6.4 px corner on a 16 px wide plate.
    const auto plate = rounded(slot.expanded(plateMargin), plateMargin + slot.getWidth() * 0.3f);
    drawSoftShadow(g, plate, 1.0f, 1.5f, 1.5f, 0.5f);
    g.setColour(juce::Colour(0xff202124));
    g.fillPath(plate);
    drawBevel(g, plate, 1.0f, 0.18f, 0.5f);
    // Half the shorter side as the corner radius makes the narrow ends of the cut fully round.
    const auto cut = rounded(slot, std::min(slot.getWidth(), slot.getHeight()) * 0.5f);
    g.setColour(juce::Colour(0xff070708));
    g.fillPath(cut);
    drawRecess(g, cut, 2.0f, 0.9f);
}

// An aluminium bat or slider handle with grip ridges across its travel.
juce::Image makeHandle(float width, float height, bool ridgesAcrossX)
{
    // The margin leaves room for the soft shadow, which spreads outside the body.
    const int margin = 8;
    auto image = makeImage(static_cast<int>(width) + 2 * margin, static_cast<int>(height) + 2 * margin);
    juce::Graphics g(image);
    const juce::Rectangle<float> body(static_cast<float>(margin), static_cast<float>(margin), width, height);
    const auto shape = rounded(body, 3.0f);
    drawSoftShadow(g, shape, 2.0f, 3.5f, 3.0f, 0.75f);
    // A diagonal gradient runs from light at the top left to dark at the bottom right, with a mid
    // grey at 0.5, giving a lit metal look.
    juce::ColourGradient metal(juce::Colour(0xffeceef0), body.getX(), body.getY(), juce::Colour(0xff7d8187),
                               body.getRight(), body.getBottom(), false);
    metal.addColour(0.5, juce::Colour(0xffbfc2c6));
    g.setGradientFill(metal);
    g.fillPath(shape);
    drawBrushed(g, shape, juce::Colours::transparentBlack, 0.05f, 17, !ridgesAcrossX);
    // Grip ridges: each a dark groove with a light lower edge.
    const int ridges = 4;
    for (int i = 0; i < ridges; ++i)
    {
        // t is (i + 1) / 5, so t = 0.2, 0.4, 0.6 and 0.8: four evenly spaced ridges, none on the
        // body's edges.
        const float t = (static_cast<float>(i) + 1.0f) / (ridges + 1.0f);
        if (ridgesAcrossX)
        {
            // With ridgesAcrossX the grooves are horizontal lines spread down the height, inset 3
            // px from each side.
            const float y = body.getY() + body.getHeight() * t;
            g.setColour(juce::Colours::black.withAlpha(0.35f));
            // The 1 px dark groove starts 0.6 above y, and the light line starts 0.4 below y,
            // directly under it, giving the light lower edge.
            g.fillRect(body.getX() + 3.0f, y - 0.6f, body.getWidth() - 6.0f, 1.0f);
            g.setColour(juce::Colours::white.withAlpha(0.5f));
            g.fillRect(body.getX() + 3.0f, y + 0.4f, body.getWidth() - 6.0f, 0.8f);
        }
        else
        {
            const float x = body.getX() + body.getWidth() * t;
            g.setColour(juce::Colours::black.withAlpha(0.35f));
            g.fillRect(x - 0.6f, body.getY() + 3.0f, 1.0f, body.getHeight() - 6.0f);
            g.setColour(juce::Colours::white.withAlpha(0.5f));
            g.fillRect(x + 0.4f, body.getY() + 3.0f, 0.8f, body.getHeight() - 6.0f);
        }
    }
    drawBevel(g, shape, 1.2f, 0.6f, 0.5f);
    return image;
}

void drawHandleAt(juce::Graphics& g, const juce::Image& handle, float cx, float cy)
{
    // Earlier drawing leaves translucent colours set, such as the tick's 0.85 alpha legend colour.
    // drawImageAt paints with the current opacity, so without this reset the handle would come out
    // see-through.
    g.setOpacity(1.0f);
    // Centres the image on (cx, cy), rounded to whole pixels so the image is placed without
    // fractional offsets.
    g.drawImageAt(handle, juce::roundToInt(cx - static_cast<float>(handle.getWidth()) * 0.5f),
                  juce::roundToInt(cy - static_cast<float>(handle.getHeight()) * 0.5f));
}

// Small detent ticks beside a selector's positions, pointing at the option labels.
void drawTick(juce::Graphics& g, juce::Line<float> line)
{
    // A slightly thicker dark copy, offset 0.5 right and 0.8 down, is drawn first. The
    // legend-coloured line then sits on it as its shadow.
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawLine(line.getStartX() + 0.5f, line.getStartY() + 0.8f, line.getEndX() + 0.5f, line.getEndY() + 0.8f,
               1.8f);
    g.setColour(palette::legend.withAlpha(0.85f));
    g.drawLine(line, 1.6f);
}

juce::Colour keyFace(KeyColour colour)
{
    switch (colour)
    {
    case KeyColour::white:
        return juce::Colour(0xffe6e2d6);
    case KeyColour::yellow:
        return juce::Colour(0xffe0b43c);
    case KeyColour::orange:
        return juce::Colour(0xffda6c2a);
    }
    // Any value outside the three cases falls back to the white face.
    return juce::Colour(0xffe6e2d6);
}

// A push button's cap: a top face over a side band that shows its height.
void drawCap(juce::Graphics& g, juce::Rectangle<float> face, float height, juce::Colour colour, float corner,
             int seed)
{
    // The side shape is the face stretched down by height. Once the top face is painted over it,
    // only a band height px tall shows below.
    const auto side = rounded(face.withHeight(face.getHeight() + height), corner);
    // The shadow parameters grow with cap height; a height of 8 gives 4.4 and 7.
    drawSoftShadow(g, side, 2.0f + height * 0.3f, 3.0f + height * 0.5f, 3.0f, 0.7f);
    g.setColour(colour.darker(0.75f));
    g.fillPath(side);
    const auto top = rounded(face, corner);
    juce::ColourGradient shade(colour.brighter(0.22f), face.getX(), face.getY(), colour.darker(0.28f),
                               face.getRight(), face.getBottom(), false);
    g.setGradientFill(shade);
    g.fillPath(top);
    // A faint matte grain on the plastic.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(top);
    // A fixed seed makes the grain identical on every rebuild, and callers pass different seeds so
    // caps do not share a pattern.
    juce::Random random(seed);
    // One dot per four square pixels of face; a 64 by 118 key face gets 1888 dots.
    for (int i = 0; i < static_cast<int>(face.getWidth() * face.getHeight() * 0.25f); ++i)
    {
        g.setColour((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha(0.05f));
        g.fillRect(face.getX() + random.nextFloat() * face.getWidth(),
                   face.getY() + random.nextFloat() * face.getHeight(), 1.0f, 1.0f);
    }
    drawBevel(g, top, 1.4f, 0.45f, 0.35f);
}
} // namespace

juce::Image makeFader()
{
    const int w = 104;
    const int h = 240;
    auto slotLayer = makeImage(w, h);
    {
        juce::Graphics g(slotLayer);
        // The slot spans x 48 to 56, so its centre is 52, where each frame centres the cap.
        drawSlot(g, {48.0f, 14.0f, 8.0f, 212.0f}, 4.0f);
    }

    // The cap: black plastic, ribbed on both sides of a light index line that sits on
    // the scale mark of the value.
    const float capW = 44.0f;
    const float capH = 30.0f;
    const int margin = 10;
    // The 10 px margin around the 44 by 30 body gives a 64 by 50 image with room for the shadow.
    auto cap = makeImage(static_cast<int>(capW) + 2 * margin, static_cast<int>(capH) + 2 * margin);
    {
        juce::Graphics g(cap);
        const juce::Rectangle<float> body(static_cast<float>(margin), static_cast<float>(margin), capW, capH);
        const auto shape = rounded(body, 4.0f);
        drawSoftShadow(g, shape, 3.0f, 5.0f, 4.0f, 0.8f);
        juce::ColourGradient plastic(juce::Colour(0xff55575b), 0, body.getY(), juce::Colour(0xff121213), 0,
                                     body.getBottom(), false);
        plastic.addColour(0.5, juce::Colour(0xff2a2b2e));
        g.setGradientFill(plastic);
        g.fillPath(shape);
        // Four ribs on each side of the index line, at 5.5, 8.5, 11.5 and 14.5 px from the centre.
        // The outermost stays inside the 15 px half height.
        for (int i = 0; i < 4; ++i)
        {
            const float offset = 5.5f + 3.0f * static_cast<float>(i);
            for (float sign : {-1.0f, 1.0f})
            {
                const float y = body.getCentreY() + sign * offset;
                g.setColour(juce::Colours::black.withAlpha(0.55f));
                g.fillRect(body.getX() + 2.0f, y - 0.7f, capW - 4.0f, 1.0f);
                g.setColour(juce::Colours::white.withAlpha(0.14f));
                g.fillRect(body.getX() + 2.0f, y + 0.3f, capW - 4.0f, 0.8f);
            }
        }
        g.setColour(palette::pointerWhite);
        g.fillRect(body.getX() + 1.5f, body.getCentreY() - 1.5f, capW - 3.0f, 3.0f);
        drawBevel(g, shape, 1.2f, 0.35f, 0.6f);
    }

    return makeFilmstrip(w, h, 129,
                         [&](juce::Graphics& g, int frame)
                         {
                             g.drawImageAt(slotLayer, 0, 0);
                             // Frame 0 maps to t = 0, the bottom position. Frame 128 maps to t =
                             // 1, the top, and frame 64 lies halfway between faderBottomY and
                             // faderTopY, scaled by px.
                             const float t = static_cast<float>(frame) / 128.0f;
                             const float y =
                                 (layout::faderBottomY + (layout::faderTopY - layout::faderBottomY) * t) * px;
                             drawHandleAt(g, cap, 52.0f, y);
                         });
}

juce::Image makeVerticalSelector(int positions)
{
    const int w = 58;
    const int h = 160;
    // Any count other than 4 uses the three-way stops, and positions must not exceed the table
    // chosen.
    const float* stops = positions == 4 ? layout::fourWayY : layout::threeWayY;
    // The slot runs from stops[positions - 1] to stops[0], plus 10 px at each end. Its height is
    // only positive when stops[0] is the largest y.
    const float first = stops[positions - 1] * px;
    const float last = stops[0] * px;
    auto base = makeImage(w, h);
    {
        juce::Graphics g(base);
        drawSlot(g, {25.0f, first - 10.0f, 8.0f, last - first + 20.0f}, 5.0f);
        // One tick per position sits at x 46 to 53, to the right of the slot.
        for (int k = 0; k < positions; ++k)
            drawTick(g, {46.0f, stops[k] * px, 53.0f, stops[k] * px});
    }
    const auto handle = makeHandle(28.0f, 18.0f, true);
    return makeFilmstrip(w, h, positions,
                         [&](juce::Graphics& g, int frame)
                         {
                             g.drawImageAt(base, 0, 0);
                             // Frame k puts the handle on stops[k], centred on x 29, the middle of
                             // the slot that starts at x 25 and is 8 wide.
                             drawHandleAt(g, handle, 29.0f, stops[frame] * px);
                         });
}

juce::Image makeLeverSwitch(bool on)
{
    auto image = makeImage(58, 120);
    juce::Graphics g(image);
    const float up = layout::twoWayY[0] * px;
    const float down = layout::twoWayY[1] * px;
    drawSlot(g, {25.0f, up - 10.0f, 8.0f, down - up + 20.0f}, 5.0f);
    drawTick(g, {46.0f, up, 53.0f, up});
    drawTick(g, {46.0f, down, 53.0f, down});
    // On draws the handle at the lower stop, twoWayY[1], and off at the upper one. The handle is
    // rebuilt on each call.
    drawHandleAt(g, makeHandle(28.0f, 18.0f, true), 29.0f, on ? down : up);
    return image;
}

juce::Image makeHorizontalSelector()
{
    const int w = 160;
    const int h = 58;
    const float left = layout::horizontalX[0] * px;
    // Only entries 0 and 2 bound the slot, and the filmstrip has 3 frames, so horizontalX is
    // expected to hold three ascending x values.
    const float right = layout::horizontalX[2] * px;
    auto base = makeImage(w, h);
    {
        juce::Graphics g(base);
        // The slot spans y 25 to 33, centred on 29, where the handle is placed.
        drawSlot(g, {left - 10.0f, 25.0f, right - left + 20.0f, 8.0f}, 5.0f);
        for (float x : layout::horizontalX)
            drawTick(g, {x * px, 46.0f, x * px, 53.0f});
    }
    // The handle is 18 wide by 28 tall, and false makes its grip ridges run vertically.
    const auto handle = makeHandle(18.0f, 28.0f, false);
    return makeFilmstrip(w, h, 3,
                         [&](juce::Graphics& g, int frame)
                         {
                             g.drawImageAt(base, 0, 0);
                             drawHandleAt(g, handle, layout::horizontalX[frame] * px, 29.0f);
                         });
}

juce::Image makeKeyButton(KeyColour colour, bool lit)
{
    auto image = makeImage(100, 166);
    juce::Graphics g(image);
    const juce::Rectangle<float> face(18.0f, 24.0f, 64.0f, 118.0f);
    // A dark well around the cap, as the panel is cut for it.
    const auto well = rounded(face.expanded(5.0f).withHeight(face.getHeight() + 18.0f), 7.0f);
    g.setColour(juce::Colour(0xff111213));
    g.fillPath(well);
    drawRecess(g, well, 2.5f, 0.8f);
    auto faceColour = keyFace(colour);
    if (lit)
        faceColour = faceColour.brighter(0.06f);
    // The seed follows the colour, so each key colour gets its own grain.
    drawCap(g, face, 8.0f, faceColour, 5.0f, 31 + static_cast<int>(colour));
    drawLamp(g, {38.0f, 36.0f, 24.0f, 9.0f}, lit, lit ? 6.0f : 0.0f, false);
    return image;
}

juce::Image makeSyncButton(bool lit)
{
    auto image = makeImage(40, 40);
    juce::Graphics g(image);
    juce::Path bezel;
    // The lamp at 10..30 sits inside this 32 px ring, leaving a 6 px rim.
    bezel.addEllipse(4.0f, 4.0f, 32.0f, 32.0f);
    drawSoftShadow(g, bezel, 1.0f, 1.5f, 1.5f, 0.6f);
    juce::ColourGradient ring(juce::Colour(0xff55585d), 4.0f, 4.0f, juce::Colour(0xff141516), 36.0f, 36.0f,
                              false);
    g.setGradientFill(ring);
    g.fillPath(bezel);
    drawLamp(g, {10.0f, 10.0f, 20.0f, 20.0f}, lit, lit ? 3.0f : 0.0f);
    return image;
}

namespace
{
juce::Path powerSymbol(juce::Point<float> centre, float radius, float thickness)
{
    juce::Path arc;
    // In JUCE arc angles start at twelve o'clock. The ring therefore runs from 0.22π to 2π −
    // 0.22π, leaving a gap centred on the top.
    const float gap = 0.22f * juce::MathConstants<float>::pi;
    arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, gap, juce::MathConstants<float>::twoPi - gap,
                      true);
    // The stem rises from 0.15 radius above the centre to 1.25 radius above it, through the gap.
    arc.startNewSubPath(centre.x, centre.y - radius * 1.25f);
    arc.lineTo(centre.x, centre.y - radius * 0.15f);
    juce::Path stroked;
    // Stroking turns the outline into a filled shape, so callers can fill it and give it a glow.
    juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(stroked, arc);
    return stroked;
}
} // namespace

juce::Image makeBypassButton(bool lit)
{
    auto image = makeImage(40, 40);
    juce::Graphics g(image);
    juce::Path bezel;
    bezel.addEllipse(3.0f, 3.0f, 34.0f, 34.0f);
    drawSoftShadow(g, bezel, 1.0f, 1.5f, 1.5f, 0.6f);
    juce::ColourGradient cap(juce::Colour(0xff4a4c50), 3.0f, 3.0f, juce::Colour(0xff151617), 37.0f, 37.0f,
                             false);
    g.setGradientFill(cap);
    g.fillPath(bezel);
    drawBevel(g, bezel, 1.0f, 0.3f, 0.5f);
    // Centre y 21 balances the symbol: the stem top sits at 21 − 10 = 11 and the ring bottom at
    // 29, spanning 11..29 around the bezel's middle of 20.
    const auto symbol = powerSymbol({20.0f, 21.0f}, 8.0f, 2.6f);
    if (lit)
    {
        // The glow is painted before the symbol, so the amber fill sits on top of it.
        drawGlow(g, symbol, 3.0f, 0.8f);
        g.setColour(palette::amber);
    }
    else
        g.setColour(palette::iconGrey);
    g.fillPath(symbol);
    return image;
}

juce::Image makePageButton(bool lit)
{
    auto image = makeImage(67, 112);
    juce::Graphics g(image);
    const juce::Rectangle<float> face(4.0f, 3.0f, 58.0f, 100.0f);
    // The lit cap is a shade lighter, and each state uses its own grain seed.
    drawCap(g, face, 5.0f, lit ? juce::Colour(0xff3c3d41) : juce::Colour(0xff333437), 6.0f, lit ? 41 : 42);
    drawLamp(g, {10.0f, 16.0f, 5.0f, 74.0f}, lit, lit ? 4.0f : 0.0f, false);
    return image;
}

juce::Image makeWideButton(bool pressed)
{
    // "lfo_on" is the raised, lighter picture shown while the trigger is off; "lfo_off"
    // the pressed one with its lamp lit, shown while it is on.
    auto image = makeImage(132, 76);
    juce::Graphics g(image);
    const juce::Rectangle<float> well(4.0f, 4.0f, 124.0f, 68.0f);
    const auto wellShape = rounded(well, 8.0f);
    g.setColour(juce::Colour(0xff111213));
    g.fillPath(wellShape);
    drawRecess(g, wellShape, 2.5f, 0.8f);
    // Pressing moves the face and lamp down 3 px and shrinks the side band from 6 to 3. Both
    // states therefore end at y 65: 59 + 6 and 62 + 3.
    const float travel = pressed ? 3.0f : 0.0f;
    const juce::Rectangle<float> face(10.0f, 9.0f + travel, 112.0f, 50.0f);
    drawCap(g, face, pressed ? 3.0f : 6.0f, pressed ? juce::Colour(0xff9c9a93) : juce::Colour(0xffd6d3ca),
            5.0f, 51);
    drawLamp(g, {50.0f, 18.0f + travel, 32.0f, 7.0f}, pressed, pressed ? 5.0f : 0.0f, false);
    return image;
}

juce::Image makeStompSwitch(bool lit)
{
    auto image = makeImage(70, 51);
    juce::Graphics g(image);
    const juce::Point<float> c(24.0f, 25.5f);
    // Hexagon nut.
    juce::Path nut;
    for (int i = 0; i < 6; ++i)
    {
        // The vertices are 60 degrees apart at radius 20, and the whole hexagon is turned by 0.2
        // rad.
        const float a = juce::MathConstants<float>::pi / 3.0f * static_cast<float>(i) + 0.2f;
        const juce::Point<float> p(c.x + std::cos(a) * 20.0f, c.y + std::sin(a) * 20.0f);
        if (i == 0)
            nut.startNewSubPath(p);
        else
            nut.lineTo(p);
    }
    nut.closeSubPath();
    drawSoftShadow(g, nut, 2.0f, 3.0f, 2.5f, 0.6f);
    juce::ColourGradient steel(juce::Colour(0xffd9dcdf), c.x - 20.0f, c.y - 20.0f, juce::Colour(0xff5d6166),
                               c.x + 20.0f, c.y + 20.0f, false);
    g.setGradientFill(steel);
    g.fillPath(nut);
    drawBevel(g, nut, 1.0f, 0.5f, 0.5f);
    // The domed chrome button.
    juce::Path dome;
    dome.addEllipse(juce::Rectangle<float>(26.0f, 26.0f).withCentre(c));
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    // A slightly larger, offset black ellipse goes under the 26 px dome as its drop shadow.
    g.fillEllipse(juce::Rectangle<float>(29.0f, 29.0f).withCentre(c.translated(0.8f, 1.2f)));
    // The radial gradient is centred up and left of the middle, so the highlight sits off-centre
    // on the dome.
    juce::ColourGradient chrome(juce::Colour(0xfffafafa), c.x - 6.0f, c.y - 7.0f, juce::Colour(0xff4a4d52),
                                c.x + 13.0f, c.y + 13.0f, true);
    chrome.addColour(0.55, juce::Colour(0xffa5a9ae));
    g.setGradientFill(chrome);
    g.fillPath(dome);
    // The lamp sits beside the nut, centred at x 56 on the same height as the dome.
    drawLamp(g, juce::Rectangle<float>(12.0f, 12.0f).withCentre({56.0f, 25.5f}), lit, lit ? 4.0f : 0.0f);
    return image;
}

juce::Image makeRocker(bool on)
{
    auto image = makeImage(54, 128);
    juce::Graphics g(image);
    const juce::Rectangle<float> bezelArea(4.0f, 4.0f, 46.0f, 120.0f);
    const auto bezel = rounded(bezelArea, 6.0f);
    drawSoftShadow(g, bezel, 2.0f, 3.0f, 3.0f, 0.6f);
    juce::ColourGradient frame(juce::Colour(0xff3b3d41), bezelArea.getX(), bezelArea.getY(),
                               juce::Colour(0xff0e0f10), bezelArea.getRight(), bezelArea.getBottom(), false);
    g.setGradientFill(frame);
    g.fillPath(bezel);
    drawBevel(g, bezel, 1.0f, 0.3f, 0.5f);
    const juce::Rectangle<float> body(10.0f, 10.0f, 34.0f, 108.0f);
    g.setColour(juce::Colour(0xff060607));
    g.fillRoundedRectangle(body.expanded(1.0f), 4.0f);

    // The half pressed in lies deeper and darker; the raised half catches the light at its
    // outer end and throws a shade toward the pivot.
    auto half = [&](juce::Rectangle<float> r, bool pressedIn, bool topHalf)
    {
        const auto shape = rounded(r, 3.0f);
        const auto light = pressedIn ? juce::Colour(0xff26272a) : juce::Colour(0xff4c4e53);
        const auto dark = pressedIn ? juce::Colour(0xff141516) : juce::Colour(0xff222326);
        // The gradient runs from the half's outer end toward the pivot. Raised halves go light to
        // dark along it, and pressed halves go dark to light.
        const float outer = topHalf ? r.getY() : r.getBottom();
        const float inner = topHalf ? r.getBottom() : r.getY();
        juce::ColourGradient shade(pressedIn ? dark : light, 0, outer, pressedIn ? light : dark, 0, inner,
                                   false);
        g.setGradientFill(shade);
        g.fillPath(shape);
        drawBevel(g, shape, 1.0f, pressedIn ? 0.1f : 0.35f, 0.4f);
    };
    // The body's 108 px split into two 54 px halves: on presses in the top half, and off presses
    // in the bottom one.
    half(body.withHeight(54.0f), on, true);
    half(body.withTrimmedTop(54.0f), !on, false);
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    // The dark seam covers y 63.5 to 65, across the boundary of the two halves at 10 + 54 = 64.
    g.fillRect(body.getX(), 63.5f, body.getWidth(), 1.5f);
    drawLamp(g, {17.0f, 22.0f, 20.0f, 7.0f}, on, on ? 5.0f : 0.0f, false);
    return image;
}

juce::Image makeBender()
{
    const int w = 246;
    const int h = 62;
    auto base = makeImage(w, h);
    {
        juce::Graphics g(base);
        const auto plate = rounded({10.0f, 18.0f, 226.0f, 34.0f}, 9.0f);
        drawSoftShadow(g, plate, 1.5f, 2.5f, 2.0f, 0.5f);
        g.setColour(juce::Colour(0xff151617));
        g.fillPath(plate);
        drawRecess(g, plate, 3.0f, 0.8f);
        const auto slot = rounded({20.0f, 30.0f, 206.0f, 8.0f}, 4.0f);
        g.setColour(juce::Colour(0xff050506));
        g.fillPath(slot);
        // Centre detent mark.
        g.setColour(palette::legend.withAlpha(0.7f));
        g.fillRect(122.0f, 44.0f, 2.0f, 5.0f);
    }

    return makeFilmstrip(w, h, 129,
                         [&](juce::Graphics& g, int frame)
                         {
                             g.drawImageAt(base, 0, 0);
                             const float t = static_cast<float>(frame) / 128.0f;
                             // The paddle travels from x 32 to 214. Frame 64 gives x = 32 + 91 =
                             // 123, the centre, where lean is zero, matching the detent mark at
                             // 122..124.
                             const float x = 32.0f + 182.0f * t;
                             // Lean grows with distance from the centre, reaching about ±6.4 px at
                             // the ends of travel.
                             const float lean = (x - 123.0f) * 0.07f;
                             // A rubber-covered paddle leaning the way it is pushed.
                             juce::Path paddle;
                             // Only the top corners are shifted by lean, and the bottom stays at x
                             // ± 9. The paddle therefore tilts toward the side it is pushed.
                             paddle.startNewSubPath(x - 11.0f + lean, 13.0f);
                             paddle.lineTo(x + 11.0f + lean, 13.0f);
                             paddle.lineTo(x + 9.0f, 52.0f);
                             paddle.lineTo(x - 9.0f, 52.0f);
                             paddle.closeSubPath();
                             paddle = paddle.createPathWithRoundedCorners(4.0f);
                             drawSoftShadow(g, paddle, 3.0f, 3.0f, 3.0f, 0.7f);
                             juce::ColourGradient rubber(juce::Colour(0xff4a4b4f), x - 11.0f, 0,
                                                         juce::Colour(0xff0f1011), x + 11.0f, 0, false);
                             rubber.addColour(0.35, juce::Colour(0xff2e2f32));
                             g.setGradientFill(rubber);
                             g.fillPath(paddle);
                             // The clip to the paddle is undone when the lambda returns, so each
                             // frame starts unclipped.
                             juce::Graphics::ScopedSaveState state(g);
                             g.reduceClipRegion(paddle);
                             for (int i = 0; i < 7; ++i)
                             {
                                 const float y = 18.0f + 4.5f * static_cast<float>(i);
                                 // The shift scales the lean from full at y 13 down to zero at y
                                 // 52, so the ribs follow the slanted sides.
                                 const float shift = lean * (1.0f - (y - 13.0f) / 39.0f);
                                 g.setColour(juce::Colours::black.withAlpha(0.5f));
                                 g.fillRect(x - 12.0f + shift, y, 24.0f, 1.2f);
                                 g.setColour(juce::Colours::white.withAlpha(0.1f));
                                 g.fillRect(x - 12.0f + shift, y + 1.2f, 24.0f, 0.8f);
                             }
                             drawBevel(g, paddle, 1.2f, 0.3f, 0.5f);
                         });
}

juce::Image makeScrewBar()
{
    auto image = makeImage(212, 30);
    juce::Graphics g(image);
    const auto bar = rounded({2.0f, 5.0f, 206.0f, 20.0f}, 10.0f);
    drawSoftShadow(g, bar, 1.5f, 2.5f, 2.0f, 0.7f);
    // Dark anodised, so that the light caption the editor prints over it reads well.
    drawBrushed(g, bar, juce::Colour(0xff2b2d31), 0.06f, 61);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(bar);
        // This vertical sheen runs from the bar's top at 5 to its bottom at 25, and is clipped to
        // the bar so the corners stay clear.
        juce::ColourGradient light(juce::Colours::white.withAlpha(0.25f), 0, 5.0f,
                                   juce::Colours::black.withAlpha(0.3f), 0, 25.0f, false);
        g.setGradientFill(light);
        g.fillPath(bar);
    }
    drawBevel(g, bar, 1.0f, 0.45f, 0.5f);
    drawScrew(g, {15.0f, 15.0f}, 6.0f, 0.6f);
    drawScrew(g, {195.0f, 15.0f}, 6.0f, 1.9f);
    return image;
}

} // namespace ravoassets
