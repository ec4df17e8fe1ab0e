#pragma once

// Where the editor puts each picture, in the 1200 x 625 design space (pictures are drawn
// at half their pixel size). The art is drawn to agree with these places: switch levers
// stop beside their option labels, fader caps on the scale lines, knob scales on the
// plates around the knobs; the contact sheet composes the panel from them.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ravoassets::layout
{

// Fader travel inside its 52 x 120 frame: the scale marks run from y 13 (value 1) to
// y 102 (value 0), the cap's centre line sits on them.
inline constexpr float faderTopY = 13.0f;
inline constexpr float faderBottomY = 102.0f;

// Lever centres inside the selector frames (design units), frame 0 first. Frame k shows
// the parameter's choice index k, and the option labels list the choices from the last
// index at the top to index 0 at the bottom.
inline constexpr float fourWayY[4] = {64.0f, 47.0f, 30.0f, 13.0f};
inline constexpr float threeWayY[3] = {61.0f, 39.0f, 17.0f};
inline constexpr float twoWayY[2] = {17.0f, 41.0f}; // "2way_off" (lever up), "2way_on"
inline constexpr float horizontalX[3] = {14.0f, 41.0f, 68.0f};

// Effect modules: the panel image is drawn at (5, 0) of its module at half size, so
// module point (x, y) is plate pixel ((x - 5) * 2, y * 2).
inline constexpr float plateOffsetX = 5.0f;
// The face that the grey disabled cover exactly overlays (module 14, 15, 214, 124).
inline const juce::Rectangle<float> plateFace{9.0f, 15.0f, 214.0f, 124.0f};

// A knob filmstrip's geometry in its own pixels: the turning centre and the radii of the
// outer skirt and of the aluminium cap. The panel's scale marks (radius 8.5 to 23.5 around
// a 47-unit knob, 12.5 to 27.5 around a 55-unit one) show outside the skirt.
enum class KnobLook
{
    panel,  // knurled black skirt, spun cap: the panel's knobs
    fluted, // fluted skirt: echo and phaser
    tall,   // a tall cylinder with its side showing: drive
    smooth  // a plain skirt: tone and spring
};

struct KnobDesign
{
    const char* image;
    int frameWidth, frameHeight;
    float cx, cy;
    float skirt, cap;
    KnobLook look;
    juce::Colour skirtColour;
    juce::Colour pointer;
};

const std::vector<KnobDesign>& knobDesigns();
const KnobDesign& knobDesign(const char* image);

struct ModuleKnob
{
    const char* image;
    float x, y; // the knob's top-left in the module
    const char* label;
    juce::Rectangle<float> labelArea; // in the module
};

struct ModuleArt
{
    const char* image; // the plate picture
    const char* title; // engraved on the plate
    juce::Colour face;
    juce::Colour legend; // the colour of the code's labels on this plate
    std::vector<ModuleKnob> knobs;
    bool hasSync; // the echo's sync button at (19, 48)
};

const std::vector<ModuleArt>& modules(); // echo, drive, phaser, spring

} // namespace ravoassets::layout
