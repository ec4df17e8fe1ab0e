/*
 * Renders each knob as a 129-frame filmstrip. The table entry for the image name gives the frame
 * size, centre, skirt and cap radii, look and colours. The parts that do not turn (shadow,
 * cylinder side, face, rim, cap step and spun cap) are painted once into a layer, with a seed
 * taken from the name's hash. Each frame copies that layer and then draws the ridges or flutes,
 * the pointer and the cap index rotated to knobAngle's value, which runs from -135 to +135 degrees
 * across the strip.
 */
#include "Art.h"
#include "ArtKit.h"
#include "PanelLayout.h"

#include <cmath>

namespace ravoassets
{

namespace
{
using layout::KnobDesign;
using layout::KnobLook;

constexpr float pi = juce::MathConstants<float>::pi;
// The light comes from the top left: 135 degrees counter-clockwise from straight up.
constexpr float lightAngle = -0.75f * pi;

// Angles run clockwise from straight up in screen space, where y grows downward: 0 gives a point
// radius above the centre, and pi / 2 gives a point radius to its right.
juce::Point<float> polar(juce::Point<float> centre, float radius, float clockwiseFromUp)
{
    return centre + juce::Point<float>(std::sin(clockwiseFromUp), -std::cos(clockwiseFromUp)) * radius;
}

// Everything that does not turn: shadow, the skirt's body and rim, the cap.
juce::Image drawStaticLayer(const KnobDesign& design, int seed)
{
    auto layer = makeImage(design.frameWidth, design.frameHeight);
    juce::Graphics g(layer);
    const juce::Point<float> c(design.cx, design.cy);
    const float r = design.skirt;
    // The visible height of the cylinder side: with the overdrive knob's skirt of 40 this is 9.6
    // pixels for the tall look, against 4 for a look other than tall with the same skirt.
    const float depth = design.look == KnobLook::tall ? r * 0.24f : r * 0.1f;

    juce::Path body;
    // The body is the cylinder's outline: the top and bottom ellipses joined by a rectangle,
    // filled as their union under non-zero winding.
    body.addEllipse(juce::Rectangle<float>(2 * r, 2 * r).withCentre(c.translated(0, depth)));
    body.addRectangle(c.x - r, c.y, 2 * r, depth);
    body.addEllipse(juce::Rectangle<float>(2 * r, 2 * r).withCentre(c));
    drawSoftShadow(g, body, r * 0.12f, r * 0.2f, r * 0.14f, 0.65f);

    // The side of the cylinder, shaded as a curved surface lit from the left.
    {
        // The gradient runs from left to right across the skirt, bright on the left and dark on
        // the right, so the side reads as a curved surface.
        juce::ColourGradient side(design.skirtColour.brighter(0.5f), c.x - r, 0,
                                  design.skirtColour.darker(0.7f), c.x + r, 0, false);
        side.addColour(0.3, design.skirtColour.brighter(0.25f));
        g.setGradientFill(side);
        g.fillPath(body);
    }

    const auto top = juce::Rectangle<float>(2 * r, 2 * r).withCentre(c);
    juce::ColourGradient face(design.skirtColour.brighter(0.35f), top.getX(), top.getY(),
                              design.skirtColour.darker(0.4f), top.getRight(), top.getBottom(), false);
    g.setGradientFill(face);
    // The top face goes over the upper half of the body, leaving only the lower band of side
    // shading visible.
    g.fillEllipse(top);

    // The skirt's outer edge catches the light on the top left.
    juce::ColourGradient rim(juce::Colours::white.withAlpha(0.38f), top.getX(), top.getY(),
                             juce::Colours::black.withAlpha(0.5f), top.getRight(), top.getBottom(), false);
    rim.addColour(0.5, juce::Colours::white.withAlpha(0.04f));
    g.setGradientFill(rim);
    g.drawEllipse(top.reduced(0.7f), 1.4f);

    // The step down from the cap to the skirt.
    const float capR = design.cap;
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    // A dark disc 3 pixels wider than the cap, offset down and right, is drawn before the cap so
    // that only its lower right edge shows as the step.
    g.fillEllipse(juce::Rectangle<float>(2 * capR + 3, 2 * capR + 3).withCentre(c.translated(0.8f, 1.2f)));
    drawSpunCap(g, c, capR, seed);
    return layer;
}

void drawTurningParts(juce::Graphics& g, const KnobDesign& design, float angle)
{
    const juce::Point<float> c(design.cx, design.cy);
    const float r = design.skirt;
    const float capR = design.cap;

    // The smooth look gets neither ridges nor flutes, only the pointer and the cap index below.
    if (design.look == KnobLook::panel || design.look == KnobLook::tall)
    {
        // Knurled grip: fine ridges across the skirt, bright where they face the light.
        const int ridges = design.look == KnobLook::panel ? 48 : 60;
        for (int i = 0; i < ridges; ++i)
        {
            const float a = angle + 2.0f * pi * static_cast<float>(i) / static_cast<float>(ridges);
            // facing is 1 for a ridge pointing to the top left and -1 for one pointing to the
            // bottom right. Lit ridges get alpha 0.05 to 0.17, shaded ones 0.1 to 0.35, and the
            // two ranges meet near 0.1 at right angles to the light.
            const float facing = std::cos(a - lightAngle);
            const auto from = polar(c, capR + 2.5f, a);
            const auto to = polar(c, r - 1.2f, a);
            g.setColour(facing > 0 ? juce::Colours::white.withAlpha(0.05f + 0.12f * facing)
                                   : juce::Colours::black.withAlpha(0.1f - 0.25f * facing));
            g.drawLine(juce::Line<float>(from, to), 0.9f);
        }
    }
    else if (design.look == KnobLook::fluted)
    {
        // Broad flutes around the skirt, each a shallow groove shaded by its direction.
        const int flutes = 18;
        for (int i = 0; i < flutes; ++i)
        {
            // The extra half step centres each flute between two of the 18 equal divisions, and it
            // turns with the knob through angle.
            const float a = angle + 2.0f * pi * (static_cast<float>(i) + 0.5f) / static_cast<float>(flutes);
            const float facing = std::cos(a - lightAngle);
            // About 0.073 radians, or 4.2 degrees, on each side at the rim; the inner end uses 0.6
            // of that, so each groove tapers toward the cap.
            const float half = pi / static_cast<float>(flutes) * 0.42f;
            juce::Path groove;
            groove.startNewSubPath(polar(c, capR + 2.0f, a - half * 0.6f));
            groove.lineTo(polar(c, r - 1.5f, a - half));
            groove.lineTo(polar(c, r - 1.5f, a + half));
            groove.lineTo(polar(c, capR + 2.0f, a + half * 0.6f));
            groove.closeSubPath();
            g.setColour(juce::Colours::black.withAlpha(0.28f));
            g.fillPath(groove);
            g.setColour(facing > 0 ? juce::Colours::white.withAlpha(0.16f * facing)
                                   : juce::Colours::black.withAlpha(-0.2f * facing));
            g.strokePath(groove, juce::PathStrokeType(0.8f));
        }
    }

    // Pointer line across the skirt.
    const auto outer = polar(c, r - 2.0f, angle);
    const auto inner = polar(c, capR + 2.0f, angle);
    // At least 2.2 pixels; a skirt of 41 gives about 3.5.
    const float width = std::max(2.2f, r * 0.085f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // The dark copy goes under the pointer, nudged down and right, away from the top-left light.
    g.drawLine(juce::Line<float>(inner.translated(0.5f, 0.8f), outer.translated(0.5f, 0.8f)), width);
    g.setColour(design.pointer);
    g.drawLine(juce::Line<float>(inner, outer), width);

    // Engraved index on the cap: a dark cut with a light lower edge.
    const auto capOuter = polar(c, capR * 0.88f, angle);
    const auto capInner = polar(c, capR * 0.3f, angle);
    const float cut = std::max(1.6f, capR * 0.09f);
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    // The light line lies below the dark cut, so the engraving's lower edge catches the light.
    g.drawLine(juce::Line<float>(capInner.translated(0.5f, 0.7f), capOuter.translated(0.5f, 0.7f)), cut);
    g.setColour(juce::Colour(0xff2a2b2e));
    g.drawLine(juce::Line<float>(capInner, capOuter), cut);
}
} // namespace

// With 129 frames, frame 0 gives -135 degrees, frame 64 gives 0 (straight up) and frame 128 gives
// +135. A count of 1 or less always gives -135.
float knobAngle(int frame, int frames)
{
    const float t = frames > 1 ? static_cast<float>(frame) / static_cast<float>(frames - 1) : 0.0f;
    return juce::degreesToRadians(-135.0f + 270.0f * t);
}

juce::Image makeKnob(const char* image)
{
    const auto& design = layout::knobDesign(image);
    // Masking the sign bit keeps the seed non-negative, so each knob name always gets the same cap
    // pattern.
    const auto base = drawStaticLayer(design, static_cast<int>(juce::String(image).hashCode() & 0x7fffffff));
    // The frame count handed to makeFilmstrip must match the one handed to knobAngle, or the last
    // frame would not land on +135 degrees.
    return makeFilmstrip(design.frameWidth, design.frameHeight, 129,
                         [&](juce::Graphics& g, int frame)
                         {
                             g.drawImageAt(base, 0, 0);
                             drawTurningParts(g, design, knobAngle(frame, 129));
                         });
}

} // namespace ravoassets
