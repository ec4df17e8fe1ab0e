// The panel's decorations: each drawing at its size, and the whole set placed on a
// panel-sized component the way the window's builder places it.
#include "editor/SectionDecorations.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
namespace deco = ravo::decorations;

// The decorations of the main panel, placed in the builder's order on a panel with the
// window's background. Plain components stand in for the faders and knobs the marks go
// with.
struct DecoratedPanel : juce::Component
{
    DecoratedPanel()
    {
        setSize(1200, 625);
        for (size_t i = 0; i < deco::sectionLayouts.size(); ++i)
            deco::placeSection(sections[i], deco::sectionLayouts[i], *this);

        for (size_t i = 0; i < dcoWaveIcons.size(); ++i)
            deco::placeWaveformIcon(dcoWaveIcons[i], deco::dcoWaveIconLayouts[i], *this);
        deco::place(pwmt, deco::pwmCaption, *this);
        deco::place(subosct, deco::subOscillatorCaption, *this);
        deco::place(envt, deco::envelopeModeCaption, *this);
        for (size_t i = 0; i < 2; ++i)
        {
            deco::placeWaveformIcon(vcfEnvelopeModeIcons[i], deco::vcfEnvelopeModeIconLayouts[i], *this);
            deco::placeWaveformIcon(vcaModeIcons[i], deco::vcaModeIconLayouts[i], *this);
        }
        deco::place(envelopeSelector, deco::envelopeSelector, *this);
        deco::place(pitcht, deco::pitchCaption, *this);
        deco::place(modt, deco::modCaption, *this);
        deco::place(separator, deco::extraSeparator, *this);
        deco::place(octavet, deco::octaveCaption, *this);
        deco::place(monolegatot, deco::monoLegatoCaption, *this);
        deco::place(horizontalt, deco::horizontalCaption, *this);

        for (const auto& layout : deco::sliderMarkLayouts)
            deco::addSliderIncrements(*this, standIn(layout.firstFader), layout.faderCount, sliderMarks);
        for (const auto& layout : deco::knobMarkLayouts)
            deco::addKnobIncrements(*this, standIn(layout.knob), knobMarks);

        textureOverlay.density = deco::panelTextureDensity;
        deco::place(textureOverlay, deco::panelTexture, *this);
    }

    juce::Component& standIn(deco::Bounds bounds)
    {
        auto* control = controls.add(new juce::Component());
        addChildComponent(control);
        control->setBounds(bounds.toRectangle());
        return *control;
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff2c2c2d)); }

    std::array<vortel::SectionBox, 11> sections;
    std::array<vortel::WaveformIcon, 3> dcoWaveIcons;
    std::array<vortel::WaveformIcon, 2> vcfEnvelopeModeIcons, vcaModeIcons;
    vortel::SelectorTriangle envelopeSelector;
    vortel::PWMT pwmt;
    vortel::SUBOSCT subosct;
    vortel::ENVT envt;
    vortel::PITCHT pitcht;
    vortel::MODT modt;
    vortel::OCTAVET octavet;
    vortel::MONOLEGATOT monolegatot;
    vortel::HORIZONTALT horizontalt;
    vortel::ExtraSeparator separator;
    vortel::TextureOverlay textureOverlay;
    juce::OwnedArray<juce::Component> controls;
    juce::OwnedArray<vortel::SliderIncrements> sliderMarks;
    juce::OwnedArray<vortel::KnobIncrements> knobMarks;
};

// Pixels with any coverage at all.
int paintedPixels(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                ++count;
    return count;
}

bool sameColour(juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace

TEST(SectionDecorations, StandWhereThePanelPutsThem)
{
    DecoratedPanel panel;
    struct Case
    {
        std::string name;
        const juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        {"DCO", &panel.sections[0], {52, 54, 468, 190}},
        {"HPF", &panel.sections[1], {520, 54, 77, 190}},
        {"VCF", &panel.sections[2], {597, 54, 429, 190}},
        {"CHORUS", &panel.sections[3], {1026, 54, 122, 190}},
        {"LFO", &panel.sections[4], {52, 250, 224, 190}},
        {"VCA", &panel.sections[5], {276, 250, 77, 190}},
        {"ENV 1", &panel.sections[6], {353, 250, 239, 190}},
        {"GLIDE", &panel.sections[7], {592, 250, 77, 190}},
        {"ARPEGGIO", &panel.sections[8], {669, 250, 479, 190}},
        {"VOICE CONTROL", &panel.sections[9], {570, 448, 372, 165}},
        {"CHORUS+", &panel.sections[10], {942, 448, 206, 165}},
        {"pulse symbol", &panel.dcoWaveIcons[0], {278, 100, 18, 10}},
        {"saw symbol", &panel.dcoWaveIcons[1], {317, 100, 17, 10}},
        {"square symbol", &panel.dcoWaveIcons[2], {356, 100, 18, 10}},
        {"VCF envelope symbol", &panel.vcfEnvelopeModeIcons[0], {759, 120, 18, 10}},
        {"VCF inverted symbol", &panel.vcfEnvelopeModeIcons[1], {759, 142, 18, 10}},
        {"VCA envelope symbol", &panel.vcaModeIcons[0], {319, 289, 18, 10}},
        {"VCA gate symbol", &panel.vcaModeIcons[1], {319, 320, 18, 10}},
        {"envelope switch", &panel.envelopeSelector, {495, 252, 16, 20}},
        {"PWMT", &panel.pwmt, {144, 85, 144, 62}},
        {"SUBOSCT", &panel.subosct, {364, 85, 65, 32}},
        {"ENVT", &panel.envt, {743, 85, 84, 130}},
        {"PITCHT", &panel.pitcht, {117, 546, 138, 17}},
        {"MODT", &panel.modt, {378, 546, 138, 17}},
        {"OCTAVET", &panel.octavet, {351, 498, 56, 23}},
        {"MONOLEGATOT", &panel.monolegatot, {627, 494, 32, 8}},
        {"HORIZONTALT", &panel.horizontalt, {852, 507, 34, 2}},
        {"separator", &panel.separator, {315, 446, 4, 162}},
        {"grain", &panel.textureOverlay, {0, 45, 1200, 580}},
        // Slider marks start 5 left of their first fader and reach past the last one.
        {"DCO LFO and PWM marks", panel.sliderMarks[0], {60, 110, 117, 120}},
        {"Highpass marks", panel.sliderMarks[2], {528, 110, 63, 120}},
        {"VCF envelope marks", panel.sliderMarks[4], {795, 110, 225, 120}},
        {"ADSR marks", panel.sliderMarks[6], {361, 308, 225, 120}},
        // Knob marks cover their knob.
        {"Velocity marks", panel.knobMarks[0], {292, 372, 47, 47}},
        {"Volume marks", panel.knobMarks[2], {240, 471, 55, 55}},
        {"Chorus Noise marks", panel.knobMarks[11], {1019, 526, 47, 47}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.component->getBounds(), c.bounds) << c.name;

    for (size_t i = 0; i < panel.sections.size(); ++i)
    {
        const auto& layout = deco::sectionLayouts[i];
        EXPECT_EQ(panel.sections[i].getTitle(), layout.title);
        EXPECT_EQ(panel.sections[i].getStyle(), i == 8 ? 1 : (i >= 9 ? 2 : 0)) << layout.title;
        EXPECT_EQ(panel.sections[i].hasRightEdge(), i == 3 || i == 8 || i == 10) << layout.title;
    }
    EXPECT_EQ(panel.sliderMarks.size(), 8);
    EXPECT_EQ(panel.knobMarks.size(), 12);
    for (const auto* marks : panel.knobMarks)
        EXPECT_EQ(marks->numMarks, 11);
    // The marks lie under the controls they go with.
    EXPECT_GT(panel.getIndexOfChildComponent(panel.controls[0]),
              panel.getIndexOfChildComponent(panel.sliderMarks[0]));
}

TEST(SectionDecorations, EachDecorationStaysInsideItsSectionOrPage)
{
    DecoratedPanel panel;
    const auto dco = deco::sectionLayouts[deco::dcoSection].bounds.toRectangle();
    const auto vcf = deco::sectionLayouts[deco::vcfSection].bounds.toRectangle();
    const auto vca = deco::sectionLayouts[deco::vcaSection].bounds.toRectangle();
    const auto envelope = deco::sectionLayouts[deco::envelopeSection].bounds.toRectangle();
    const juce::Rectangle<int> lowerPanel(0, 443, 1200, 182);

    for (auto& icon : panel.dcoWaveIcons)
        EXPECT_TRUE(dco.contains(icon.getBounds()));
    EXPECT_TRUE(dco.contains(panel.pwmt.getBounds()));
    EXPECT_TRUE(dco.contains(panel.subosct.getBounds()));
    EXPECT_TRUE(vcf.contains(panel.envt.getBounds()));
    for (auto& icon : panel.vcfEnvelopeModeIcons)
        EXPECT_TRUE(vcf.contains(icon.getBounds()));
    for (auto& icon : panel.vcaModeIcons)
        EXPECT_TRUE(vca.contains(icon.getBounds()));
    // The envelope switch sits inside the header band.
    EXPECT_TRUE(envelope.withHeight(25).contains(panel.envelopeSelector.getBounds()));
    for (const juce::Component* lower :
         {static_cast<juce::Component*>(&panel.pitcht), static_cast<juce::Component*>(&panel.modt),
          static_cast<juce::Component*>(&panel.octavet), static_cast<juce::Component*>(&panel.monolegatot),
          static_cast<juce::Component*>(&panel.horizontalt), static_cast<juce::Component*>(&panel.separator)})
        EXPECT_TRUE(lowerPanel.contains(lower->getBounds())) << lower->getBounds().toString();

    // The sections of each row join edge to edge without overlapping.
    for (size_t i = 0; i + 1 < deco::sectionLayouts.size(); ++i)
    {
        const auto a = deco::sectionLayouts[i].bounds.toRectangle();
        const auto b = deco::sectionLayouts[i + 1].bounds.toRectangle();
        if (a.getY() == b.getY())
            EXPECT_EQ(a.getRight(), b.getX()) << deco::sectionLayouts[i].title;
    }
}

TEST(SectionDecorations, PanelSnapshot)
{
    DecoratedPanel panel;
    EXPECT_TRUE(ravo::test::matchesReference(ravo::test::snapshotOf(panel), "section-decorations"));
}

TEST(SectionBox, HeaderAndTitleColoursFollowTheStyleAndTheEdgeLineTheFlag)
{
    struct Case
    {
        int style;
        juce::uint32 header;
        bool rightEdge;
    };
    const Case cases[] = {
        {0, 0xff8f3233, false}, {1, 0xff3665ae, true}, {2, 0xffcecbbb, false}, {7, 0xffcecbbb, true}};
    for (const auto& c : cases)
    {
        vortel::SectionBox box;
        EXPECT_EQ(box.getTitle(), "NA");
        box.setBounds(0, 0, 200, 120);
        box.setStyle(c.style);
        box.setTitle("TITLE");
        if (c.rightEdge)
            box.setRightEdge();
        const auto picture = ravo::test::snapshotOf(box);
        const auto header = juce::Colour(c.header);
        const auto line = juce::Colour(0xffc7c7c7);

        EXPECT_TRUE(sameColour(picture.getPixelAt(10, 12), header)) << c.style;
        EXPECT_TRUE(sameColour(picture.getPixelAt(10, 112), header)) << "footer band";
        EXPECT_EQ(picture.getPixelAt(10, 60).getAlpha(), 0) << "the body is left to the panel";
        EXPECT_TRUE(sameColour(picture.getPixelAt(1, 60), line));
        EXPECT_EQ(sameColour(picture.getPixelAt(199, 60), line), c.rightEdge);
        // The bands end 3 pixels from the right with the edge line, 1 without.
        EXPECT_EQ(sameColour(picture.getPixelAt(197, 12), header), !c.rightEdge);
        EXPECT_TRUE(sameColour(picture.getPixelAt(196, 12), header));

        // The title's colour: dark on the light header, light on the others.
        const auto title = juce::Colour(c.style == 2 ? 0xff2b2a27 : 0xfff0f0f0);
        int titlePixels = 0;
        for (int y = 1; y < 24; ++y)
            for (int x = 60; x < 140; ++x)
                titlePixels += sameColour(picture.getPixelAt(x, y), title, 30) ? 1 : 0;
        EXPECT_GT(titlePixels, 20) << c.style;
    }
}

TEST(TextureOverlay, DrawsAFixedGrainThatGrowsWithTheDensity)
{
    EXPECT_EQ(vortel::TextureOverlay::dotCount(1200, 580, 0.03f), 20880);
    EXPECT_EQ(vortel::TextureOverlay::dotCount(1200, 580, 0.11f), 76560);

    vortel::TextureOverlay texture;
    texture.setSize(120, 60);
    texture.density = 0.0f;
    EXPECT_EQ(paintedPixels(ravo::test::snapshotOf(texture)), 0);
    texture.setSize(0, 60);
    texture.density = 0.5f;
    EXPECT_EQ(paintedPixels(texture.createComponentSnapshot({0, 0, 1, 60})), 0);

    texture.setSize(120, 60);
    texture.density = 0.03f;
    const auto sparse = ravo::test::snapshotOf(texture);
    EXPECT_GT(paintedPixels(sparse), 150);
    texture.repaint();
    const auto again = ravo::test::snapshotOf(texture);
    texture.density = 0.11f;
    const auto dense = ravo::test::snapshotOf(texture);
    EXPECT_GT(paintedPixels(dense), paintedPixels(sparse) * 3);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
        {
            ASSERT_EQ(sparse.getPixelAt(x, y), again.getPixelAt(x, y)) << x << ", " << y;
            if (sparse.getPixelAt(x, y).getAlpha() > 0)
                ASSERT_GT(dense.getPixelAt(x, y).getAlpha(), 0) << "a dot moved at " << x << ", " << y;
            const auto p = dense.getPixelAt(x, y);
            ASSERT_LE(p.getAlpha(), 21) << "white at alpha 0.01 to 0.04 (a pixel can take two dots)";
        }
}

TEST(SelectorTriangle, PointsDownOrUpAndRunsItsAction)
{
    struct Case
    {
        bool flipped;
        float baseY, tipY;
    };
    for (const auto c : {Case{false, 6.8f, 13.2f}, Case{true, 13.2f, 6.8f}})
    {
        const auto triangle = vortel::SelectorTriangle::triangleFor(16.0f, 20.0f, c.flipped);
        const auto bounds = triangle.getBounds();
        EXPECT_NEAR(bounds.getX(), 1.6f, 1e-4f);
        EXPECT_NEAR(bounds.getRight(), 14.4f, 1e-4f);
        EXPECT_NEAR(bounds.getY(), 6.8f, 1e-4f);
        EXPECT_NEAR(bounds.getBottom(), 13.2f, 1e-4f);
        // Near the base both corners are inside; near the tip only the middle is.
        const auto towardTip = c.tipY > c.baseY ? -0.2f : 0.2f;
        EXPECT_TRUE(triangle.contains(2.0f, c.baseY - towardTip)) << c.flipped;
        EXPECT_TRUE(triangle.contains(14.0f, c.baseY - towardTip)) << c.flipped;
        EXPECT_FALSE(triangle.contains(2.0f, c.tipY + towardTip)) << c.flipped;
        EXPECT_TRUE(triangle.contains(8.0f, c.tipY + towardTip)) << c.flipped;
    }

    juce::Component host;
    host.setSize(100, 100);
    ravo::test::showOnDesktop(host);
    vortel::SelectorTriangle selector;
    selector.setBounds(10, 10, 16, 20);
    host.addAndMakeVisible(selector);
    int clicks = 0;
    selector.onClick = [&clicks] { ++clicks; };
    ravo::test::SyntheticMouse mouse;
    mouse.click(selector, {8.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(clicks, 1);
}

TEST(WaveformIcon, DrawsKnownTypesLitOrUnlitAndNothingForOthers)
{
    vortel::WaveformIcon icon;
    icon.setSize(18, 10);
    for (const int unknown : {-1, 6, 99})
    {
        icon.setWaveform(unknown);
        EXPECT_EQ(paintedPixels(ravo::test::snapshotOf(icon)), 0) << unknown;
    }
    for (int type = 0; type <= 5; ++type)
    {
        icon.setWaveform(type);
        icon.highlighted = false;
        const auto unlit = ravo::test::snapshotOf(icon);
        icon.highlighted = true;
        const auto lit = ravo::test::snapshotOf(icon);
        EXPECT_GT(paintedPixels(unlit), 10) << type;
        int strongest = 0;
        juce::Point<int> where;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 18; ++x)
            {
                ASSERT_EQ(lit.getPixelAt(x, y).getAlpha(), unlit.getPixelAt(x, y).getAlpha()) << type;
                if (unlit.getPixelAt(x, y).getAlpha() > strongest)
                {
                    strongest = unlit.getPixelAt(x, y).getAlpha();
                    where = {x, y};
                }
            }
        EXPECT_TRUE(
            sameColour(unlit.getPixelAt(where.x, where.y).withAlpha(1.0f), juce::Colour(0xffc1c1c1), 4));
        EXPECT_TRUE(
            sameColour(lit.getPixelAt(where.x, where.y).withAlpha(1.0f), juce::Colour(0xffffac5c), 4));
    }
}

TEST(ScaleMarks, KnobAndSliderMarksFallOnTheirScale)
{
    const auto pi = juce::MathConstants<float>::pi;
    const auto middle = vortel::KnobIncrements::markLine(5, 11, -1.25f * pi, 0.25f * pi, 47, 47);
    EXPECT_NEAR(middle.getStartX(), 23.5f, 1e-4f);
    EXPECT_NEAR(middle.getStartY(), 23.5f - 8.5f, 1e-4f);
    EXPECT_NEAR(middle.getEndX(), 23.5f, 1e-4f);
    EXPECT_NEAR(middle.getEndY(), 0.0f, 1e-4f);
    const auto first = vortel::KnobIncrements::markLine(0, 11, -1.25f * pi, 0.25f * pi, 47, 47);
    EXPECT_LT(first.getEndX(), 23.5f);
    EXPECT_GT(first.getEndY(), 23.5f) << "the first mark points to the lower left";
    EXPECT_NEAR(first.getLength(), 15.0f, 1e-4f);

    EXPECT_FLOAT_EQ(vortel::SliderIncrements::markY(0, 120), 13.0f);
    EXPECT_NEAR(vortel::SliderIncrements::markY(1, 120), 21.9f, 1e-4f);
    EXPECT_NEAR(vortel::SliderIncrements::markY(10, 120), 102.0f, 1e-4f);

    // No marks at all draws nothing; one mark stands at the start angle.
    vortel::KnobIncrements knob;
    knob.setSize(47, 47);
    knob.numMarks = 0;
    EXPECT_EQ(paintedPixels(ravo::test::snapshotOf(knob)), 0);
    knob.numMarks = 1;
    knob.repaint();
    EXPECT_GT(paintedPixels(ravo::test::snapshotOf(knob)), 5);
}
