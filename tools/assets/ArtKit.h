#pragma once

// Drawing helpers shared by every picture of the generator: the palette, the light from
// the top left, brushed and grained metal, bevels, screws, glowing lamps, text on the
// embedded typefaces and filmstrip assembly. Everything is drawn with juce::Graphics on
// the software renderer; every random choice comes from a seeded juce::Random, so the same
// build always draws the same pixels.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace ravoassets
{

namespace palette
{
inline const juce::Colour panel{0xff27282a};      // the graphite panel
inline const juce::Colour panelLight{0xff303134}; // a raised plate of the panel
inline const juce::Colour panelDark{0xff1c1d1f};  // recesses, the top bar
inline const juce::Colour legend{0xffc1c1c1};     // light legends (as the code's labels)
inline const juce::Colour amber{0xffffac5c};      // every lit element
inline const juce::Colour amberDeep{0xffe0741c};  // the hot core of a lit lamp's rim
inline const juce::Colour lampOff{0xff3a2b22};    // an unlit amber lens
inline const juce::Colour aluminiumLight{0xffeef0f2};
inline const juce::Colour aluminiumDark{0xff85898f};
inline const juce::Colour blackPlastic{0xff1b1c1e};
inline const juce::Colour pointerWhite{0xfff3f0e6};
inline const juce::Colour iconGrey{0xffa9abae}; // unlit top-bar symbols
inline const juce::Colour padlock{0xff455a64};
} // namespace palette

// The one light of the panel comes from the top left: highlights on top-left edges,
// shadows falling to the bottom right by this offset per unit of height.
inline constexpr float shadowDx = 0.45f;
inline constexpr float shadowDy = 0.75f;

// The typefaces the generator writes with (the embedded Open Sans files).
struct Fonts
{
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;

    juce::Font plain(float height) const { return juce::Font(regular).withHeight(height); }
    juce::Font heavy(float height) const { return juce::Font(bold).withHeight(height); }
};

// Loads OpenSans-Regular.ttf and OpenSans-Bold.ttf from a folder; false when missing.
bool loadFonts(const juce::File& folder, Fonts& fonts);

juce::Image makeImage(int width, int height, bool withAlpha = true);

// A filmstrip: frames stacked top to bottom, each painted by paintFrame (g, frame index)
// with its origin at the frame's top-left and clipped to it.
juce::Image makeFilmstrip(int frameWidth, int frameHeight, int frames,
                          const std::function<void(juce::Graphics&, int)>& paintFrame);

// A soft shadow of a shape: the path filled in black at the given opacity, blurred by the
// radius (a few box-blur passes), drawn offset toward the bottom right.
void drawSoftShadow(juce::Graphics& g, const juce::Path& shape, float offsetX, float offsetY,
                    float blurRadius, float opacity);

// Inner shadow of a recess: dark along the top and left inner edges, light along the
// bottom and right, as the top-left light falls into it.
void drawRecess(juce::Graphics& g, const juce::Path& shape, float depth, float opacity);

// Bevel of a raised shape: a light rim on its top-left, a dark rim on its bottom-right.
void drawBevel(juce::Graphics& g, const juce::Path& shape, float width, float highlight, float shade);

// Fine grain: one in `density` pixels of the area lightened or darkened a little.
void addGrain(juce::Image& image, juce::Rectangle<int> area, float strength, int seed, float density = 1.0f);

// Brushed metal: short horizontal streaks over the area, clipped by the shape.
void drawBrushed(juce::Graphics& g, const juce::Path& shape, juce::Colour base, float strength, int seed,
                 bool horizontal = true);

// A slotted cheese-head screw of the given radius, slot turned by `angle` radians.
void drawScrew(juce::Graphics& g, juce::Point<float> centre, float radius, float angle, bool cross = true);

// A round lamp lens: dark when off, glowing amber with a bloom when lit.
void drawLamp(juce::Graphics& g, juce::Rectangle<float> lens, bool lit, float bloom, bool round = true);

// Amber glow spreading from a shape (drawn under or over it).
void drawGlow(juce::Graphics& g, const juce::Path& shape, float radius, float opacity);

// Spun aluminium cap: concentric rings and the light's cross-shaped sheen, centred.
void drawSpunCap(juce::Graphics& g, juce::Point<float> centre, float radius, int seed);

// Engraved text: dark letters with a light edge below (the cut catches the light).
void drawEngravedText(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                      juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour);

// Writes an image as PNG bytes.
juce::MemoryBlock encodePng(const juce::Image& image);

} // namespace ravoassets
