#pragma once

// Where the main panel puts its decorations: the eleven captioned sections, the line
// captions and the separator, the waveform symbols, the envelope switch triangle, the
// window-wide grain, and the scale marks beside faders and around knobs, as tables in
// the 1200 x 625 design space, plus the few steps that place a decoration or make its
// marks. The window owns every decoration and calls these while it builds the panel, so
// the z-order stays the builder's. Message thread.
//
// In the window's builder: each section with placeSection (sections[i], sectionLayouts[i],
// *this) before its controls; the DCO symbols with placeWaveformIcon right after the three
// key buttons; the triangle with place (envelopeSelector, envelopeSelector, *this) first in
// the envelope section; the captions, the separator and the clickable symbols with place
// and placeWaveformIcon where the labels and decorations step reaches them. The window's
// addSliderIncrements and addKnobIncrements pass their control and the window's owning
// list to the helpers of the same name. The grain goes on last, over the whole panel.
#include "gui/PanelCaptions.h"
#include "gui/ScaleMarks.h"
#include "gui/SectionBox.h"
#include "gui/SelectorTriangle.h"
#include "gui/TextureOverlay.h"
#include "gui/WaveformIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>

namespace ravo::decorations
{
// A rectangle in design coordinates that tables can hold as constants.
struct Bounds
{
    int x, y, width, height;

    juce::Rectangle<int> toRectangle() const { return {x, y, width, height}; }
};

// Which page of the lower panel shows a decoration; the upper panel is always shown.
enum class Page
{
    always,       // the upper panel
    keysAndExtra, // the wheel area of the KEYS and EXTRA pages
    extra         // the EXTRA page alone
};

// Header colour schemes of a section.
enum SectionStyle
{
    redHeader = 0,
    blueHeader = 1,
    lightHeader = 2
};

struct SectionLayout
{
    const char* title;
    Bounds bounds;
    int style;
    bool rightEdge;
    Page shown;
};

// The sections in the order the panel creates them.
inline constexpr std::array<SectionLayout, 11> sectionLayouts{{
    {"DCO", {52, 54, 468, 190}, redHeader, false, Page::always},
    {"HPF", {520, 54, 77, 190}, redHeader, false, Page::always},
    {"VCF", {597, 54, 429, 190}, redHeader, false, Page::always},
    {"CHORUS", {1026, 54, 122, 190}, redHeader, true, Page::always},
    {"LFO", {52, 250, 224, 190}, redHeader, false, Page::always},
    {"VCA", {276, 250, 77, 190}, redHeader, false, Page::always},
    {"ENV 1", {353, 250, 239, 190}, redHeader, false, Page::always},
    {"GLIDE", {592, 250, 77, 190}, redHeader, false, Page::always},
    {"ARPEGGIO", {669, 250, 479, 190}, blueHeader, true, Page::always},
    {"VOICE CONTROL", {570, 448, 372, 165}, lightHeader, false, Page::extra},
    {"CHORUS+", {942, 448, 206, 165}, lightHeader, true, Page::extra},
}};

// Positions in sectionLayouts.
enum SectionIndex
{
    dcoSection,
    hpfSection,
    vcfSection,
    chorusSection,
    lfoSection,
    vcaSection,
    envelopeSection,
    glideSection,
    arpeggioSection,
    voiceControlSection,
    chorusPlusSection
};

// The envelope section's title for each envelope page.
inline constexpr std::array<const char*, 2> envelopeTitles{{"ENV 1", "ENV 2"}};

// The line captions and the separator.
inline constexpr Bounds pwmCaption{144, 85, 144, 62};          // PWMT, behind "DCO Modulation"
inline constexpr Bounds subOscillatorCaption{364, 85, 65, 32}; // SUBOSCT
inline constexpr Bounds envelopeModeCaption{743, 85, 84, 130}; // ENVT, behind both VCF lever switches
inline constexpr Bounds pitchCaption{117, 546, 138, 17};       // PITCHT, wheel area
inline constexpr Bounds modCaption{378, 546, 138, 17};         // MODT, EXTRA page
inline constexpr Bounds octaveCaption{351, 498, 56, 23};       // OCTAVET, EXTRA page
inline constexpr Bounds monoLegatoCaption{627, 494, 32, 8};    // MONOLEGATOT, EXTRA page
inline constexpr Bounds horizontalCaption{852, 507, 34, 2};    // HORIZONTALT, EXTRA page
inline constexpr Bounds extraSeparator{315, 446, 4, 162};      // ExtraSeparator, EXTRA page

struct WaveformIconLayout
{
    int type;
    Bounds bounds;
};

// Over the "DCO Pulse", "DCO Saw" and "DCO Suboscillator" buttons; they only decorate.
inline constexpr std::array<WaveformIconLayout, 3> dcoWaveIconLayouts{{
    {vortel::WaveformIcon::pulse, {278, 100, 18, 10}},
    {vortel::WaveformIcon::saw, {317, 100, 17, 10}},
    {vortel::WaveformIcon::square, {356, 100, 18, 10}},
}};

// Beside "VCF Envelope Mode", first the one that selects 0; both clickable.
inline constexpr std::array<WaveformIconLayout, 2> vcfEnvelopeModeIconLayouts{{
    {vortel::WaveformIcon::envelope, {759, 120, 18, 10}},
    {vortel::WaveformIcon::invertedEnvelope, {759, 142, 18, 10}},
}};

// Beside "VCA Mode", first the one that selects 0; both clickable.
inline constexpr std::array<WaveformIconLayout, 2> vcaModeIconLayouts{{
    {vortel::WaveformIcon::envelope, {319, 289, 18, 10}},
    {vortel::WaveformIcon::gate, {319, 320, 18, 10}},
}};

// The envelope switch in the envelope section's header, and the click area over that
// header which does the same.
inline constexpr Bounds envelopeSelector{495, 252, 16, 20};
inline constexpr Bounds envelopeHeaderClickArea{353, 250, 239, 25};

// The grain over the panel below the top bar; the window adds it above the panel.
inline constexpr Bounds panelTexture{0, 45, 1200, 580};
inline constexpr float panelTextureDensity = 0.03f;

// The grain's density for an "Age" value of 0 to 1: 0.005 to 0.11 dots per pixel.
inline float textureDensityForAge(float age)
{
    return std::min(1.0f, age * 0.105f + 0.005f);
}

// Sizes of the controls the marks go with.
inline constexpr int faderWidth = 52, faderHeight = 120;
inline constexpr int smallKnobSize = 47, largeKnobSize = 55;

struct SliderMarksLayout
{
    const char* parameter; // the first fader of the group
    Bounds firstFader;
    int faderCount;
};

// Slider marks, each beside its first fader and spanning the next faderCount - 1 of the
// row. The envelope's marks stand at the Attack place that both envelopes share.
inline constexpr std::array<SliderMarksLayout, 8> sliderMarkLayouts{{
    {"DCO LFO", {65, 110, faderWidth, faderHeight}, 2},
    {"DCO Suboscillator Volume", {402, 110, faderWidth, faderHeight}, 2},
    {"Highpass", {533, 110, faderWidth, faderHeight}, 1},
    {"VCF Frequency", {610, 110, faderWidth, faderHeight}, 2},
    {"VCF Envelope", {800, 110, faderWidth, faderHeight}, 4},
    {"LFO Rate", {65, 308, faderWidth, faderHeight}, 2},
    {"ENV1 Attack", {366, 308, faderWidth, faderHeight}, 4},
    {"Arpeggiator Rate", {948, 308, faderWidth, faderHeight}, 1},
}};

struct KnobMarksLayout
{
    const char* parameter;
    Bounds knob;
    Page shown;
};

// Knob marks, each covering its knob.
inline constexpr std::array<KnobMarksLayout, 12> knobMarkLayouts{{
    {"Velocity", {292, 372, smallKnobSize, smallKnobSize}, Page::always},
    {"Glide", {608, 372, smallKnobSize, smallKnobSize}, Page::always},
    {"Volume", {240, 471, largeKnobSize, largeKnobSize}, Page::keysAndExtra},
    {"Bend DCO", {80, 558, smallKnobSize, smallKnobSize}, Page::keysAndExtra},
    {"Bend VCF", {139, 558, smallKnobSize, smallKnobSize}, Page::keysAndExtra},
    {"Mod DCO", {447, 558, smallKnobSize, smallKnobSize}, Page::extra},
    {"Mod VCF", {506, 558, smallKnobSize, smallKnobSize}, Page::extra},
    {"Tune", {447, 471, smallKnobSize, smallKnobSize}, Page::extra},
    {"Age", {506, 471, smallKnobSize, smallKnobSize}, Page::extra},
    {"Unison Fat", {877, 526, smallKnobSize, smallKnobSize}, Page::extra},
    {"Chorus Rate", {960, 526, smallKnobSize, smallKnobSize}, Page::extra},
    {"Chorus Noise", {1019, 526, smallKnobSize, smallKnobSize}, Page::extra},
}};

// Adds a decoration to the panel, visible and on top of what is there, at its place.
inline void place(juce::Component& decoration, Bounds bounds, juce::Component& panel)
{
    panel.addAndMakeVisible(decoration);
    decoration.setBounds(bounds.toRectangle());
}

// Adds a section to the panel and gives it its place, title, style and edge.
inline void placeSection(vortel::SectionBox& section, const SectionLayout& layout, juce::Component& panel)
{
    place(section, layout.bounds, panel);
    section.setTitle(layout.title);
    section.setStyle(layout.style);
    if (layout.rightEdge)
        section.setRightEdge();
}

// Adds a waveform symbol to the panel with its type, at its place.
inline void placeWaveformIcon(vortel::WaveformIcon& icon, const WaveformIconLayout& layout,
                              juce::Component& panel)
{
    panel.addAndMakeVisible(icon);
    icon.setWaveform(layout.type);
    icon.setBounds(layout.bounds.toRectangle());
}

// Makes the marks beside a fader and the next faderCount - 1 of its row: added to the
// panel under the fader, which is brought to the front (the caller brings the other
// faders of the group forward). The list owns the marks.
inline vortel::SliderIncrements& addSliderIncrements(juce::Component& panel, juce::Component& fader,
                                                     int faderCount,
                                                     juce::OwnedArray<vortel::SliderIncrements>& owner)
{
    auto* marks = owner.add(new vortel::SliderIncrements());
    panel.addAndMakeVisible(marks);
    marks->setBounds(vortel::SliderIncrements::boundsBeside(fader.getBounds(), faderCount));
    fader.toFront(false);
    return *marks;
}

// Makes the eleven marks around a knob, covering its bounds, under the knob, which is
// brought to the front. The list owns the marks.
inline vortel::KnobIncrements& addKnobIncrements(juce::Component& panel, juce::Component& knob,
                                                 juce::OwnedArray<vortel::KnobIncrements>& owner)
{
    auto* marks = owner.add(new vortel::KnobIncrements());
    marks->numMarks = 11;
    marks->startAngle = -1.25f * juce::MathConstants<float>::pi;
    marks->endAngle = 0.25f * juce::MathConstants<float>::pi;
    panel.addAndMakeVisible(marks);
    marks->setBounds(knob.getBounds());
    knob.toFront(false);
    return *marks;
}
} // namespace ravo::decorations
