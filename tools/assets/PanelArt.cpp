#include "Art.h"

#include <cmath>

namespace ravoassets
{

namespace
{
juce::Path rounded(juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle(r, corner);
    return p;
}

juce::Path rectangle(juce::Rectangle<float> r)
{
    juce::Path p;
    p.addRectangle(r);
    return p;
}

// Dark walnut end cheeks: long wavy grain lines over a warm brown.
void drawWood(juce::Graphics& g, juce::Rectangle<float> area, int seed)
{
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(area.toNearestInt());
    juce::ColourGradient base(juce::Colour(0xff4a2e1d), area.getX(), area.getY(), juce::Colour(0xff2a190f),
                              area.getRight(), area.getBottom(), false);
    g.setGradientFill(base);
    g.fillRect(area);
    juce::Random random(seed);
    const int lines = static_cast<int>(area.getWidth() * 2.2f);
    for (int i = 0; i < lines; ++i)
    {
        const float x0 = area.getX() + random.nextFloat() * area.getWidth();
        const float amplitude = 0.4f + random.nextFloat() * 1.6f;
        const float wavelength = 60.0f + random.nextFloat() * 160.0f;
        const float phase = random.nextFloat() * juce::MathConstants<float>::twoPi;
        juce::Path grain;
        for (float y = area.getY(); y <= area.getBottom() + 4.0f; y += 4.0f)
        {
            const float x =
                x0 + amplitude * std::sin(y / wavelength * juce::MathConstants<float>::twoPi + phase);
            if (y == area.getY())
                grain.startNewSubPath(x, y);
            else
                grain.lineTo(x, y);
        }
        const bool dark = random.nextFloat() < 0.6f;
        g.setColour((dark ? juce::Colour(0xff1a0e07) : juce::Colour(0xff7a5236))
                        .withAlpha(0.08f + 0.22f * random.nextFloat()));
        g.strokePath(grain, juce::PathStrokeType(0.3f + random.nextFloat() * 1.2f));
    }
    // A satin finish: the light from the top left gives a soft sheen on the cheek's face.
    juce::ColourGradient sheen(juce::Colours::white.withAlpha(0.09f), area.getX(), area.getY(),
                               juce::Colours::black.withAlpha(0.25f), area.getRight(), area.getBottom(),
                               false);
    g.setGradientFill(sheen);
    g.fillRect(area);
}

// A raised panel plate with its shadow on the panel around it.
void drawPlate(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom,
               int seed)
{
    const auto shape = rounded(area, 2.0f);
    drawSoftShadow(g, shape, 1.2f, 2.0f, 2.5f, 0.6f);
    juce::ColourGradient fill(top, area.getX(), area.getY(), bottom, area.getRight(), area.getBottom(),
                              false);
    g.setGradientFill(fill);
    g.fillPath(shape);
    drawBrushed(g, shape, juce::Colours::transparentBlack, 0.018f, seed);
    drawBevel(g, shape, 0.6f, 0.16f, 0.45f);
}
} // namespace

juce::Image makeBackground()
{
    auto image = makeImage(2400, 1250, false);
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(2.0f));

        // The graphite panel, lit from the top left.
        juce::ColourGradient panel(juce::Colour(0xff2d2e31), 0, 46, juce::Colour(0xff1f2022), 1200, 625,
                                   false);
        g.setGradientFill(panel);
        g.fillAll();

        // Top bar: a darker strip with a machined edge below it.
        juce::ColourGradient bar(juce::Colour(0xff202124), 0, 0, juce::Colour(0xff18191b), 0, 46, false);
        g.setGradientFill(bar);
        g.fillRect(0.0f, 0.0f, 1200.0f, 46.0f);
        drawBrushed(g, rectangle({0.0f, 0.0f, 1200.0f, 45.0f}), juce::Colours::transparentBlack, 0.02f, 5);
        g.setColour(juce::Colour(0xff0b0b0c));
        g.fillRect(0.0f, 45.0f, 1200.0f, 1.0f);
        g.setColour(juce::Colour(0xff3c3d41));
        g.fillRect(0.0f, 46.0f, 1200.0f, 0.5f);

        // The two rows of sections stand on raised plates.
        drawPlate(g, {52.0f, 54.0f, 1096.0f, 190.0f}, juce::Colour(0xff2e2f32), juce::Colour(0xff27282b), 11);
        drawPlate(g, {52.0f, 250.0f, 1096.0f, 190.0f}, juce::Colour(0xff2d2e31), juce::Colour(0xff26272a),
                  12);

        // The lower deck, sunk below the panel: the wheels, the keyboard, the pages.
        const auto deck = rounded({40.0f, 443.0f, 1120.0f, 179.0f}, 4.0f);
        g.setColour(juce::Colour(0xff1d1e20));
        g.fillPath(deck);
        drawRecess(g, deck, 3.0f, 0.85f);
        const auto pageChannel = rounded({41.0f, 446.0f, 37.0f, 173.0f}, 3.0f);
        g.setColour(juce::Colour(0xff161718));
        g.fillPath(pageChannel);
        drawRecess(g, pageChannel, 2.0f, 0.8f);

        // Walnut end cheeks.
        drawWood(g, {0.0f, 46.5f, 38.0f, 578.5f}, 21);
        drawWood(g, {1162.0f, 46.5f, 38.0f, 578.5f}, 22);
        g.setColour(juce::Colours::black.withAlpha(0.55f));
        g.fillRect(37.0f, 46.5f, 1.0f, 578.5f);
        g.fillRect(1162.0f, 46.5f, 1.0f, 578.5f);
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.fillRect(1163.0f, 46.5f, 0.5f, 578.5f);

        // Panel screws in the margins beside the sections.
        const juce::Point<float> screws[] = {
            {45.0f, 66.0f}, {45.0f, 428.0f}, {1155.0f, 66.0f}, {1155.0f, 428.0f}};
        float turn = 0.3f;
        for (auto p : screws)
        {
            drawScrew(g, p, 3.4f, turn);
            turn += 0.7f;
        }
    }
    addGrain(image, image.getBounds(), 0.05f, 7, 0.35f);
    return image;
}

juce::Image makeIndent()
{
    auto image = makeImage(1864, 358);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    const auto tray = rounded({1.0f, 1.0f, 930.0f, 176.0f}, 8.0f);
    g.setColour(juce::Colour(0xff151618));
    g.fillPath(tray);
    drawRecess(g, tray, 4.0f, 0.95f);

    // Mounting rails along the top and bottom, with their row of oval holes.
    auto rail = [&](juce::Rectangle<float> area, int seed)
    {
        const auto shape = rounded(area, 1.5f);
        drawSoftShadow(g, shape, 0.8f, 1.2f, 1.2f, 0.6f);
        drawBrushed(g, shape, juce::Colour(0xff6b6f75), 0.07f, seed);
        drawBevel(g, shape, 0.5f, 0.5f, 0.5f);
        for (float x = area.getX() + 8.0f; x < area.getRight() - 6.0f; x += 11.5f)
        {
            const auto hole = juce::Rectangle<float>(5.0f, 2.6f).withCentre({x, area.getCentreY()});
            g.setColour(juce::Colour(0xff0b0b0c));
            g.fillRoundedRectangle(hole, 1.3f);
            g.setColour(juce::Colours::white.withAlpha(0.25f));
            g.fillRect(hole.getX() + 1.0f, hole.getBottom(), hole.getWidth() - 2.0f, 0.4f);
        }
    };
    rail({8.0f, 3.5f, 916.0f, 8.0f}, 71);
    rail({8.0f, 162.5f, 916.0f, 9.0f}, 72);

    // Faint outlines of the four bays the modules dock into, so an empty bay shows
    // while a module is dragged.
    for (int slot = 0; slot < 4; ++slot)
    {
        const juce::Rectangle<float> bay(14.0f + 230.0f * static_cast<float>(slot), 28.0f, 214.0f, 124.0f);
        const auto shape = rounded(bay, 10.0f);
        g.setColour(juce::Colour(0xff101112));
        g.fillPath(shape);
        drawRecess(g, shape, 1.5f, 0.6f);
    }
    return image;
}

juce::Image makePlate(const layout::ModuleArt& module, const Fonts& fonts)
{
    auto image = makeImage(460, 290);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    const auto faceArea = layout::plateFace;
    const auto face = rounded(faceArea, 10.0f);
    const int seed = static_cast<int>(juce::String(module.image).hashCode() & 0x7fff);

    // A grip tab at the top: the module can be dragged along its bay.
    const auto tab = rounded({95.0f, 5.0f, 50.0f, 16.0f}, 4.0f);
    drawSoftShadow(g, tab, 1.0f, 1.5f, 1.5f, 0.6f);
    g.setColour(module.face.darker(0.35f));
    g.fillPath(tab);
    drawBevel(g, tab, 0.6f, 0.3f, 0.4f);
    for (int i = 0; i < 3; ++i)
    {
        const float x = 112.0f + 8.0f * static_cast<float>(i);
        g.setColour(juce::Colours::black.withAlpha(0.45f));
        g.fillRect(x, 8.0f, 1.0f, 6.0f);
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillRect(x + 1.0f, 8.0f, 0.5f, 6.0f);
    }

    // The anodised face.
    drawSoftShadow(g, face, 1.5f, 2.5f, 2.5f, 0.75f);
    juce::ColourGradient anodised(module.face.brighter(0.16f), faceArea.getX(), faceArea.getY(),
                                  module.face.darker(0.22f), faceArea.getRight(), faceArea.getBottom(),
                                  false);
    g.setGradientFill(anodised);
    g.fillPath(face);
    drawBrushed(g, face, juce::Colours::transparentBlack, 0.035f, seed);
    drawBevel(g, face, 0.8f, 0.35f, 0.45f);

    // Scales around the knobs, on the same arc as the panel's: 11 marks over 270 degrees.
    const bool lightFace = module.face.getPerceivedBrightness() > 0.5f;
    for (const auto& knob : module.knobs)
    {
        const auto& design = layout::knobDesign(knob.image);
        const juce::Point<float> c(knob.x + design.cx * 0.5f - layout::plateOffsetX,
                                   knob.y + design.cy * 0.5f);
        const float r = design.skirt * 0.5f;
        for (int i = 0; i < 11; ++i)
        {
            const float a = juce::degreesToRadians(-135.0f + 27.0f * static_cast<float>(i));
            const juce::Point<float> dir(std::sin(a), -std::cos(a));
            const float outer = (i == 0 || i == 10 || i == 5) ? 6.0f : 4.2f;
            const juce::Line<float> line(c + dir * (r + 1.8f), c + dir * (r + outer));
            g.setColour(lightFace ? juce::Colours::white.withAlpha(0.35f)
                                  : juce::Colours::black.withAlpha(0.5f));
            g.drawLine(line.getStartX() + 0.3f, line.getStartY() + 0.5f, line.getEndX() + 0.3f,
                       line.getEndY() + 0.5f, 0.9f);
            g.setColour(module.legend);
            g.drawLine(line, 0.9f);
        }
    }

    // The module's name, engraved at the top right, and a rule under it.
    drawEngravedText(g, module.title, fonts.heavy(12.5f).withExtraKerningFactor(0.18f),
                     {100.0f, 20.0f, 113.0f, 16.0f}, juce::Justification::centredRight, module.legend);
    g.setColour(module.legend.withAlpha(0.6f));
    g.fillRect(100.0f, 37.5f, 113.0f, 0.7f);
    // The sync button's caption, as large as the panel's scale numbers. Below the button
    // the only room is left of the rate knob's scale and between its marks at -81 and
    // -108 degrees, so it starts at the face's edge rather than centred on the button.
    if (module.hasSync)
        drawEngravedText(g, "SYNC", fonts.heavy(9.5f).withExtraKerningFactor(0.04f),
                         {11.0f, 73.0f, 22.0f, 11.0f}, juce::Justification::centredLeft, module.legend);

    const juce::Point<float> screws[] = {{16.5f, 22.5f}, {215.5f, 22.5f}, {16.5f, 131.5f}, {215.5f, 131.5f}};
    float turn = 0.2f + static_cast<float>(seed % 7) * 0.3f;
    for (auto p : screws)
    {
        drawScrew(g, p, 3.0f, turn);
        turn += 0.9f;
    }
    return image;
}

juce::Image makeEmbossedLogo(const Fonts& fonts)
{
    auto image = makeImage(140, 172);
    juce::Graphics g(image);
    const auto mark = logoPath();
    const auto fit = mark.getTransformToScaleToFit({14.0f, 8.0f, 112.0f, 112.0f}, true);
    auto shape = mark;
    shape.applyTransform(fit);
    juce::GlyphArrangement word;
    word.addFittedText(fonts.heavy(22.0f).withExtraKerningFactor(0.12f), "QUENLOR", 0.0f, 128.0f, 140.0f,
                       34.0f, juce::Justification::centred, 1);
    juce::Path letters;
    word.createPath(letters);
    shape.addPath(letters);

    // Pressed up out of the panel: a light edge toward the light, a shade away from it.
    g.setColour(juce::Colours::white.withAlpha(0.28f));
    g.fillPath(shape, juce::AffineTransform::translation(-1.2f, -1.2f));
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillPath(shape, juce::AffineTransform::translation(1.6f, 1.8f));
    g.setColour(juce::Colour(0xff34363a));
    g.fillPath(shape);
    return image;
}

} // namespace ravoassets
