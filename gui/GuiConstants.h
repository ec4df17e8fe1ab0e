#pragma once

// The editor's colours, text styles and picture names, in one place so that the look of
// the product can be read (and changed) without hunting through the drawing code.
#include "gui/AssetManifest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>

namespace vortel
{
namespace colours
{
// The panel's unlit text and lines, and the lit state of the same.
constexpr juce::uint32 panelText = 0xffc1c1c1;
constexpr juce::uint32 panelLit = 0xffffac5c;

// Combo-box text in the running product: the processor sets it on its look-and-feel.
constexpr juce::uint32 comboBoxText = panelLit;

// Outline of the menu frame and of the value bubbles.
constexpr juce::uint32 menuOutline = 0x73969696;

// The corner resizer's icon while the mouse is over it, and otherwise.
constexpr juce::uint32 resizerHover = 0xffd3d3d3;
constexpr juce::uint32 resizerIdle = 0x4cd3d3d3;

// Alpha byte of a menu separator line, drawn in the menu's text colour.
constexpr juce::uint8 separatorAlpha = 0x4c;

constexpr juce::uint32 transparent = 0x00000000;

// Behind the panel picture: the editor, the window and the on-screen keyboard.
constexpr juce::uint32 windowBackground = 0xff2c2c2d;

// The panel's labels by style: page labels, the effects page's "ON" and "FX", the
// module labels by their plate (the echo plate's colour also the style's own).
constexpr juce::uint32 pageLabelText = 0xffd2d2d2;
constexpr juce::uint32 effectsLabelText = 0xffa9afb2;
constexpr juce::uint32 echoModuleLabel = 0xff9c9ea4;
constexpr juce::uint32 phaserModuleLabel = 0xffb8b8b8;
constexpr juce::uint32 otherModuleLabel = 0xff373636;

// The frames: under the panel's selector boxes, and around the top bar's two rows.
constexpr juce::uint32 frameLowerOutline = 0xff333535;
constexpr juce::uint32 boxFrameOutline = 0xff000000;
constexpr juce::uint32 boxFrameFill = 0xff18191a;
constexpr juce::uint32 topBarFrameOutline = 0xff0a0a0b;
constexpr juce::uint32 topBarFrameFill = 0xff232323;

// The top bar's logo and title, and the icons of its links menu.
constexpr juce::uint32 topBarDrawing = 0xffd2d2d2;
constexpr juce::uint32 linksMenuIcon = 0xff202020;

// One framework colour the look-and-feel overrides.
struct ColourSetting
{
    int colourId;
    juce::uint32 argb;
};

// The look-and-feel's colours over the framework's dark scheme, applied in this order;
// every identifier not listed keeps the framework's default.
inline const ColourSetting lookAndFeelColours[] = {
    {juce::PopupMenu::backgroundColourId, transparent},
    {juce::PopupMenu::textColourId, 0xff202020},
    {juce::PopupMenu::highlightedBackgroundColourId, 0xffd2d2d2},
    {juce::PopupMenu::highlightedTextColourId, 0xff151515},
    {juce::PopupMenu::headerTextColourId, 0xff202020},
    {juce::Label::textColourId, 0xff202020},
    {juce::Label::textWhenEditingColourId, 0xff202020},
    {juce::ComboBox::textColourId, 0xffd2d2d2},
    {juce::ComboBox::arrowColourId, 0xffd2d2d2},
    {juce::BubbleComponent::backgroundColourId, 0xf2d2d2d2},
    {juce::BubbleComponent::outlineColourId, menuOutline},
    {juce::TooltipWindow::backgroundColourId, 0xffd2d2d2},
    {juce::TooltipWindow::textColourId, 0xff202020},
    {juce::TextButton::buttonColourId, 0x80d2d2d2},
    {juce::TextButton::buttonOnColourId, 0xff3b3b3b},
    {juce::TextButton::textColourOffId, 0xff000000},
    {juce::TextButton::textColourOnId, 0xff202020},
    {juce::ToggleButton::textColourId, 0xff202020},
    {juce::ToggleButton::tickColourId, 0xff202020},
    {juce::TextEditor::backgroundColourId, transparent},
    {juce::TextEditor::textColourId, 0xff202020},
    {juce::TextEditor::outlineColourId, transparent},
    {juce::TextEditor::focusedOutlineColourId, transparent},
    {juce::TextEditor::highlightColourId, 0xffa1a1a1},
    {juce::TextEditor::highlightedTextColourId, 0xff181818},
    {juce::CaretComponent::caretColourId, 0xff535353},
    {juce::ScrollBar::thumbColourId, 0xffa1a1a1},
    {juce::ListBox::backgroundColourId, transparent},
    {juce::ListBox::textColourId, 0xff202020},
    {juce::Slider::thumbColourId, 0xff788593},
    {juce::Slider::trackColourId, 0xff35495e},
    {juce::Slider::backgroundColourId, 0xff18191a},
};
} // namespace colours

// A text style of the look-and-feel: which embedded face, its height in pixels and the
// extra kerning factor.
struct TextStyle
{
    bool bold;
    float height;
    float kerning;
};

namespace textStyles
{
constexpr TextStyle popupMenu{false, 16.0f, 0.01f};
constexpr TextStyle menuSectionHeader{true, 16.0f, 0.0f};
constexpr TextStyle comboBox{false, 14.0f, 0.01f};
constexpr TextStyle textButton{false, 16.0f, 0.0f};
constexpr TextStyle toggleButton{false, 16.0f, 0.0f};
// Built without a face: the framework resolves it to the platform's default sans-serif.
constexpr TextStyle sliderPopup{false, 14.0f, 0.01f};
} // namespace textStyles

// The height of an item in the pop-up menus of the panel's controls.
namespace menus
{
constexpr int itemHeight = 24;
} // namespace menus

// The two embedded typefaces.
namespace fonts
{
constexpr const char* regularFile = "OpenSans-Regular.ttf";
constexpr const char* boldFile = "OpenSans-Bold.ttf";
} // namespace fonts

// The corner resizer's icon: an embedded SVG document, and the same rounded L-shape as
// text for a build that lacks it.
namespace resizer
{
constexpr const char* iconFile = "corner.svg";
constexpr const char* iconDocument =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">)"
    R"(<path fill="#000000" d="m386.54199 38.43001c-48.11 0-87.028 38.918-87.028 87.028v174.056h-174.056)"
    R"(c-48.11 0-87.028 38.918-87.028 87.028s38.918 87.028 87.028 87.028h261.084c48.11 0 87.028-38.918 )"
    R"(87.028-87.028v-261.084c0-48.137-38.891-87.028-87.028-87.028z"/></svg>)";
} // namespace resizer

// The editor's pictures, decoded once per process by the shared image store, in the
// store's order. Filmstrips hold 129 frames stacked from top to bottom unless noted.
enum class GuiImage
{
    background, // 2400 x 1250, twice the 1200 x 625 design space
    mainKnob,   // filmstrip of 110 x 110 frames
    mainKnob2,  // filmstrip of 94 x 94 frames
    tinyKnob,   // filmstrip of 50 x 54 frames
    syncOn,     // sync button
    syncOff,
    bypassOn, // power button
    bypassOff,
    keysOn, // page button
    keysOff,
    indent, // recess behind the effects modules
    phaser, // effect module panels
    echo,
    overdrive,
    spring,
    phaseKnob, // effect knob filmstrips
    overdriveKnob,
    toneKnob,
    echoKnob,
    springKnob,
    stompOn, // module switch
    stompOff,
    fxOn, // rocker
    fxOff,
    bender,  // bend lever filmstrip
    whiteOn, // key-coloured buttons
    whiteOff,
    yellowOn,
    yellowOff,
    orangeOn,
    orangeOff,
    lfoOn, // wide button
    lfoOff,
    fourWaySwitch,            // 4 frames of 58 x 160
    threeWaySwitch,           // 3 frames of 58 x 160
    threeWaySwitchSmallHoriz, // 3 frames of 160 x 58
    twoWayOff,                // lever switch while off
    twoWayOn,                 // lever switch while on
    slider,                   // fader filmstrip of 104 x 240 frames
    screws,                   // two screws
    logoEmbossed,             // embossed logo
};

constexpr std::size_t numGuiImages = sharedStoreImageCount;
static_assert(static_cast<std::size_t>(GuiImage::logoEmbossed) + 1 == numGuiImages,
              "one picture per store image of the manifest");

// The embedded file of the store's picture at this index (GuiImage order): the manifest
// lists the store's pictures first, in that order.
constexpr const char* guiImageFile(std::size_t index)
{
    return assetManifest[index].name.data();
}

constexpr const char* fileNameOf(GuiImage image)
{
    return guiImageFile(static_cast<std::size_t>(image));
}

static_assert(assetManifest[static_cast<std::size_t>(GuiImage::background)].name == "background.png" &&
                  assetManifest[static_cast<std::size_t>(GuiImage::logoEmbossed)].name == "logo_embossed.png",
              "the manifest lists the store's pictures first, in GuiImage order");
} // namespace vortel
