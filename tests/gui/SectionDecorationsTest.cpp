// The panel's decorations: each drawing at its size, and the whole set where the
// editor's window places them.
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
using ravo::test::OpenEditor;
using Rect = juce::Rectangle<int>;

// The bounds of the window's children of one type, in child order.
template <typename Decoration> std::vector<Rect> boundsOf(const juce::Component& window)
{
    // dynamic_cast also matches subclasses of Decoration. Only direct children of the window are
    // searched, not deeper descendants.
    std::vector<Rect> found;
    for (const auto* child : window.getChildren())
        if (dynamic_cast<const Decoration*>(child) != nullptr)
            found.push_back(child->getBounds());
    return found;
}

// True only if some child of that type has exactly these bounds, so one pixel of drift in position
// or size fails the check.
template <typename Decoration> bool placedAt(const juce::Component& window, Rect bounds)
{
    const auto all = boundsOf<Decoration>(window);
    return std::find(all.begin(), all.end(), bounds) != all.end();
}

// Returns the first SectionBox child whose bounds match exactly, or nullptr if none does; the test
// uses the result to read that section's title, style and edge flag.
const vortel::SectionBox* sectionAt(const juce::Component& window, Rect bounds)
{
    for (const auto* child : window.getChildren())
        if (auto* section = dynamic_cast<const vortel::SectionBox*>(child);
            section != nullptr && section->getBounds() == bounds)
            return section;
    return nullptr;
}

// Pixels with any coverage at all.
int paintedPixels(const juce::Image& image)
{
    // Counts every pixel with alpha above zero, so even faint grain or antialiased edges count as
    // painted.
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                ++count;
    return count;
}

// All four channels, alpha included, must lie within the tolerance, which defaults to 12 per
// channel.
bool sameColour(juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace

TEST(SectionDecorations, StandWhereTheWindowPutsThem)
{
    OpenEditor open;
    const auto& window = open.window();

    struct SectionCase
    {
        const char* title;
        Rect bounds;
        int style;
        bool rightEdge;
    };
    // Each row's sections butt edge to edge, and only the last one in a row has the right edge
    // line. In the top row, 52 + 468 = 520, 520 + 77 = 597, 597 + 429 = 1026, and CHORUS ends at
    // 1026 + 122 = 1148.
    const SectionCase sections[] = {
        {"DCO", {52, 54, 468, 190}, 0, false},       {"HPF", {520, 54, 77, 190}, 0, false},
        {"VCF", {597, 54, 429, 190}, 0, false},      {"CHORUS", {1026, 54, 122, 190}, 0, true},
        {"LFO", {52, 250, 224, 190}, 0, false},      {"VCA", {276, 250, 77, 190}, 0, false},
        {"ENV 1", {353, 250, 239, 190}, 0, false},   {"GLIDE", {592, 250, 77, 190}, 0, false},
        {"ARPEGGIO", {669, 250, 479, 190}, 1, true}, {"VOICE CONTROL", {570, 448, 372, 165}, 2, false},
        {"CHORUS+", {942, 448, 206, 165}, 2, true},
    };
    // The count has to match as well, so an extra section box that the table lacks also fails.
    EXPECT_EQ(boundsOf<vortel::SectionBox>(window).size(), std::size(sections));
    for (const auto& c : sections)
    {
        const auto* section = sectionAt(window, c.bounds);
        ASSERT_NE(section, nullptr) << c.title;
        EXPECT_EQ(section->getTitle(), c.title);
        EXPECT_EQ(section->getStyle(), c.style) << c.title;
        EXPECT_EQ(section->hasRightEdge(), c.rightEdge) << c.title;
    }

    struct Case
    {
        std::string name;
        bool placed;
    };
    // Each placed flag is computed while the array is built, and the loop below only reports the
    // names of those that failed.
    const Case cases[] = {
        {"pulse symbol", placedAt<vortel::WaveformIcon>(window, {278, 100, 18, 10})},
        {"saw symbol", placedAt<vortel::WaveformIcon>(window, {317, 100, 17, 10})},
        {"square symbol", placedAt<vortel::WaveformIcon>(window, {356, 100, 18, 10})},
        {"VCF envelope symbol", placedAt<vortel::WaveformIcon>(window, {759, 120, 18, 10})},
        {"VCF inverted symbol", placedAt<vortel::WaveformIcon>(window, {759, 142, 18, 10})},
        {"VCA envelope symbol", placedAt<vortel::WaveformIcon>(window, {319, 289, 18, 10})},
        {"VCA gate symbol", placedAt<vortel::WaveformIcon>(window, {319, 320, 18, 10})},
        {"envelope switch", placedAt<vortel::SelectorTriangle>(window, {495, 252, 16, 20})},
        {"PWMT", placedAt<vortel::PWMT>(window, {144, 85, 144, 62})},
        {"SUBOSCT", placedAt<vortel::SUBOSCT>(window, {364, 85, 65, 32})},
        {"ENVT", placedAt<vortel::ENVT>(window, {743, 85, 84, 130})},
        {"PITCHT", placedAt<vortel::PITCHT>(window, {117, 546, 138, 17})},
        {"MODT", placedAt<vortel::MODT>(window, {378, 546, 138, 17})},
        {"OCTAVET", placedAt<vortel::OCTAVET>(window, {351, 498, 56, 23})},
        {"MONOLEGATOT", placedAt<vortel::MONOLEGATOT>(window, {627, 494, 32, 8})},
        {"HORIZONTALT", placedAt<vortel::HORIZONTALT>(window, {852, 507, 34, 2})},
        {"separator", placedAt<vortel::ExtraSeparator>(window, {315, 446, 4, 162})},
        {"grain", placedAt<vortel::TextureOverlay>(window, {0, 45, 1200, 580})},
        // Slider marks start 5 left of their first fader and reach past the last one.
        {"DCO LFO and PWM marks", placedAt<vortel::SliderIncrements>(window, {60, 110, 117, 120})},
        {"Highpass marks", placedAt<vortel::SliderIncrements>(window, {528, 110, 63, 120})},
        {"VCF envelope marks", placedAt<vortel::SliderIncrements>(window, {795, 110, 225, 120})},
        {"ADSR marks", placedAt<vortel::SliderIncrements>(window, {361, 308, 225, 120})},
        // Knob marks cover their knob.
        {"Velocity marks", placedAt<vortel::KnobIncrements>(window, {292, 372, 47, 47})},
        {"Volume marks", placedAt<vortel::KnobIncrements>(window, {240, 471, 55, 55})},
        {"Chorus Noise marks", placedAt<vortel::KnobIncrements>(window, {1019, 526, 47, 47})},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.placed) << c.name;
    // More mark sets exist than the table pins by bounds; the counts catch any set that is added
    // or dropped among the rest.
    EXPECT_EQ(boundsOf<vortel::SliderIncrements>(window).size(), 8u);
    EXPECT_EQ(boundsOf<vortel::KnobIncrements>(window).size(), 12u);
    for (const auto* child : window.getChildren())
        if (auto* marks = dynamic_cast<const vortel::KnobIncrements*>(child))
            EXPECT_EQ(marks->numMarks, 11);

    // The marks lie under the faders they go with.
    const auto* dcoLfo = window.getKnobList().getFirst();
    // A higher child index is painted later, so a fader whose bounds lie inside a slider-marks set
    // must come after that set to be drawn over its marks.
    for (const auto* child : window.getChildren())
        if (dynamic_cast<const vortel::SliderIncrements*>(child) != nullptr &&
            child->getBounds().contains(dcoLfo->getBounds()))
            EXPECT_GT(window.getIndexOfChildComponent(dcoLfo), window.getIndexOfChildComponent(child));
}

TEST(SectionDecorations, EachDecorationStaysInsideItsSectionOrPage)
{
    OpenEditor open;
    const auto& window = open.window();
    const Rect dco(52, 54, 468, 190), vcf(597, 54, 429, 190), vca(276, 250, 77, 190),
        envelope(353, 250, 239, 190), lowerPanel(0, 443, 1200, 182);
    // allInside also fails on an empty list, so a decoration type that is missing altogether
    // cannot pass without checking anything.
    auto allInside = [](Rect area, const std::vector<Rect>& placed)
    {
        EXPECT_FALSE(placed.empty());
        for (const auto& bounds : placed)
            EXPECT_TRUE(area.contains(bounds)) << bounds.toString();
    };

    allInside(dco, boundsOf<vortel::PWMT>(window));
    allInside(dco, boundsOf<vortel::SUBOSCT>(window));
    allInside(vcf, boundsOf<vortel::ENVT>(window));
    for (const auto& icon : boundsOf<vortel::WaveformIcon>(window))
        EXPECT_TRUE(dco.contains(icon) || vcf.contains(icon) || vca.contains(icon)) << icon.toString();
    // The envelope switch sits inside the header band.
    allInside(envelope.withHeight(25), boundsOf<vortel::SelectorTriangle>(window));
    allInside(lowerPanel, boundsOf<vortel::PITCHT>(window));
    allInside(lowerPanel, boundsOf<vortel::MODT>(window));
    allInside(lowerPanel, boundsOf<vortel::OCTAVET>(window));
    allInside(lowerPanel, boundsOf<vortel::MONOLEGATOT>(window));
    allInside(lowerPanel, boundsOf<vortel::HORIZONTALT>(window));
    allInside(lowerPanel, boundsOf<vortel::ExtraSeparator>(window));

    // The sections of each row join edge to edge without overlapping.
    auto sections = boundsOf<vortel::SectionBox>(window);
    // Sorting by y and then x puts the sections row by row from left to right, so neighbours in
    // the vector are neighbours on the panel.
    std::sort(sections.begin(), sections.end(),
              [](Rect a, Rect b)
              { return std::make_pair(a.getY(), a.getX()) < std::make_pair(b.getY(), b.getX()); });
    // Only pairs in the same row are compared. For example, LFO ends at 52 + 224 = 276, where VCA
    // begins.
    for (std::size_t i = 0; i + 1 < sections.size(); ++i)
        if (sections[i].getY() == sections[i + 1].getY())
            EXPECT_EQ(sections[i].getRight(), sections[i + 1].getX()) << sections[i].toString();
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
        // A new box reports the title "NA" until setTitle is called.
        EXPECT_EQ(box.getTitle(), "NA");
        box.setBounds(0, 0, 200, 120);
        box.setStyle(c.style);
        box.setTitle("TITLE");
        if (c.rightEdge)
            box.setRightEdge();
        const auto picture = ravo::test::snapshotOf(box);
        const auto header = juce::Colour(c.header);
        const auto line = juce::Colour(0xffc7c7c7);

        // In the 120 high box, y 12 lies in the header band, y 112 in the footer band and y 60 in
        // the transparent body. The left edge line at x 1 is always drawn; the line at x 199
        // appears only with the flag.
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
        // The title is searched for in x 60 to 139 of the header rows with a loose tolerance of
        // 30, since antialiased glyph edges only approach the colour; more than 20 matching pixels
        // count as drawn text.
        for (int y = 1; y < 24; ++y)
            for (int x = 60; x < 140; ++x)
                titlePixels += sameColour(picture.getPixelAt(x, y), title, 30) ? 1 : 0;
        EXPECT_GT(titlePixels, 20) << c.style;
    }
}

TEST(TextureOverlay, DrawsAFixedGrainThatGrowsWithTheDensity)
{
    // The count is the area times the density: 1200 × 580 = 696000 pixels, × 0.03 = 20880 and ×
    // 0.11 = 76560.
    EXPECT_EQ(vortel::TextureOverlay::dotCount(1200, 580, 0.03f), 20880);
    EXPECT_EQ(vortel::TextureOverlay::dotCount(1200, 580, 0.11f), 76560);
    // "Age" from 0 to 1 spans 0.005 to 0.11 dots per pixel.
    EXPECT_FLOAT_EQ(vortel::TextureOverlay::densityForAge(0.0f), 0.005f);
    EXPECT_FLOAT_EQ(vortel::TextureOverlay::densityForAge(1.0f), 0.11f);

    vortel::TextureOverlay texture;
    texture.setSize(120, 60);
    texture.density = 0.0f;
    EXPECT_EQ(paintedPixels(ravo::test::snapshotOf(texture)), 0);
    // A zero-width overlay paints nothing even at a high density; the snapshot asks for a 1 by 60
    // area because the component itself has no width.
    texture.setSize(0, 60);
    texture.density = 0.5f;
    EXPECT_EQ(paintedPixels(texture.createComponentSnapshot({0, 0, 1, 60})), 0);

    texture.setSize(120, 60);
    texture.density = 0.03f;
    const auto sparse = ravo::test::snapshotOf(texture);
    EXPECT_GT(paintedPixels(sparse), 150);
    // Repainting must reproduce the same image, so the grain is fixed rather than redrawn at
    // random on each paint.
    texture.repaint();
    const auto again = ravo::test::snapshotOf(texture);
    texture.density = 0.11f;
    const auto dense = ravo::test::snapshotOf(texture);
    EXPECT_GT(paintedPixels(dense), paintedPixels(sparse) * 3);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
        {
            ASSERT_EQ(sparse.getPixelAt(x, y), again.getPixelAt(x, y)) << x << ", " << y;
            // Every dot present at the lower density is still lit at the higher one, so more
            // density adds dots without moving the old ones.
            if (sparse.getPixelAt(x, y).getAlpha() > 0)
                ASSERT_GT(dense.getPixelAt(x, y).getAlpha(), 0) << "a dot moved at " << x << ", " << y;
            const auto p = dense.getPixelAt(x, y);
            // 0.04 of 255 is about 10, so two dots overlapping on one pixel stay at or below 21.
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
        // For a 16 by 20 box the triangle spans 10% to 90% of the width (1.6 to 14.4) and 34% to
        // 66% of the height (6.8 to 13.2), whether it is flipped or not.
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
    // A right-button click also counts, so onClick does not depend on which mouse button is
    // pressed.
    mouse.click(selector, {8.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(clicks, 1);
}

TEST(WaveformIcon, DrawsKnownTypesLitOrUnlitAndNothingForOthers)
{
    vortel::WaveformIcon icon;
    icon.setSize(18, 10);
    // Types outside 0 to 5 draw nothing at all.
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
                // Lighting only changes the colour: every pixel's coverage stays the same between
                // the lit and unlit images.
                ASSERT_EQ(lit.getPixelAt(x, y).getAlpha(), unlit.getPixelAt(x, y).getAlpha()) << type;
                if (unlit.getPixelAt(x, y).getAlpha() > strongest)
                {
                    strongest = unlit.getPixelAt(x, y).getAlpha();
                    where = {x, y};
                }
            }
        // The colour is compared at the most opaque pixel with alpha forced to 1, so antialiasing
        // does not blur it.
        EXPECT_TRUE(
            sameColour(unlit.getPixelAt(where.x, where.y).withAlpha(1.0f), juce::Colour(0xffc1c1c1), 4));
        EXPECT_TRUE(
            sameColour(lit.getPixelAt(where.x, where.y).withAlpha(1.0f), juce::Colour(0xffffac5c), 4));
    }
}

TEST(ScaleMarks, KnobAndSliderMarksFallOnTheirScale)
{
    const auto pi = juce::MathConstants<float>::pi;
    // With 11 marks from -1.25π to 0.25π, the step is 1.5π / 10 = 0.15π, so mark 5 lies at -0.5π
    // and points straight up. It runs from 8.5 above the centre of the 47 by 47 box, at y 15, to
    // the top edge at y 0, a length of 15.
    const auto middle = vortel::KnobIncrements::markLine(5, 11, -1.25f * pi, 0.25f * pi, 47, 47);
    EXPECT_NEAR(middle.getStartX(), 23.5f, 1e-4f);
    EXPECT_NEAR(middle.getStartY(), 23.5f - 8.5f, 1e-4f);
    EXPECT_NEAR(middle.getEndX(), 23.5f, 1e-4f);
    EXPECT_NEAR(middle.getEndY(), 0.0f, 1e-4f);
    const auto first = vortel::KnobIncrements::markLine(0, 11, -1.25f * pi, 0.25f * pi, 47, 47);
    EXPECT_LT(first.getEndX(), 23.5f);
    EXPECT_GT(first.getEndY(), 23.5f) << "the first mark points to the lower left";
    EXPECT_NEAR(first.getLength(), 15.0f, 1e-4f);

    // The marks start at 13 and are spaced 8.9 apart, so mark 10 lies at 13 + 10 × 8.9 = 102.
    EXPECT_FLOAT_EQ(vortel::SliderIncrements::markY(0, 120), 13.0f);
    EXPECT_NEAR(vortel::SliderIncrements::markY(1, 120), 21.9f, 1e-4f);
    EXPECT_NEAR(vortel::SliderIncrements::markY(10, 120), 102.0f, 1e-4f);

    // No marks at all draws nothing; one mark stands at the start angle.
    vortel::KnobIncrements knob;
    knob.setSize(47, 47);
    // Zero marks draws nothing. After switching to one mark, repaint is called before the snapshot
    // is taken.
    knob.numMarks = 0;
    EXPECT_EQ(paintedPixels(ravo::test::snapshotOf(knob)), 0);
    knob.numMarks = 1;
    knob.repaint();
    EXPECT_GT(paintedPixels(ravo::test::snapshotOf(knob)), 5);
}
