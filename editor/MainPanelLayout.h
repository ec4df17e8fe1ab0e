#pragma once

// The main panel as data: every section, control, caption, scale number, option label
// and decoration with its place in the 1200 x 625 design space. RavoPluginWindow's
// builder walks these tables in order (the order is the creation order, and so the
// z-order), and the layout test reads them against the pictures' sizes.
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ravo::layout
{
using Rect = juce::Rectangle<int>;

// What a control is; each kind has one picture and one size on screen.
enum class ControlKind
{
    fader,              // "slider.png", 52 x 120
    largeKnob,          // "main_knob.png", 55 x 55
    smallKnob,          // "main_knob2.png", 47 x 47
    fourWaySelector,    // "4way_switch.png", 4 frames, 29 x 80
    threeWaySelector,   // "3way_switch.png", 3 frames, 29 x 80
    horizontalSelector, // "3way_switch_small_horiz.png", 3 frames, 80 x 29
    lever,              // "bender.png" without parameter, 123 x 31
    driveKnob,          // "overdrive_knob.png", 60 x 64
    toneKnob,           // "tone_knob.png", 53 x 52
    echoKnob,           // "echo_knob.png", 59 x 59
    phaserKnob,         // "phase_knob.png", 60 x 59
    springKnob,         // "spring_knob.png", 45 x 44
    whiteKey,           // "white_off.png" / "white_on.png", 50 x 83
    yellowKey,          // "yellow_off.png" / "yellow_on.png"
    orangeKey,          // "orange_off.png" / "orange_on.png"
    leverSwitch,        // "2way_off.png" / "2way_on.png", 29 x 60
    syncButton,         // "sync_off.png" / "sync_on.png", 20 x 20
    wideButton,         // "lfo_on.png" (shown while off) / "lfo_off.png", 66 x 38
    effectSwitch,       // "stomp_off.png" / "stomp_on.png", 35 x 25
    selectorBox         // VortelBox over a RoundedBox frame, given width x 22
};

bool isKnob(ControlKind kind) noexcept;
bool isButton(ControlKind kind) noexcept;
bool isEffectKnob(ControlKind kind) noexcept;

// The picture names of a kind (normal and "on" picture for buttons; the filmstrip and
// its frame count for knobs).
struct KindPictures
{
    const char* normal;
    const char* on; // buttons only
    int frames;     // knobs only
};
KindPictures picturesOf(ControlKind kind) noexcept;

// The size a kind takes on screen: the picture's size halved (selector boxes: 0 x 22).
juce::Point<int> sizeOf(ControlKind kind) noexcept;

enum class LabelStyle
{
    caption,      // 13 bold, centred, ignores clicks
    scaleNumber,  // 9.5 plain, left on a control's left side, right on its right side
    optionLabel,  // 11.5 plain, left unless centred
    smallCaption, // 11.5 bold, centred
    pageLabel,    // 14 plain, centred, rotated a quarter turn counter-clockwise
    effectsLabel, // "ON" 12.5 plain, "FX" 14 bold; centred
    moduleLabel   // 12.5 bold, centred, inside an effect module
};

enum class Align
{
    byStyle,
    left,
    right,
    centred
};

struct LabelLayout
{
    LabelStyle style;
    const char* text;
    Rect bounds;
    Align align = Align::byStyle;
    bool clickable = false;  // an option label whose click selects its option
    bool litWhileOn = false; // a caption lit while its control's parameter is on
};

// The fixed drawings around the controls (section decorations of the toolkit).
enum class DecorationKind
{
    pwmBracket,      // PWMT
    subOscBracket,   // SUBOSCT
    envelopeBracket, // ENVT
    pitchBracket,    // PITCHT
    modBracket,      // MODT
    octaveBracket,   // OCTAVET
    monoLegatoLine,  // MONOLEGATOT
    horizontalLine,  // HORIZONTALT
    extraSeparator,  // ExtraSeparator
    waveformIcon,    // WaveformIcon of the given type
    wheelFrame       // the screws' frame over a lever
};

struct DecorationLayout
{
    DecorationKind kind;
    Rect bounds;
    int waveformType = 0;
    bool clickable = false;
};

// One item of a selector box; an id of 0 is a separator.
struct BoxItem
{
    const char* text;
    int id;
};

// The page group a control and everything around it belong to.
enum class PageGroup
{
    always,    // the upper panel
    wheelArea, // pages 0 and 1
    extraPage, // page 1
    effects    // page 2, inside the routing window's modules
};

// The effect module of the routing window that holds a control (by effect id).
enum class EffectModule
{
    none = -1,
    echo = 0,
    drive = 1,
    phaser = 2,
    spring = 3
};

// On which page of the lower panel the refresh colours a control's scale numbers and
// option labels.
enum class LabelRefresh
{
    always,
    extraPage,
    never
};

enum class ScaleSide
{
    none,
    left,
    right,
    both
};

struct ControlLayout
{
    const char* parameter; // nullptr for the two levers
    ControlKind kind;
    juce::Point<int> position;          // inside the module for the effect controls
    int bubbleMode = 0;                 // knobs: 2 bubble, 4 none
    int bubbleOffsetY = 0;              // knobs: the bubble's offset below the knob's top
    const char* faderCaption = nullptr; // at (x - 10, y - 17, 72, 20)
    ScaleSide scale = ScaleSide::none;  // "0", "5", "10" beside a fader
    int sliderMarks = 0;                // marks beside this fader and the next n - 1
    bool knobMarks = false;
    std::vector<LabelLayout> labels = {};
    std::vector<DecorationLayout> decorations = {};
    Rect clickArea = {};             // an area over the button that clicks it
    Rect boxFrame = {};              // selector boxes: their frame
    int boxWidth = 0;                // selector boxes
    std::vector<BoxItem> items = {}; // selector boxes
    EffectModule module = EffectModule::none;
    LabelRefresh labelRefresh = LabelRefresh::always;
    // Option label i stands for option n - 1 - i (the selectors placed top down).
    bool reversedOptions = false;
    // An option label's click reaches the host as a gesture of its own.
    bool labelClickIsGesture = false;
    // A forced refresh (an envelope switch) colours the option labels and symbols again.
    bool recolourWhenForced = false;
    // The second envelope's parameter whose value the scale shows while that envelope is.
    const char* secondEnvelopeParameter = nullptr;
};

// A section's header colours.
enum class SectionStyle
{
    redHeader = 0,
    blueHeader = 1,
    lightHeader = 2
};

struct SectionLayout
{
    const char* title;
    Rect bounds;
    SectionStyle style;
    bool rightEdge;
    PageGroup page;
    std::vector<ControlLayout> controls;
    // The section shows one of the two envelopes at a time, switched in its header.
    bool switchesEnvelopes = false;
};

// The nine upper sections, in creation order.
const std::vector<SectionLayout>& upperSections();

struct PageButtonLayout
{
    juce::Point<int> position;
    LabelLayout label;
    juce::Point<int> rotationCentre;
};
const std::vector<PageButtonLayout>& pageButtons();

// The wheel area (pages 0 and 1), in creation order.
const std::vector<ControlLayout>& wheelArea();

// Page 1: the controls before its two sections, then the two sections.
const std::vector<ControlLayout>& extraPageControls();
const std::vector<SectionLayout>& extraPageSections();

// Page 2.
inline const juce::Point<int> effectsRockerPosition{117, 501};
const std::vector<LabelLayout>& effectsLabels();
inline const Rect effectsBackgroundBounds{180, 443, 932, 178};
inline const Rect routingWindowBounds{186, 451, 919, 175};

// The effect modules' controls, in the order drive, echo, spring, phaser.
const std::vector<ControlLayout>& effectControls();

// The envelope section's switch and the click area over its header.
inline const Rect envelopeSwitchBounds{495, 252, 16, 20};
inline const Rect envelopeHeaderArea{353, 250, 239, 25};

inline const Rect keyboardBounds{317, 447, 840, 168};

// The top bar.
inline const Rect logoArea{7, 5, 35, 35};
inline const Rect titleArea{44, 16, 80, 15};
inline const Rect presetBoxFrameBounds{438, 8, 322, 29};
inline const Rect rightBoxFrameBounds{1100, 8, 92, 29};
inline const Rect presetBoxBounds{461, 9, 202, 25};

// A top bar button: its top-left corner (its size is its picture's, halved) and its tip.
struct TopBarButtonLayout
{
    juce::Point<int> position;
    const char* tooltip;
};
inline const TopBarButtonLayout previousPresetButton{{440, 9}, "Prev Preset"};
inline const TopBarButtonLayout nextPresetButton{{440, 23}, "Next Preset"};
inline const TopBarButtonLayout savePresetButton{{664, 9}, "Save Preset"};
inline const TopBarButtonLayout deletePresetButton{{696, 9}, "Delete Preset"};
inline const TopBarButtonLayout randomButton{{728, 9}, "Randomizer"};
inline const TopBarButtonLayout notificationsButton{{1105, 12}, "Notifications"};
inline const TopBarButtonLayout optionsButton{{1135, 12}, "Options"};
inline const TopBarButtonLayout powerButton{{1165, 12}, "Bypass"};

// Every control of the panel in creation order (sections, wheel area, page 1, effects),
// for code that walks all of them.
std::vector<const ControlLayout*> allControls();

// The window's fixed pools of controls: every knob kind and the two levers; every button
// kind, the three page buttons and the effects master; the selector boxes. The layout
// test holds these against the tables, and the builder never takes past a pool's end.
inline constexpr std::size_t knobPoolSize = 55;
inline constexpr std::size_t buttonPoolSize = 27;
inline constexpr std::size_t boxPoolSize = 4;
inline constexpr std::size_t buttonsBesideTheTables = 4; // the page buttons, the effects master
} // namespace ravo::layout
