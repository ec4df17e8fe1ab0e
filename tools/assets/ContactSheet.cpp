/*
 * Composes a contact sheet: two 1200 by 625 panel pages side by side (EXTRA on the left, FX on the
 * right) above a gallery of the assets. The tables below give places in panel units, which are
 * half the picture pixels. Sheet draws each page from them, pulling pictures and SVG text out of
 * the asset vector by name and frame sizes from vortel::findAsset, then sketches the code-drawn
 * bands, marks and labels over them. makeContactSheet lays out the gallery tiles first to learn
 * the height, then paints each page inside its own clip and origin, then the tiles with captions.
 * Sheet keeps references to the assets and fonts, so they must outlive it.
 */
#include "Art.h"
#include "Assets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace ravoassets
{

namespace
{
// What the editor draws in code over the pictures is sketched here as well (section
// bands, scale marks, brackets, labels), so that the sheet shows whether the art and
// the code agree: levers beside their labels, caps on the scale lines.

enum class Style
{
    // Each style's font, justification and colour are chosen in Sheet::label.
    caption,
    scaleLeft,
    scaleRight,
    option,
    optionCentred,
    smallCaption,
    page,
    effectsOn,
    effectsFx
};

// A piece of text with its box in panel units. Its style picks font, alignment and any fixed
// colour.
struct Label
{
    const char* text;
    float x, y, w, h;
    Style style;
};

// A picture to place at half size, with its top-left in panel units and the filmstrip frame to
// show.
struct Placed
{
    const char* image;
    float x, y;
    int frame;
};

struct Fader
{
    const char* caption;
    float x, y;
    // Tested as bits: & 1 draws the left column of 0/5/10 and & 2 the right, so 3 draws both.
    int scale; // 0 none, 1 left, 2 right, 3 both
};

// Each fader draws slider.png at (x, y) with its caption 17 units above. An empty caption, as at
// (119, 308), draws no caption.
const Fader faders[] = {
    {"LFO", 65, 110, 1},   {"PWM", 119, 110, 2},  {"SUB OSC", 402, 110, 1}, {"NOISE", 456, 110, 2},
    {"FREQ", 533, 110, 3}, {"FREQ", 610, 110, 1}, {"RES", 664, 110, 2},     {"ENV", 800, 110, 1},
    {"LFO", 854, 110, 0},  {"KYBD", 908, 110, 0}, {"VEL", 962, 110, 2},     {"RATE", 65, 308, 1},
    {"", 119, 308, 2},     {"A", 366, 308, 1},    {"D", 420, 308, 0},       {"S", 474, 308, 0},
    {"R", 528, 308, 2},    {"RATE", 948, 308, 3},
};

// Slider marks: the fader they start at and how many faders they span.
const std::pair<juce::Point<float>, int> sliderMarks[] = {
    {{65, 110}, 2},  {{402, 110}, 2}, {{533, 110}, 1}, {{610, 110}, 2},
    {{800, 110}, 4}, {{65, 308}, 2},  {{366, 308}, 4}, {{948, 308}, 1},
};

// Option names, captions and scale ends of the upper panel. They are drawn last, over the
// controls.
const Label upperLabels[] = {
    {"LFO", 209, 129, 52, 24, Style::option},
    {"MANUAL", 209, 146, 52, 24, Style::option},
    {"ENV1", 209, 163, 52, 24, Style::option},
    {"ENV2", 209, 180, 52, 24, Style::option},
    {"SUB", 340, 108, 50, 16, Style::optionCentred},
    {"OCT", 340, 215, 50, 16, Style::smallCaption},
    {"ENV1", 755, 171, 40, 24, Style::option},
    {"ENV2", 755, 195, 40, 24, Style::option},
    {"I", 1042, 102, 50, 16, Style::caption},
    {"II", 1081, 102, 50, 16, Style::caption},
    {"DELAY\nTIME", 109, 276, 72, 40, Style::caption},
    {"TRIG MODE", 182, 291, 79, 20, Style::caption},
    {"AUTO", 208, 310, 63, 24, Style::option},
    {"MANUAL", 208, 332, 63, 24, Style::option},
    {"MODWHEEL", 208, 354, 63, 24, Style::option},
    {"WAVE", 186, 409, 76, 16, Style::smallCaption},
    {"ENV1", 312, 300, 34, 16, Style::optionCentred},
    {"GATE", 311, 331, 34, 16, Style::optionCentred},
    {"VEL", 282, 351, 67, 20, Style::caption},
    {"0", 287, 411, 20, 20, Style::scaleLeft},
    {"10", 328, 411, 20, 20, Style::scaleRight},
    {"ALWAYS", 621, 292, 51, 24, Style::option},
    {"LEGATO", 621, 316, 51, 24, Style::option},
    {"GLIDE", 598, 351, 67, 20, Style::caption},
    {"0", 603, 411, 20, 20, Style::scaleLeft},
    {"10", 644, 411, 20, 20, Style::scaleRight},
    {"ON/OFF", 667, 291, 70, 20, Style::caption},
    {"MODE", 722, 291, 69, 20, Style::caption},
    {"UP", 757, 328, 65, 24, Style::option},
    {"UP & DOWN", 757, 345, 65, 24, Style::option},
    {"DOWN", 757, 362, 65, 24, Style::option},
    {"RANDOM", 757, 379, 65, 24, Style::option},
    {"BAR RESET", 809, 291, 69, 20, Style::caption},
    {"OFF", 845, 328, 40, 24, Style::option},
    {"1 BAR", 845, 345, 40, 24, Style::option},
    {"2 BARS", 845, 362, 40, 24, Style::option},
    {"4 BARS", 845, 379, 40, 24, Style::option},
    {"RANGE", 876, 291, 69, 20, Style::caption},
    {"1", 916, 328, 40, 24, Style::option},
    {"2", 916, 345, 40, 24, Style::option},
    {"3", 916, 362, 40, 24, Style::option},
    {"4", 916, 379, 40, 24, Style::option},
    {"VELOCITY", 1004, 291, 69, 20, Style::caption},
    {"EACH", 1036, 343, 40, 24, Style::option},
    {"LAST", 1036, 368, 40, 24, Style::option},
    {"ORDER", 1060, 291, 79, 20, Style::caption},
    {"PITCH", 1098, 332, 63, 24, Style::option},
    {"PLAY", 1098, 354, 63, 24, Style::option},
    {"CHORD", 1098, 376, 63, 24, Style::option},
};

// Printed over the page buttons, reading upward.
const Label pageLabels[] = {
    {"KEYS", 19, 460, 80, 30, Style::page},
    {"EXTRA", 19, 516, 80, 30, Style::page},
    {"FX", 19, 572, 80, 30, Style::page},
};

// Labels of the EXTRA page, drawn after its controls and readouts.
const Label extraLabels[] = {
    {"HOLD", 68, 445, 70, 20, Style::caption},
    {"LFO TRIG", 148, 470, 66, 20, Style::caption},
    {"VOLUME", 230, 450, 75, 20, Style::caption},
    {"0", 235, 518, 20, 20, Style::scaleLeft},
    {"10", 285, 518, 20, 20, Style::scaleRight},
    {"DCO", 70, 537, 67, 20, Style::caption},
    {"0", 75, 597, 20, 20, Style::scaleLeft},
    {"12", 116, 597, 20, 20, Style::scaleRight},
    {"VCF", 129, 537, 67, 20, Style::caption},
    {"0", 134, 597, 20, 20, Style::scaleLeft},
    {"10", 175, 597, 20, 20, Style::scaleRight},
    {"PITCH", 192, 561, 123, 20, Style::caption},
    {"MOD", 317, 561, 123, 20, Style::caption},
    {"DCO", 437, 537, 67, 20, Style::caption},
    {"-12", 438, 597, 24, 20, Style::scaleLeft},
    {"+12", 480, 597, 24, 20, Style::scaleRight},
    {"VCF", 496, 537, 67, 20, Style::caption},
    {"-10", 497, 597, 24, 20, Style::scaleLeft},
    {"+10", 539, 597, 24, 20, Style::scaleRight},
    {"OCTAVE\nTRANSPOSE", 339, 443, 80, 40, Style::caption},
    {"DOWN", 330, 517, 44, 16, Style::optionCentred},
    {"NORMAL", 339, 504, 80, 16, Style::optionCentred},
    {"UP", 395, 517, 22, 16, Style::optionCentred},
    {"TUNE", 437, 450, 67, 20, Style::caption},
    {"-7", 442, 510, 20, 20, Style::scaleLeft},
    {"+7", 483, 510, 20, 20, Style::scaleRight},
    {"AGE", 496, 450, 67, 20, Style::caption},
    {"0", 501, 510, 20, 20, Style::scaleLeft},
    {"10", 543, 510, 20, 20, Style::scaleRight},
    {"MONO", 570, 485, 70, 20, Style::caption},
    {"LEGATO", 640, 498, 52, 20, Style::caption},
    {"OFF", 668, 526, 35, 24, Style::option},
    {"ON", 668, 550, 35, 24, Style::option},
    {"POLYPHONY", 702, 498, 85, 20, Style::caption},
    {"MAX VOICES", 707, 560, 75, 16, Style::smallCaption},
    {"UNISON", 787, 498, 75, 20, Style::caption},
    {"AMOUNT", 797, 560, 55, 16, Style::smallCaption},
    {"FAT", 867, 498, 67, 20, Style::caption},
    {"0", 872, 565, 20, 20, Style::scaleLeft},
    {"10", 913, 565, 20, 20, Style::scaleRight},
    {"RATE", 950, 498, 67, 20, Style::caption},
    {"0", 955, 565, 20, 20, Style::scaleLeft},
    {"10", 996, 565, 20, 20, Style::scaleRight},
    {"NOISE", 1009, 498, 67, 20, Style::caption},
    {"0", 1014, 565, 20, 20, Style::scaleLeft},
    {"10", 1055, 565, 20, 20, Style::scaleRight},
    {"MODEL", 1082, 498, 52, 20, Style::caption},
    {"R6", 1110, 526, 35, 24, Style::option},
    {"R60", 1110, 550, 35, 24, Style::option},
};

// Switches, keys and knobs of the upper panel, each shown at frame 0.
const Placed upperControls[] = {
    {"4way_switch.png", 183, 128, 0}, {"white_off.png", 262, 113, 0},   {"yellow_on.png", 301, 113, 0},
    {"orange_off.png", 340, 113, 0},  {"2way_off.png", 729, 107, 0},    {"2way_on.png", 729, 166, 0},
    {"yellow_on.png", 1042, 113, 0},  {"orange_off.png", 1081, 113, 0}, {"sync_on.png", 56, 283, 0},
    {"3way_switch.png", 182, 305, 0}, {"2way_off.png", 285, 287, 0},    {"main_knob2.png", 292, 372, 0},
    {"2way_on.png", 595, 287, 0},     {"main_knob2.png", 608, 372, 0},  {"orange_off.png", 677, 312, 0},
    {"4way_switch.png", 731, 327, 0}, {"4way_switch.png", 819, 327, 0}, {"4way_switch.png", 890, 327, 0},
    {"sync_off.png", 939, 283, 0},    {"2way_off.png", 1010, 338, 0},   {"3way_switch.png", 1072, 327, 0},
};

// The first bender shows frame 64 of its strip, the second frame 0.
const Placed extraControls[] = {
    {"yellow_off.png", 78, 456, 0},   {"lfo_on.png", 148, 491, 0},
    {"main_knob.png", 240, 471, 0},   {"main_knob2.png", 80, 558, 0},
    {"main_knob2.png", 139, 558, 0},  {"bender.png", 192, 578, 64},
    {"scews_x2.png", 200, 569, 0},    {"bender.png", 317, 578, 0},
    {"scews_x2.png", 325, 569, 0},    {"main_knob2.png", 447, 558, 0},
    {"main_knob2.png", 506, 558, 0},  {"3way_switch_small_horiz.png", 338, 478, 0},
    {"main_knob2.png", 447, 471, 0},  {"main_knob2.png", 506, 471, 0},
    {"white_off.png", 580, 496, 0},   {"2way_off.png", 642, 521, 0},
    {"main_knob2.png", 877, 526, 0},  {"main_knob2.png", 960, 526, 0},
    {"main_knob2.png", 1019, 526, 0}, {"2way_off.png", 1084, 521, 0},
};

// Top-left corners of the 47-unit boxes whose scale ticks surround the two upper-panel knobs.
const juce::Point<float> upperKnobMarks[] = {{292, 372}, {608, 372}};
// The image name sets the tick box: 55 units for main_knob.png and 47 for the others.
const std::pair<const char*, juce::Point<float>> extraKnobMarks[] = {
    {"main_knob.png", {240, 471}},   {"main_knob2.png", {80, 558}},  {"main_knob2.png", {139, 558}},
    {"main_knob2.png", {447, 558}},  {"main_knob2.png", {506, 558}}, {"main_knob2.png", {447, 471}},
    {"main_knob2.png", {506, 471}},  {"main_knob2.png", {877, 526}}, {"main_knob2.png", {960, 526}},
    {"main_knob2.png", {1019, 526}},
};

// A section's title band. style 0 is a red band, 1 a blue band, and 2 a light band with a dark
// title. rightEdge adds a second vertical rule and narrows the bands by 2 more units.
struct Section
{
    const char* title;
    float x, y, w, h;
    int style;
    bool rightEdge;
};

// The sections of the upper panel. Only CHORUS and ARPEGGIO close on the right, and ARPEGGIO alone
// takes the blue band.
const Section upperSections[] = {
    {"DCO", 52, 54, 468, 190, 0, false},       {"HPF", 520, 54, 77, 190, 0, false},
    {"VCF", 597, 54, 429, 190, 0, false},      {"CHORUS", 1026, 54, 122, 190, 0, true},
    {"LFO", 52, 250, 224, 190, 0, false},      {"VCA", 276, 250, 77, 190, 0, false},
    {"ENV 1", 353, 250, 239, 190, 0, false},   {"GLIDE", 592, 250, 77, 190, 0, false},
    {"ARPEGGIO", 669, 250, 479, 190, 1, true},
};
// Sections added on the EXTRA page, below the upper panel.
const Section extraSections[] = {
    {"VOICE CONTROL", 570, 448, 372, 165, 2, false},
    {"CHORUS+", 942, 448, 206, 165, 2, true},
};

// Draws the pages into a Graphics whose origin is the page's top-left, in panel units. It is
// stateless apart from the references it holds.
class Sheet
{
public:
    Sheet(const std::vector<GeneratedAsset>& a, const Fonts& f) : assets(a), fonts(f) {}

    // A missing name returns a static empty Image instead of null, so callers only test isValid().
    const juce::Image& image(const juce::String& name) const
    {
        static const juce::Image none;
        const auto* asset = findGenerated(assets, name);
        return asset != nullptr ? asset->image : none;
    }

    // Parses the named asset's SVG text. An unknown name gives an empty pointer, which callers
    // test before drawing.
    std::unique_ptr<juce::Drawable> drawable(const juce::String& name) const
    {
        const auto* asset = findGenerated(assets, name);
        if (asset == nullptr)
            return {};
        return juce::Drawable::createFromImageData(asset->svg.toRawUTF8(), asset->svg.getNumBytesAsUTF8());
    }

    // A picture at half its size, as the editor draws it; a filmstrip's chosen frame.
    void place(juce::Graphics& g, const juce::String& name, float x, float y, int frame = 0) const
    {
        // Both the picture and its manifest entry are needed; the entry gives the frame height
        // that splits the strip.
        const auto& img = image(name);
        const auto* info = vortel::findAsset(name.toStdString());
        if (!img.isValid() || info == nullptr)
            return;
        const int fh = info->frameHeight();
        // Colours set earlier, such as the 0.9-alpha scale lines, would also fade the image, so
        // full opacity is restored before drawing.
        g.setOpacity(1.0f);
        // Source frame n starts at n * fh, and the destination is half its size. For example, a
        // 104 by 240 frame lands as 52 by 120 at the rounded x, y.
        g.drawImage(img, juce::roundToInt(x), juce::roundToInt(y), info->width / 2, fh / 2, 0, frame * fh,
                    info->width, fh);
    }

    // The default is plain 11.5, left-centred, in the legend colour; each style below overrides
    // what it changes.
    void label(juce::Graphics& g, const Label& l, juce::Colour colour = palette::legend) const
    {
        juce::Font font = fonts.plain(11.5f);
        auto just = juce::Justification::centredLeft;
        switch (l.style)
        {
        case Style::caption:
            font = fonts.heavy(13.0f);
            just = juce::Justification::centred;
            break;
        case Style::scaleLeft:
            font = fonts.plain(9.5f);
            break;
        case Style::scaleRight:
            font = fonts.plain(9.5f);
            just = juce::Justification::centredRight;
            break;
        case Style::option:
            break;
        case Style::optionCentred:
            just = juce::Justification::centred;
            break;
        case Style::smallCaption:
            font = fonts.heavy(11.5f);
            just = juce::Justification::centred;
            break;
        case Style::page:
            font = fonts.plain(14.0f);
            just = juce::Justification::centred;
            colour = juce::Colour(0xffd2d2d2);
            break;
        case Style::effectsOn:
            font = fonts.plain(12.5f);
            just = juce::Justification::centred;
            colour = juce::Colour(0xffa9afb2);
            break;
        case Style::effectsFx:
            font = fonts.heavy(14.0f);
            just = juce::Justification::centred;
            colour = juce::Colour(0xffa9afb2);
            break;
        }
        // A label's text sits inside its default border of 5 by 1.
        juce::Rectangle<float> area(l.x, l.y, l.w, l.h);
        // The save state undoes the page rotation when the label is done.
        juce::Graphics::ScopedSaveState state(g);
        // Page labels turn a quarter turn about their box centre, so they read upward over the
        // page buttons.
        if (l.style == Style::page)
            g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi,
                                                           area.getCentreX(), area.getCentreY()));
        g.setColour(colour);
        g.setFont(font);
        // At most 2 lines with no horizontal squeeze, so "DELAY\nTIME" prints as two lines.
        g.drawFittedText(l.text, area.reduced(5.0f, 1.0f).toNearestInt(), just, 2, 1.0f);
    }

    // For DCO (52, 54, 468, 190) the top band spans x 55 to 519 at y 55 to 78, the bottom band y
    // 233 to 241, and the left rule x 53 from y 79 to 244.
    void sectionBox(juce::Graphics& g, const Section& s) const
    {
        const auto colour = s.style == 0   ? juce::Colour(0xff8f3233)
                            : s.style == 1 ? juce::Colour(0xff3665ae)
                                           : juce::Colour(0xffcecbbb);
        // Bands start 3 units in, so they end 1 unit short of the box, or 3 units short when a
        // right rule follows.
        const float b = s.rightEdge ? s.w - 6 : s.w - 4;
        g.setColour(colour);
        g.fillRect(s.x + 3, s.y + 1, b, 23.0f);
        g.fillRect(s.x + 3, s.y + s.h - 11, b, 8.0f);
        g.setColour(s.style == 2 ? juce::Colour(0xff2b2a27) : juce::Colour(0xfff0f0f0));
        g.setFont(fonts.heavy(15.5f));
        g.drawText(s.title, juce::Rectangle<float>(s.x + 1, s.y + 1, s.w - 2, 23),
                   juce::Justification::centred, true);
        g.setColour(juce::Colour(0xffc7c7c7));
        g.fillRect(s.x + 1, s.y + 25, 1.0f, s.h - 25);
        if (s.rightEdge)
            g.fillRect(s.x + s.w - 1, s.y + 25, 1.0f, s.h - 25);
    }

    // The marks span n faders of 52 plus a 2 gap each, starting 5 units left of the first. For n =
    // 2 the area is 117 wide.
    static void sliderIncrements(juce::Graphics& g, juce::Point<float> fader, int n)
    {
        const juce::Rectangle<float> area(fader.x - 5, fader.y, n * (52.0f + 2.0f) + 9.0f, 120.0f);
        // Eleven lines from y + 13 to y + 102, 8.9 apart. The ends and the middle are drawn 2
        // units thick.
        const float d = (area.getHeight() - 31.0f) / 10.0f;
        g.setColour(palette::legend.withAlpha(0.9f));
        for (int i = 0; i <= 10; ++i)
        {
            const float y = area.getY() + 13.0f + static_cast<float>(i) * d;
            g.drawLine(area.getX() + 4, y, area.getRight() - 5, y,
                       (i == 0 || i == 5 || i == 10) ? 2.0f : 1.0f);
        }
    }

    // The inner circle sits 10 units inside the box. A 47 box gives a radius of 13.5, centred at
    // (x + 23.5, y + 23.5).
    static void knobIncrements(juce::Graphics& g, juce::Rectangle<float> knob)
    {
        const float a = std::max(0.0f, knob.getHeight() - 20.0f);
        const float b = std::max(0.0f, knob.getWidth() - 20.0f);
        const float r = std::min(a, b) / 2.0f;
        const juce::Point<float> c(knob.getX() + b / 2 + 10, knob.getY() + a / 2 + 10);
        g.setColour(palette::legend);
        // The angle runs in steps of 0.15 pi, with y pointing down. That is a 270-degree sweep
        // from the lower left, over the top, to the lower right.
        const float start = -1.25f * juce::MathConstants<float>::pi;
        const float step = (0.25f * juce::MathConstants<float>::pi - start) / 10.0f;
        for (int i = 0; i < 11; ++i)
        {
            const float t = start + static_cast<float>(i) * step;
            const juce::Point<float> dir(std::cos(t), std::sin(t));
            // Each tick runs from 5 units inside the radius to 10 beyond it: 8.5 to 23.5 from the
            // centre for a 47 box.
            g.drawLine(juce::Line<float>(c + dir * (r - 5), c + dir * (r + 10)), 1.5f);
        }
    }

    // The upper panel's brackets, or those of the EXTRA page.
    static void brackets(juce::Graphics& g, bool extraPage)
    {
        g.setColour(palette::legend);
        const juce::PathStrokeType stroke(1.25f);
        // Each run is a polyline offset by (x, y). Each run starts its own subpath, so separate
        // runs are not joined.
        auto lines =
            [&](float x, float y, std::initializer_list<std::initializer_list<juce::Point<float>>> runs)
        {
            juce::Path p;
            for (const auto& run : runs)
            {
                bool first = true;
                for (auto pt : run)
                {
                    if (first)
                        p.startNewSubPath(x + pt.x, y + pt.y);
                    else
                        p.lineTo(x + pt.x, y + pt.y);
                    first = false;
                }
            }
            g.strokePath(p, stroke);
        };
        if (!extraPage)
        {
            lines(144, 85, {{{1, 10}, {1, 1}, {143, 1}, {143, 10}}, {{54, 1}, {54, 60}}});
            lines(364, 85, {{{1, 10}, {1, 1}, {64, 1}, {64, 10}}});
            lines(743, 85, {{{1, 100}, {1, 1}, {83, 1}, {83, 10}}});
            return;
        }
        lines(117, 546, {{{1, 1}, {32, 1}}, {{59, 1}, {137, 1}, {137, 16}}});
        lines(378, 546, {{{137, 1}, {106, 1}}, {{79, 1}, {1, 1}, {1, 16}}});
        lines(351, 498,
              {{{5, 0}, {5, 5}, {1, 5}, {1, 22}}, {{28, 1}, {28, 9}}, {{51, 0}, {51, 5}, {55, 5}, {55, 22}}});
        lines(627, 494, {{{1, 1}, {31, 1}, {31, 5}}});
        // Straight rules of the EXTRA page, drawn as 1-unit rectangles rather than paths.
        g.fillRect(853.0f, 508.0f, 33.0f, 1.0f);
        g.fillRect(316.0f, 447.0f, 1.0f, 160.0f);
    }

    // A dark rounded readout with its value in amber, drawn as a sketch of what the code shows.
    void box(juce::Graphics& g, juce::Rectangle<float> frame, const juce::String& text) const
    {
        g.setColour(juce::Colour(0xff18191a));
        g.fillRoundedRectangle(frame.reduced(1.0f), 2.0f);
        g.setColour(juce::Colours::black);
        g.drawRoundedRectangle(frame.reduced(1.0f), 2.0f, 1.0f);
        g.setColour(palette::amber);
        g.setFont(fonts.plain(14.0f));
        g.drawText(text, frame, juce::Justification::centred, false);
    }

    // Each strip gets a faint outline extended 1 unit lower, then a fill and dark outline trimmed
    // 1 unit at the bottom, so the faint edge peeks out below.
    void topBar(juce::Graphics& g) const
    {
        for (auto r : {juce::Rectangle<float>(438, 8, 322, 29), juce::Rectangle<float>(1100, 8, 92, 29)})
        {
            g.setColour(juce::Colour(0xff333535).withAlpha(0.7f));
            g.drawRoundedRectangle(r.reduced(1.0f).withTrimmedBottom(-1.0f), 3.0f, 1.0f);
            g.setColour(juce::Colour(0xff232323));
            g.fillRoundedRectangle(r.reduced(1.0f).withTrimmedBottom(1.0f), 3.0f);
            g.setColour(juce::Colour(0xff0a0a0b));
            g.drawRoundedRectangle(r.reduced(1.0f).withTrimmedBottom(1.0f), 3.0f, 1.0f);
        }
        // Black in the SVG is recoloured light grey. A missing or unparsable logo is simply
        // skipped.
        if (auto logo = drawable("quenlor-logo.svg"))
        {
            logo->replaceColour(juce::Colours::black, juce::Colour(0xffd2d2d2));
            logo->drawWithin(g, {7, 5, 35, 35}, juce::RectanglePlacement::centred, 1.0f);
        }
        if (auto title = drawable("ravo_title.svg"))
        {
            title->replaceColour(juce::Colours::black, juce::Colour(0xffd2d2d2));
            title->drawWithin(g, {44, 16, 80, 15}, juce::RectanglePlacement::xLeft, 1.0f);
        }
        place(g, "prev_off_2x.png", 440, 9);
        place(g, "next_off_2x.png", 440, 23);
        g.setColour(palette::amber);
        g.setFont(fonts.plain(14.0f));
        g.drawText("Init", juce::Rectangle<float>(461, 9, 202, 25), juce::Justification::centred, false);
        place(g, "save_off_2x.png", 664, 9);
        place(g, "delete_off_2x.png", 696, 9);
        place(g, "random_on_2x.png", 728, 9);
        place(g, "bell_off_2x.png", 1105, 12);
        place(g, "more_off_2x.png", 1135, 12);
        place(g, "bypass_on_2x.png", 1165, 12);
    }

    void upperPanel(juce::Graphics& g) const
    {
        // The 2400 by 1250 background is scaled to the 1200 by 625 page.
        g.drawImage(image("background.png"), 0, 0, 1200, 625, 0, 0, 2400, 1250);
        topBar(g);
        for (const auto& s : upperSections)
            sectionBox(g, s);
        for (const auto& m : sliderMarks)
            sliderIncrements(g, m.first, m.second);
        for (auto k : upperKnobMarks)
            knobIncrements(g, {k.x, k.y, 47, 47});
        // Faders draw after the scale marks and before the labels, so captions and numbers sit on
        // top.
        for (const auto& f : faders)
        {
            place(g, "slider.png", f.x, f.y, 0);
            if (f.caption[0] != 0)
                label(g, {f.caption, f.x - 10, f.y - 17, 72, 20, Style::caption});
            const char* numbers[3] = {"0", "5", "10"};
            // The numbers run 10 at the top, 5 in the middle and 0 at the bottom.
            const float ys[3] = {f.y + 85, f.y + 41, f.y - 4};
            for (int i = 0; i < 3; ++i)
            {
                if (f.scale & 1)
                    label(g, {numbers[i], f.x - 6, ys[i], 20, 24, Style::scaleLeft});
                if (f.scale & 2)
                    label(g, {numbers[i], f.x + 38, ys[i], 20, 24, Style::scaleRight});
            }
        }
        brackets(g, false);
        for (const auto& c : upperControls)
            place(g, c.image, c.x, c.y, c.frame);
        box(g, {347, 193, 36, 21}, "-12");
        box(g, {186, 386, 76, 21}, "sine");
        for (const auto& l : upperLabels)
            label(g, l);
    }

    // The full upper panel comes first; the EXTRA sections, controls and labels are then drawn
    // over its lower part.
    void extraPage(juce::Graphics& g) const
    {
        upperPanel(g);
        for (const auto& s : extraSections)
            sectionBox(g, s);
        for (const auto& k : extraKnobMarks)
        {
            const bool large = juce::String(k.first) == "main_knob.png";
            knobIncrements(g, {k.second.x, k.second.y, large ? 55.0f : 47.0f, large ? 55.0f : 47.0f});
        }
        brackets(g, true);
        // Of the three page buttons only the middle one (EXTRA) is lit, matching pageLabels from
        // top to bottom.
        place(g, "keys_off.png", 43, 448);
        place(g, "keys_on.png", 43, 504);
        place(g, "keys_off.png", 43, 560);
        for (const auto& c : extraControls)
            place(g, c.image, c.x, c.y, c.frame);
        box(g, {717, 536, 55, 21}, "6");
        box(g, {797, 536, 55, 21}, "1");
        for (const auto& l : extraLabels)
            label(g, l);
        for (const auto& l : pageLabels)
            label(g, l);
    }

    void fxPage(juce::Graphics& g) const
    {
        upperPanel(g);
        // Here the third button (FX) is the lit one.
        place(g, "keys_off.png", 43, 448);
        place(g, "keys_off.png", 43, 504);
        place(g, "keys_on.png", 43, 560);
        for (const auto& l : pageLabels)
            label(g, l);
        place(g, "fx_on.png", 117, 501);
        label(g, {"ON", 107, 483, 47, 20, Style::effectsOn});
        label(g, {"FX", 87, 556, 87, 40, Style::effectsFx});
        place(g, "indent.png", 180, 443);

        // The routing window at (186, 451), its modules in the default order.
        const char* order[4] = {"echo.png", "overdrive.png", "phaser.png", "spring.png"};
        // Slots stand 230 units apart: plates sit at x 180, 410, 640 and 870, all at y 456.
        for (int slot = 0; slot < 4; ++slot)
        {
            const float mx = 186.0f + 230.0f * static_cast<float>(slot) - 6.0f;
            const float my = 451.0f + 5.0f;
            const layout::ModuleArt* module = nullptr;
            // Finds the layout module whose plate image has the slot's name.
            for (const auto& m : layout::modules())
                if (juce::String(m.image) == order[slot])
                    module = &m;
            place(g, module->image, mx + layout::plateOffsetX, my);
            place(g, slot == 2 ? "stomp_off.png" : "stomp_on.png", mx + 32, my + 24);
            if (module->hasSync)
                place(g, "sync_on.png", mx + 19, my + 48);
            int k = 0;
            for (const auto& knob : module->knobs)
            {
                // Each knob shows a different frame: 0, then 64, then 128, and so on.
                place(g, knob.image, mx + knob.x, my + knob.y, k++ * 64);
                g.setColour(module->legend);
                g.setFont(fonts.heavy(12.5f));
                g.drawText(knob.label, knob.labelArea.translated(mx, my).reduced(5.0f, 1.0f),
                           juce::Justification::centred, false);
            }
            // The third slot is drawn switched off: stomp_off.png plus a translucent grey cover.
            if (slot == 2)
            {
                // A switched-off module under its grey cover.
                g.setColour(juce::Colour(0xff555555).withAlpha(0.35f));
                g.fillRoundedRectangle({mx + 14, my + 15, 214, 124}, 10.0f);
            }
        }
    }

private:
    // Borrowed, not owned: the vector and fonts must outlive the Sheet.
    const std::vector<GeneratedAsset>& assets;
    const Fonts& fonts;
};
} // namespace

// Width 2460 fits two 1200-unit pages at x 20 and 1240, with 20-unit margins.
juce::Image makeContactSheet(const std::vector<GeneratedAsset>& assets, const Fonts& fonts)
{
    Sheet sheet(assets, fonts);
    const int width = 2460;
    const int margin = 20;

    // Lay the gallery out first to know the height.
    struct Tile
    {
        juce::String name;
        juce::Rectangle<int> area;
    };
    std::vector<Tile> tiles;
    int x = margin;
    // The gallery starts 60 units below the pages: 20 + 625 + 60 = 705.
    int y = margin + 625 + 60;
    int rowHeight = 0;
    // An SVG is 96 tall, as wide as its viewBox aspect allows but at least 96. A single picture
    // shows at its full size. A strip shows up to 5 frames side by side with 6-pixel gaps; for a
    // 100-wide frame that is 524.
    auto tileSize = [](const GeneratedAsset& asset) -> juce::Point<int>
    {
        const auto* info = vortel::findAsset(asset.name.toStdString());
        if (asset.svg.isNotEmpty())
            return {std::max(96, static_cast<int>(96.0f * info->viewBoxWidth / info->viewBoxHeight)), 96};
        if (info->frames == 1)
            return {info->width, info->height};
        const int shown = std::min(info->frames, 5);
        return {(info->width + 6) * shown - 6, info->frameHeight()};
    };
    for (const auto& asset : assets)
    {
        // The background already fills both pages, so it gets no tile.
        if (asset.name == "background.png")
            continue;
        const auto size = tileSize(asset);
        // Each tile reserves at least 120 pixels, and a row wraps before crossing the right
        // margin. The next row starts 34 below the tallest tile, leaving room for its 16-pixel
        // caption 4 below.
        const int w = std::max(size.x, 120);
        if (x + w > width - margin)
        {
            x = margin;
            y += rowHeight + 34;
            rowHeight = 0;
        }
        tiles.push_back({asset.name, {x, y, size.x, size.y}});
        x += w + 24;
        rowHeight = std::max(rowHeight, size.y);
    }
    // The height closes the last row with the same 34-pixel caption allowance, plus the margin.
    const int height = y + rowHeight + 34 + margin;

    // The image is opaque; the fill below covers every pixel.
    auto image = makeImage(width, height, false);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xff3a3b3e));
    g.setColour(juce::Colour(0xffe0e0e0));
    g.setFont(fonts.heavy(16.0f));
    g.drawText("EXTRA page (pictures, with the code's labels, bands and marks sketched over them)",
               juce::Rectangle<int>(margin, 2, 1200, 18), juce::Justification::centredLeft, false);
    g.drawText("FX page", juce::Rectangle<int>(margin + 1220, 2, 1200, 18), juce::Justification::centredLeft,
               false);
    {
        // Each page is clipped to its own 1200 by 625 rectangle, and the origin moves there so the
        // page code draws in panel units.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(margin, margin, 1200, 625);
        g.setOrigin(margin, margin);
        sheet.extraPage(g);
    }
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(margin + 1220, margin, 1200, 625);
        g.setOrigin(margin + 1220, margin);
        sheet.fxPage(g);
    }

    for (const auto& tile : tiles)
    {
        const auto* asset = findGenerated(assets, tile.name);
        const auto* info = vortel::findAsset(tile.name.toStdString());
        const auto area = tile.area;
        if (asset->svg.isNotEmpty())
        {
            g.setColour(juce::Colour(0xffd2d2d2));
            g.fillRect(area);
            if (auto d = juce::Drawable::createFromImageData(asset->svg.toRawUTF8(),
                                                             asset->svg.getNumBytesAsUTF8()))
                d->drawWithin(g, area.reduced(8).toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        else if (info->frames == 1)
        {
            g.setOpacity(1.0f);
            g.drawImageAt(asset->image, area.getX(), area.getY());
        }
        else
        {
            const int shown = std::min(info->frames, 5);
            const int fh = info->frameHeight();
            g.setOpacity(1.0f);
            for (int i = 0; i < shown; ++i)
            {
                // Strips of more than 5 frames show 5 spread from first to last. With 65 frames,
                // 64 * i / 4 picks frames 0, 16, 32, 48 and 64.
                const int frame = info->frames > 5 ? (info->frames - 1) * i / (shown - 1) : i;
                g.drawImage(asset->image, area.getX() + i * (info->width + 6), area.getY(), info->width, fh,
                            0, frame * fh, info->width, fh);
            }
        }
        g.setColour(juce::Colour(0xffd8d8d8));
        g.setFont(fonts.plain(13.0f));
        juce::String caption = tile.name;
        if (info->frames > 1)
            caption << "  (" << info->frames << " frames)";
        // The caption box is at least 300 wide, so a long name is not clipped to a narrow tile.
        g.drawText(
            caption,
            juce::Rectangle<int>(area.getX(), area.getBottom() + 4, std::max(area.getWidth(), 300), 16),
            juce::Justification::centredLeft, false);
    }
    return image;
}

} // namespace ravoassets
