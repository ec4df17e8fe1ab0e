#pragma once

// The generator's pictures, one function per kind of asset. Each returns the finished
// image (or SVG text) at the exact size and frame layout of gui/AssetManifest.h.

#include "ArtKit.h"
#include "PanelLayout.h"
#include "gui/AssetManifest.h"

namespace ravoassets
{

// Knobs (KnobArt.cpp).
float knobAngle(int frame, int frames); // radians clockwise from straight up
juce::Image makeKnob(const char* image);

// Faders, switches, buttons and levers (ControlArt.cpp).
juce::Image makeFader();
juce::Image makeVerticalSelector(int positions); // 4way_switch, 3way_switch
juce::Image makeLeverSwitch(bool on);            // 2way_off, 2way_on
juce::Image makeHorizontalSelector();            // 3way_switch_small_horiz
enum class KeyColour
{
    white,
    yellow,
    orange
};
juce::Image makeKeyButton(KeyColour colour, bool lit);
juce::Image makeSyncButton(bool lit);
juce::Image makeBypassButton(bool lit);
juce::Image makePageButton(bool lit);
juce::Image makeWideButton(bool pressed);
juce::Image makeStompSwitch(bool lit);
juce::Image makeRocker(bool on);
juce::Image makeBender();
juce::Image makeScrewBar();

// Panel, recess and module plates (PanelArt.cpp).
juce::Image makeBackground();
juce::Image makeIndent();
juce::Image makePlate(const layout::ModuleArt& module, const Fonts& fonts);
juce::Image makeEmbossedLogo(const Fonts& fonts);

// Small symbols: the top bar's buttons and the padlocks (IconArt.cpp).
juce::Image makeTopBarIcon(const juce::String& name, bool lit);
juce::Image makePadlockImage(bool locked);

// Vector shapes shared by the SVG documents and the pictures (VectorArt.cpp), each in
// the coordinates of its document's view box.
juce::Path logoPath();               // 1500 x 1500
juce::Path padlockPath(bool locked); // 448 x 512
juce::Path symbolPath(const juce::String& svgName);
juce::String makeSvg(const juce::String& svgName); // the whole document

} // namespace ravoassets
