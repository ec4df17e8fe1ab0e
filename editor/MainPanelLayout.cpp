/*
 * Builds the main panel's layout tables as function-local static vectors, so each table is built
 * once on its first call and its references and element addresses stay fixed afterwards. Small
 * helpers in the anonymous namespace fill ControlLayout, LabelLayout and DecorationLayout rows
 * with per-kind defaults such as bubble mode and bubble offset. The with... wrappers copy a row
 * and set one extra field on it. The kind queries map each ControlKind to its knob or button
 * family, its pictures and its on-screen size. allControls flattens the tables into one list of
 * pointers in this order: upper sections, wheel area, page 1 controls, page 1 sections, then
 * effects.
 */
#include "editor/MainPanelLayout.h"

namespace ravo::layout
{
namespace
{
using K = ControlKind;
using S = LabelStyle;
using D = DecorationKind;

// An option label that selects its option when clicked.
LabelLayout option(const char* text, Rect bounds, Align align = Align::byStyle)
{
    // Fills style, text, bounds, alignment and clickable in declaration order and leaves
    // litWhileOn false. Alignment stays byStyle unless the caller passes one, as the VCA Mode and
    // Octave options do with centred.
    return {S::optionLabel, text, bounds, align, true};
}

// The caption helpers below leave alignment at byStyle and both flags false, so these labels take
// no clicks. The LFO TRIG caption is written out in full instead because it needs litWhileOn.
LabelLayout caption(const char* text, Rect bounds)
{
    return {S::caption, text, bounds};
}

LabelLayout smallCaption(const char* text, Rect bounds)
{
    return {S::smallCaption, text, bounds};
}

// Scale numbers get an explicit side: leftNumber for the low end, such as "0" or "-12", and
// rightNumber for the high end, such as "10" or "+12".
LabelLayout leftNumber(const char* text, Rect bounds)
{
    return {S::scaleNumber, text, bounds, Align::left};
}

LabelLayout rightNumber(const char* text, Rect bounds)
{
    return {S::scaleNumber, text, bounds, Align::right};
}

LabelLayout moduleLabel(const char* text, Rect bounds)
{
    return {S::moduleLabel, text, bounds};
}

// The int is passed through unchanged as the icon's waveform type. In these tables clickable is
// true only for the icons on the VCF Envelope Mode and VCA Mode lever switches.
DecorationLayout icon(int type, Rect bounds, bool clickable)
{
    return {D::waveformIcon, bounds, type, clickable};
}

// A fader with its caption, scale and marks.
ControlLayout fader(const char* parameter, int x, int y, const char* captionText,
                    ScaleSide scale = ScaleSide::none, int sliderMarks = 0, int bubbleOffsetY = -164)
{
    // The positional fields are parameter, kind, position, bubbleMode and bubbleOffsetY, and
    // bubbleMode 2 gives the fader a value bubble. The default offset of -164 holds for every
    // fader except VCF Velocity, which passes -167.
    ControlLayout entry{parameter, K::fader, {x, y}, 2, bubbleOffsetY};
    entry.faderCaption = captionText;
    entry.scale = scale;
    // sliderMarks counts this fader and the ones after it. DCO LFO's 2 covers DCO LFO and DCO PWM,
    // and VCF Envelope's 4 covers Envelope, LFO, Keyboard Tracking and Velocity.
    entry.sliderMarks = sliderMarks;
    return entry;
}

// A small or large knob with its caption, two scale numbers and its marks.
ControlLayout knob(const char* parameter, ControlKind kind, int x, int y, std::vector<LabelLayout> labels)
{
    // The bubble offset depends only on the kind: -102 for a large knob and -94 for anything else.
    // Every caller passes smallKnob or largeKnob.
    ControlLayout entry{parameter, kind, {x, y}, 2, kind == K::largeKnob ? -102 : -94};
    // Marks are on for every knob built here. Effect knobs are built by effectKnob instead and
    // keep knobMarks false.
    entry.knobMarks = true;
    entry.labels = std::move(labels);
    return entry;
}

ControlLayout selector(const char* parameter, ControlKind kind, int x, int y, int bubbleMode,
                       std::vector<LabelLayout> labels, std::vector<DecorationLayout> decorations = {})
{
    // bubbleMode comes from the caller: 4 for most selectors and 2 for Arpeggiator Note Order. The
    // offset is -73 for the horizontal Octave selector and -124 for the upright ones. Example of
    // the reversed order: DCO Modulation's labels LFO, MANUAL, ENV1, ENV2 (n = 4) stand for
    // options 3, 2, 1 and 0.
    ControlLayout entry{parameter, kind, {x, y}, bubbleMode, kind == K::horizontalSelector ? -73 : -124};
    // The upright selectors list their options from the top, the highest value first.
    entry.reversedOptions = kind != K::horizontalSelector;
    entry.labels = std::move(labels);
    entry.decorations = std::move(decorations);
    return entry;
}

ControlLayout button(const char* parameter, ControlKind kind, int x, int y,
                     std::vector<LabelLayout> labels = {}, std::vector<DecorationLayout> decorations = {},
                     Rect clickArea = {})
{
    // Buttons keep bubbleMode and bubbleOffsetY at 0. clickArea defaults to an empty rectangle.
    // Only the Pulse, Saw, Sub and Chorus keys pass one, each a 40 x 95 area placed 4 right of and
    // 15 above the key's position, e.g. 262,113 gives 266,98.
    ControlLayout entry{parameter, kind, {x, y}};
    entry.labels = std::move(labels);
    entry.decorations = std::move(decorations);
    entry.clickArea = clickArea;
    return entry;
}

ControlLayout box(const char* parameter, int x, int y, int width, Rect frame, std::vector<BoxItem> items,
                  std::vector<LabelLayout> labels)
{
    // Boxes have no bubble. boxWidth carries their width because sizeOf gives selectorBox a width
    // of 0 and only a height of 22. The items are moved in with their text pointers as given, so
    // those texts must outlive the table (see voiceCountItems).
    ControlLayout entry{parameter, K::selectorBox, {x, y}};
    entry.boxWidth = width;
    entry.boxFrame = frame;
    entry.items = std::move(items);
    entry.labels = std::move(labels);
    return entry;
}

ControlLayout lever(int x, int y, Rect frame, LabelLayout captionLabel,
                    std::vector<DecorationLayout> more = {})
{
    // Levers have no parameter and use bubbleMode 4 with a zero offset, so they show no bubble.
    // The wheel frame is always the first decoration; extra ones, such as the pitch bracket, are
    // appended after it in the order given.
    ControlLayout entry{nullptr, K::lever, {x, y}, 4, 0};
    entry.labels = {captionLabel};
    entry.decorations = {{D::wheelFrame, frame}};
    for (auto& d : more)
        entry.decorations.push_back(d);
    return entry;
}

ControlLayout effectKnob(const char* parameter, ControlKind kind, EffectModule module, int x, int y,
                         int bubbleOffsetY, LabelLayout label)
{
    // Effect knobs pass their own bubble offsets, e.g. -90 for drive knobs and -70 for spring
    // knobs. Each carries exactly one module label, and knobMarks stays false.
    ControlLayout entry{parameter, kind, {x, y}, 2, bubbleOffsetY};
    entry.labels = {label};
    entry.module = module;
    return entry;
}

ControlLayout effectButton(const char* parameter, ControlKind kind, EffectModule module, int x, int y)
{
    // Effect buttons have no labels. Their position is relative to their module, which is why
    // every Enable switch sits at the same (32, 24).
    ControlLayout entry{parameter, kind, {x, y}};
    entry.module = module;
    return entry;
}

// A row with a column set after its other columns.
ControlLayout withLabelRefresh(ControlLayout entry, LabelRefresh refresh)
{
    // These wrappers take the row by value and return the changed copy, so they can wrap a helper
    // call directly inside a table's initializer list.
    entry.labelRefresh = refresh;
    return entry;
}

ControlLayout withGestureClicks(ControlLayout entry)
{
    // Used only on DCO Modulation and LFO Trigger Mode.
    entry.labelClickIsGesture = true;
    return entry;
}

ControlLayout withSecondEnvelope(ControlLayout entry, const char* parameter)
{
    // Set only on ENV1 Attack and ENV1 Release, the two envelope faders that carry a scale.
    entry.secondEnvelopeParameter = parameter;
    return entry;
}

// Short aliases that keep the table rows below on fewer lines.
constexpr auto red = SectionStyle::redHeader;
constexpr auto blue = SectionStyle::blueHeader;
constexpr auto light = SectionStyle::lightHeader;
constexpr auto onExtraPage = LabelRefresh::extraPage;

std::vector<BoxItem> voiceCountItems()
{
    // "6" to "32", ids 1 to 27; the texts live as long as the table.
    static const juce::StringArray texts = []
    {
        juce::StringArray t;
        for (int voices = 6; voices <= 32; ++voices)
            t.add(juce::String(voices));
        return t;
    }();
    // Each call returns a fresh vector, but every call points at the same static texts.
    std::vector<BoxItem> items;
    for (int i = 0; i < texts.size(); ++i)
        items.push_back({texts[i].toRawUTF8(), i + 1});
    return items;
}
} // namespace

bool isKnob(ControlKind kind) noexcept
{
    // True for every kind that picturesOf gives a filmstrip with more than one frame: the fader,
    // both knob sizes, the three selectors, the lever and the five effect knobs.
    switch (kind)
    {
    case K::fader:
    case K::largeKnob:
    case K::smallKnob:
    case K::fourWaySelector:
    case K::threeWaySelector:
    case K::horizontalSelector:
    case K::lever:
    case K::driveKnob:
    case K::toneKnob:
    case K::echoKnob:
    case K::phaserKnob:
    case K::springKnob:
        return true;
    default:
        return false;
    }
}

bool isEffectKnob(ControlKind kind) noexcept
{
    return kind == K::driveKnob || kind == K::toneKnob || kind == K::echoKnob || kind == K::phaserKnob ||
           kind == K::springKnob;
}

bool isButton(ControlKind kind) noexcept
{
    // What remains after the knob kinds and selector boxes are removed: the three keys, the lever
    // switch, and the sync, wide and effect buttons.
    return !isKnob(kind) && kind != K::selectorBox;
}

KindPictures picturesOf(ControlKind kind) noexcept
{
    // Knob kinds return a filmstrip and its frame count with no "on" picture. Button kinds return
    // an off and an on picture with a frame count of 1.
    switch (kind)
    {
    case K::fader:
        return {"slider.png", nullptr, 129};
    case K::largeKnob:
        return {"main_knob.png", nullptr, 129};
    case K::smallKnob:
        return {"main_knob2.png", nullptr, 129};
    case K::fourWaySelector:
        return {"4way_switch.png", nullptr, 4};
    case K::threeWaySelector:
        return {"3way_switch.png", nullptr, 3};
    case K::horizontalSelector:
        return {"3way_switch_small_horiz.png", nullptr, 3};
    case K::lever:
        return {"bender.png", nullptr, 129};
    case K::driveKnob:
        return {"overdrive_knob.png", nullptr, 129};
    case K::toneKnob:
        return {"tone_knob.png", nullptr, 129};
    case K::echoKnob:
        return {"echo_knob.png", nullptr, 129};
    case K::phaserKnob:
        return {"phase_knob.png", nullptr, 129};
    case K::springKnob:
        return {"spring_knob.png", nullptr, 129};
    case K::whiteKey:
        return {"white_off.png", "white_on.png", 1};
    case K::yellowKey:
        return {"yellow_off.png", "yellow_on.png", 1};
    case K::orangeKey:
        return {"orange_off.png", "orange_on.png", 1};
    case K::leverSwitch:
        return {"2way_off.png", "2way_on.png", 1};
    case K::syncButton:
        return {"sync_off.png", "sync_on.png", 1};
    // The lighter picture is shown while the trigger is off.
    case K::wideButton:
        return {"lfo_on.png", "lfo_off.png", 1};
    case K::effectSwitch:
        return {"stomp_off.png", "stomp_on.png", 1};
    case K::selectorBox:
        // Selector boxes have no picture, so they fall through to the null result with zero
        // frames, as any value outside the enumerators would.
        break;
    }
    return {nullptr, nullptr, 0};
}

juce::Point<int> sizeOf(ControlKind kind) noexcept
{
    // The three keys share 50 x 83, and both upright selectors share 29 x 80.
    switch (kind)
    {
    case K::fader:
        return {52, 120};
    case K::largeKnob:
        return {55, 55};
    case K::smallKnob:
        return {47, 47};
    case K::fourWaySelector:
    case K::threeWaySelector:
        return {29, 80};
    case K::horizontalSelector:
        return {80, 29};
    case K::lever:
        return {123, 31};
    case K::driveKnob:
        return {60, 64};
    case K::toneKnob:
        return {53, 52};
    case K::echoKnob:
        return {59, 59};
    case K::phaserKnob:
        return {60, 59};
    case K::springKnob:
        return {45, 44};
    case K::whiteKey:
    case K::yellowKey:
    case K::orangeKey:
        return {50, 83};
    case K::leverSwitch:
        return {29, 60};
    case K::syncButton:
        return {20, 20};
    case K::wideButton:
        return {66, 38};
    case K::effectSwitch:
        return {35, 25};
    case K::selectorBox:
        // Width 0 because a box's width comes from its boxWidth field, e.g. 36 for the sub-octave
        // box and 76 for the LFO wave box.
        return {0, 22};
    }
    // Reached only for a value outside the enumerators, since every listed case returns; the
    // result is 0 x 0.
    return {};
}

// clang-format off
const std::vector<SectionLayout>& upperSections()
{
    // Built once, on the first call. The rows run DCO, HPF, VCF, CHORUS, LFO, VCA, ENV 1, GLIDE
    // and ARPEGGIO in the aggregate order title, bounds, header style, rightEdge, page group,
    // controls. Only ENV 1 passes the trailing true for switchesEnvelopes. The ENV2 faders share
    // the ENV1 positions and have no captions. In the LFO Wave box the {nullptr, 0} items are
    // separators, so ids run 1 to 6 across eight entries.
    static const std::vector<SectionLayout> sections = {
        {"DCO", {52, 54, 468, 190}, red, false, PageGroup::always, {
            fader("DCO LFO", 65, 110, "LFO", ScaleSide::left, 2),
            fader("DCO PWM", 119, 110, "PWM", ScaleSide::right),
            withGestureClicks(selector("DCO Modulation", K::fourWaySelector, 183, 128, 4,
                     {option("LFO", {209, 129, 52, 24}), option("MANUAL", {209, 146, 52, 24}),
                      option("ENV1", {209, 163, 52, 24}), option("ENV2", {209, 180, 52, 24})},
                     {{D::pwmBracket, {144, 85, 144, 62}}})),
            button("DCO Pulse", K::whiteKey, 262, 113, {}, {icon(0, {278, 100, 18, 10}, false)}, {266, 98, 40, 95}),
            button("DCO Saw", K::yellowKey, 301, 113, {}, {icon(1, {317, 100, 17, 10}, false)}, {305, 98, 40, 95}),
            button("DCO Suboscillator", K::orangeKey, 340, 113,
                   {{S::optionLabel, "SUB", {340, 108, 50, 16}, Align::centred}},
                   {icon(2, {356, 100, 18, 10}, false)}, {344, 98, 40, 95}),
            box("DCO Suboscillator Octave", 346, 192, 36, {347, 193, 36, 21}, {{"-12", 1}, {"-24", 2}, {"-36", 3}},
                {smallCaption("OCT", {340, 215, 50, 16})}),
            [] { auto f = fader("DCO Suboscillator Volume", 402, 110, "SUB OSC", ScaleSide::left, 2);
                 // fader() takes no decorations, so the sub-oscillator bracket is set on the
                 // returned row inside an immediately called lambda.
                 f.decorations = {{D::subOscBracket, {364, 85, 65, 32}}};
                 return f; }(),
            fader("DCO Noise", 456, 110, "NOISE", ScaleSide::right),
        }},
        {"HPF", {520, 54, 77, 190}, red, false, PageGroup::always, {
            fader("Highpass", 533, 110, "FREQ", ScaleSide::both, 1),
        }},
        {"VCF", {597, 54, 429, 190}, red, false, PageGroup::always, {
            fader("VCF Frequency", 610, 110, "FREQ", ScaleSide::left, 2),
            fader("VCF Resonance", 664, 110, "RES", ScaleSide::right),
            button("VCF Envelope Mode", K::leverSwitch, 729, 107, {},
                   {icon(3, {759, 120, 18, 10}, true), icon(4, {759, 142, 18, 10}, true),
                    {D::envelopeBracket, {743, 85, 84, 130}}}),
            button("VCF Envelope Source", K::leverSwitch, 729, 166,
                   {option("ENV1", {755, 171, 40, 24}), option("ENV2", {755, 195, 40, 24})}),
            fader("VCF Envelope", 800, 110, "ENV", ScaleSide::left, 4),
            fader("VCF LFO", 854, 110, "LFO"),
            fader("VCF Keyboard Tracking", 908, 110, "KYBD"),
            fader("VCF Velocity", 962, 110, "VEL", ScaleSide::right, 0, -167),
        }},
        {"CHORUS", {1026, 54, 122, 190}, red, true, PageGroup::always, {
            button("Chorus I", K::yellowKey, 1042, 113, {caption("I", {1042, 102, 50, 16})}, {}, {1046, 98, 40, 95}),
            button("Chorus II", K::orangeKey, 1081, 113, {caption("II", {1081, 102, 50, 16})}, {}, {1085, 98, 40, 95}),
        }},
        {"LFO", {52, 250, 224, 190}, red, false, PageGroup::always, {
            fader("LFO Rate", 65, 308, "RATE", ScaleSide::left, 2),
            button("LFO Sync", K::syncButton, 56, 283),
            [] { auto f = fader("LFO Delay", 119, 308, nullptr, ScaleSide::right);
                 // The fader caption is nullptr, so this label takes its place: 72 wide like a
                 // fader caption, but 40 high to fit two lines.
                 f.labels = {caption("DELAY\nTIME", {109, 276, 72, 40})};
                 return f; }(),
            withGestureClicks(selector("LFO Trigger Mode", K::threeWaySelector, 182, 305, 4,
                     {caption("TRIG MODE", {182, 291, 79, 20}), option("AUTO", {208, 310, 63, 24}),
                      option("MANUAL", {208, 332, 63, 24}), option("MODWHEEL", {208, 354, 63, 24})})),
            box("LFO Wave", 186, 385, 76, {186, 386, 76, 21},
                {{"sine", 1}, {"triangle", 2}, {"square", 3}, {nullptr, 0}, {"saw up", 4}, {"saw down", 5},
                 {nullptr, 0}, {"s&h", 6}},
                {smallCaption("WAVE", {186, 409, 76, 16})}),
        }},
        {"VCA", {276, 250, 77, 190}, red, false, PageGroup::always, {
            [] { auto b = button("VCA Mode", K::leverSwitch, 285, 287,
                   {option("ENV1", {312, 300, 34, 16}, Align::centred), option("GATE", {311, 331, 34, 16}, Align::centred)},
                   {icon(3, {319, 289, 18, 10}, true), icon(5, {319, 320, 18, 10}, true)});
                 // VCA Mode is the only row in the tables that sets this.
                 b.recolourWhenForced = true;
                 return b; }(),
            // The velocity scale keeps its plain colour.
            withLabelRefresh(knob("Velocity", K::smallKnob, 292, 372,
                 {caption("VEL", {282, 351, 67, 20}), leftNumber("0", {287, 411, 20, 20}),
                  rightNumber("10", {328, 411, 20, 20})}), LabelRefresh::never),
        }},
        // The two envelopes share one set of places, captions and scales; the window
        // shows one envelope at a time.
        {"ENV 1", {353, 250, 239, 190}, red, false, PageGroup::always, {
            withSecondEnvelope(fader("ENV1 Attack", 366, 308, "A", ScaleSide::left, 4), "ENV2 Attack"),
            fader("ENV1 Decay", 420, 308, "D"),
            fader("ENV1 Sustain", 474, 308, "S"),
            withSecondEnvelope(fader("ENV1 Release", 528, 308, "R", ScaleSide::right), "ENV2 Release"),
            fader("ENV2 Attack", 366, 308, nullptr),
            fader("ENV2 Decay", 420, 308, nullptr),
            fader("ENV2 Sustain", 474, 308, nullptr),
            fader("ENV2 Release", 528, 308, nullptr),
        }, true},
        {"GLIDE", {592, 250, 77, 190}, red, false, PageGroup::always, {
            button("Glide Legato", K::leverSwitch, 595, 287,
                   {option("ALWAYS", {621, 292, 51, 24}), option("LEGATO", {621, 316, 51, 24})}),
            knob("Glide", K::smallKnob, 608, 372,
                 {caption("GLIDE", {598, 351, 67, 20}), leftNumber("0", {603, 411, 20, 20}),
                  rightNumber("10", {644, 411, 20, 20})}),
        }},
        {"ARPEGGIO", {669, 250, 479, 190}, blue, true, PageGroup::always, {
            button("Arpeggiator Enable", K::orangeKey, 677, 312, {caption("ON/OFF", {667, 291, 70, 20})}),
            selector("Arpeggiator Mode", K::fourWaySelector, 731, 327, 4,
                     {caption("MODE", {722, 291, 69, 20}), option("UP", {757, 328, 65, 24}),
                      option("UP & DOWN", {757, 345, 65, 24}), option("DOWN", {757, 362, 65, 24}),
                      option("RANDOM", {757, 379, 65, 24})}),
            selector("Arpeggiator Bar Reset", K::fourWaySelector, 819, 327, 4,
                     {caption("BAR RESET", {809, 291, 69, 20}), option("OFF", {845, 328, 40, 24}),
                      option("1 BAR", {845, 345, 40, 24}), option("2 BARS", {845, 362, 40, 24}),
                      option("4 BARS", {845, 379, 40, 24})}),
            selector("Arpeggiator Range", K::fourWaySelector, 890, 327, 4,
                     {caption("RANGE", {876, 291, 69, 20}), option("1", {916, 328, 40, 24}),
                      option("2", {916, 345, 40, 24}), option("3", {916, 362, 40, 24}),
                      option("4", {916, 379, 40, 24})}),
            fader("Arpeggiator Rate", 948, 308, "RATE", ScaleSide::both, 1),
            button("Arpeggiator Sync", K::syncButton, 939, 283),
            button("Arpeggiator Velocity", K::leverSwitch, 1010, 338,
                   {caption("VELOCITY", {1004, 291, 69, 20}), option("EACH", {1036, 343, 40, 24}),
                    option("LAST", {1036, 368, 40, 24})}),
            selector("Arpeggiator Note Order", K::threeWaySelector, 1072, 327, 2,
                     {caption("ORDER", {1060, 291, 79, 20}), option("PITCH", {1098, 332, 63, 24}),
                      option("PLAY", {1098, 354, 63, 24}), option("CHORD", {1098, 376, 63, 24})}),
        }},
    };
    // The vector is const and static, so the addresses that allControls collects from it stay
    // valid.
    return sections;
}

const std::vector<PageButtonLayout>& pageButtons()
{
    // The KEYS, EXTRA and FX buttons are spaced 56 apart in y. Each label's rotation centre lies
    // 16 right of and 27 below its button's position, e.g. 43,448 gives 59,475.
    static const std::vector<PageButtonLayout> buttons = {
        {{43, 448}, {S::pageLabel, "KEYS", {19, 460, 80, 30}}, {59, 475}},
        {{43, 504}, {S::pageLabel, "EXTRA", {19, 516, 80, 30}}, {59, 531}},
        {{43, 560}, {S::pageLabel, "FX", {19, 572, 80, 30}}, {59, 587}},
    };
    return buttons;
}

const std::vector<ControlLayout>& wheelArea()
{
    // Shown on pages 0 and 1. LFO Trigger's caption is written out in full so it can set
    // litWhileOn and light while the trigger is on. The Bend DCO scale ends at 12 and the other
    // knobs' scales end at 10.
    static const std::vector<ControlLayout> controls = {
        button("Hold", K::yellowKey, 78, 456, {caption("HOLD", {68, 445, 70, 20})}),
        button("LFO Trigger", K::wideButton, 148, 491, {{S::caption, "LFO TRIG", {148, 470, 66, 20}, Align::byStyle, false, true}}),
        knob("Volume", K::largeKnob, 240, 471,
             {caption("VOLUME", {230, 450, 75, 20}), leftNumber("0", {235, 518, 20, 20}),
              rightNumber("10", {285, 518, 20, 20})}),
        knob("Bend DCO", K::smallKnob, 80, 558,
             {caption("DCO", {70, 537, 67, 20}), leftNumber("0", {75, 597, 20, 20}),
              rightNumber("12", {116, 597, 20, 20})}),
        knob("Bend VCF", K::smallKnob, 139, 558,
             {caption("VCF", {129, 537, 67, 20}), leftNumber("0", {134, 597, 20, 20}),
              rightNumber("10", {175, 597, 20, 20})}),
        // The pitch-bend lever; its bracket follows its frame.
        lever(192, 578, {200, 569, 106, 15}, caption("PITCH", {192, 561, 123, 20}),
              {{D::pitchBracket, {117, 546, 138, 17}}}),
    };
    return controls;
}

const std::vector<ControlLayout>& extraPageControls()
{
    // The four knobs here (Mod DCO, Mod VCF, Tune, Age) refresh their labels only on the extra
    // page. Octave is the only horizontal selector, so it gets the -73 offset and keeps its
    // options in order: DOWN, NORMAL, UP.
    static const std::vector<ControlLayout> controls = {
        // The modulation lever; its bracket comes after the "Mod VCF" knob.
        lever(317, 578, {325, 569, 106, 15}, caption("MOD", {317, 561, 123, 20})),
        withLabelRefresh(knob("Mod DCO", K::smallKnob, 447, 558,
             {caption("DCO", {437, 537, 67, 20}), leftNumber("-12", {438, 597, 24, 20}),
              rightNumber("+12", {480, 597, 24, 20})}), onExtraPage),
        [] { auto k = knob("Mod VCF", K::smallKnob, 506, 558,
                           {caption("VCF", {496, 537, 67, 20}), leftNumber("-10", {497, 597, 24, 20}),
                            rightNumber("+10", {539, 597, 24, 20})});
             // knob() takes no decorations, so the bracket and the refresh page are both set on
             // the returned copy.
             k.decorations = {{D::modBracket, {378, 546, 138, 17}}};
             k.labelRefresh = onExtraPage;
             return k; }(),
        selector("Octave", K::horizontalSelector, 338, 478, 4,
                 {caption("OCTAVE\nTRANSPOSE", {339, 443, 80, 40}),
                  option("DOWN", {330, 517, 44, 16}, Align::centred), option("NORMAL", {339, 504, 80, 16}, Align::centred),
                  option("UP", {395, 517, 22, 16}, Align::centred)},
                 {{D::octaveBracket, {351, 498, 56, 23}}}),
        withLabelRefresh(knob("Tune", K::smallKnob, 447, 471,
             {caption("TUNE", {437, 450, 67, 20}), leftNumber("-7", {442, 510, 20, 20}),
              rightNumber("+7", {483, 510, 20, 20})}), onExtraPage),
        // The separator between the wheels and the two sections is made with Age's marks.
        [] { auto k = knob("Age", K::smallKnob, 506, 471,
                           {caption("AGE", {496, 450, 67, 20}), leftNumber("0", {501, 510, 20, 20}),
                            rightNumber("10", {543, 510, 20, 20})});
             k.decorations = {{D::extraSeparator, {315, 446, 4, 162}}};
             k.labelRefresh = onExtraPage;
             return k; }(),
    };
    return controls;
}

const std::vector<SectionLayout>& extraPageSections()
{
    // Both page 1 sections use the light header, and only CHORUS+ sets rightEdge. Voices takes its
    // 27 items from voiceCountItems. Unison Amount lists 1 to 6, each id equal to its text.
    static const std::vector<SectionLayout> sections = {
        {"VOICE CONTROL", {570, 448, 372, 165}, light, false, PageGroup::extraPage, {
            button("Monophonic", K::whiteKey, 580, 496, {caption("MONO", {570, 485, 70, 20})}),
            withLabelRefresh(button("Legato", K::leverSwitch, 642, 521,
                   {caption("LEGATO", {640, 498, 52, 20}), option("OFF", {668, 526, 35, 24}),
                    option("ON", {668, 550, 35, 24})},
                   {{D::monoLegatoLine, {627, 494, 32, 8}}}), onExtraPage),
            box("Voices", 717, 535, 55, {717, 536, 55, 21}, voiceCountItems(),
                {caption("POLYPHONY", {702, 498, 85, 20}), smallCaption("MAX VOICES", {707, 560, 75, 16})}),
            box("Unison Amount", 797, 535, 55, {797, 536, 55, 21},
                {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}},
                {caption("UNISON", {787, 498, 75, 20}), smallCaption("AMOUNT", {797, 560, 55, 16})}),
            [] { auto k = knob("Unison Fat", K::smallKnob, 877, 526,
                               {caption("FAT", {867, 498, 67, 20}), leftNumber("0", {872, 565, 20, 20}),
                                rightNumber("10", {913, 565, 20, 20})});
                 // The short line beside the FAT caption is drawn as this knob's decoration.
                 k.decorations = {{D::horizontalLine, {852, 507, 34, 2}}};
                 k.labelRefresh = onExtraPage;
                 return k; }(),
        }},
        {"CHORUS+", {942, 448, 206, 165}, light, true, PageGroup::extraPage, {
            withLabelRefresh(knob("Chorus Rate", K::smallKnob, 960, 526,
                 {caption("RATE", {950, 498, 67, 20}), leftNumber("0", {955, 565, 20, 20}),
                  rightNumber("10", {996, 565, 20, 20})}), onExtraPage),
            withLabelRefresh(knob("Chorus Noise", K::smallKnob, 1019, 526,
                 {caption("NOISE", {1009, 498, 67, 20}), leftNumber("0", {1014, 565, 20, 20}),
                  rightNumber("10", {1055, 565, 20, 20})}), onExtraPage),
            withLabelRefresh(button("Chorus Model", K::leverSwitch, 1084, 521,
                   {caption("MODEL", {1082, 498, 52, 20}), option("R6", {1110, 526, 35, 24}),
                    option("R60", {1110, 550, 35, 24})}), onExtraPage),
        }},
    };
    return sections;
}

const std::vector<LabelLayout>& effectsLabels()
{
    // The two labels of the effects page, both at byStyle alignment and not clickable.
    static const std::vector<LabelLayout> labels = {
        {S::effectsLabel, "ON", {107, 483, 47, 20}},
        {S::effectsLabel, "FX", {87, 556, 87, 40}},
    };
    return labels;
}

const std::vector<ControlLayout>& effectControls()
{
    using M = EffectModule;
    // Seventeen rows grouped by module in the order drive, echo, spring, phaser. Positions repeat
    // across modules because they are relative to the module, and echo alone adds a sync button.
    static const std::vector<ControlLayout> controls = {
        effectButton("Drive Enable", K::effectSwitch, M::drive, 32, 24),
        effectKnob("Drive Amount", K::driveKnob, M::drive, 27, 52, -90, moduleLabel("DRIVE", {17, 112, 80, 20})),
        effectKnob("Drive Tone", K::toneKnob, M::drive, 95, 53, -78, moduleLabel("TONE", {85, 101, 73, 20})),
        effectKnob("Drive Mix", K::driveKnob, M::drive, 156, 52, -90, moduleLabel("MIX", {146, 112, 80, 20})),
        effectButton("Echo Enable", K::effectSwitch, M::echo, 32, 24),
        effectKnob("Echo Rate", K::echoKnob, M::echo, 28, 47, -85, moduleLabel("RATE", {18, 104, 79, 20})),
        effectKnob("Echo Feedback", K::echoKnob, M::echo, 91, 47, -85, moduleLabel("FEEDBACK", {81, 104, 79, 20})),
        effectKnob("Echo Mix", K::echoKnob, M::echo, 154, 47, -85, moduleLabel("MIX", {144, 104, 79, 20})),
        effectButton("Echo Sync", K::syncButton, M::echo, 19, 48),
        effectButton("Spring Enable", K::effectSwitch, M::spring, 32, 24),
        effectKnob("Spring PreDelay", K::springKnob, M::spring, 38, 52, -70, moduleLabel("PREDELAY", {28, 104, 65, 20})),
        effectKnob("Spring Tone", K::springKnob, M::spring, 98, 52, -70, moduleLabel("TONE", {88, 104, 65, 20})),
        effectKnob("Spring Mix", K::springKnob, M::spring, 158, 52, -70, moduleLabel("MIX", {148, 104, 65, 20})),
        effectButton("Phaser Enable", K::effectSwitch, M::phaser, 32, 24),
        effectKnob("Phaser Rate", K::phaserKnob, M::phaser, 28, 47, -85, moduleLabel("RATE", {18, 104, 80, 20})),
        effectKnob("Phaser Feedback", K::phaserKnob, M::phaser, 91, 47, -85, moduleLabel("FEEDBACK", {81, 104, 80, 20})),
        effectKnob("Phaser Mix", K::phaserKnob, M::phaser, 154, 47, -85, moduleLabel("MIX", {144, 104, 80, 20})),
    };
    return controls;
}
// clang-format on

std::vector<const ControlLayout*> allControls()
{
    // Holds pointers into the static tables, not copies. They stay valid because each table is a
    // function-local static that is not changed after it is built. Page buttons, effects labels
    // and top-bar items are not ControlLayout rows and are left out.
    std::vector<const ControlLayout*> all;
    for (const auto& section : upperSections())
        for (const auto& control : section.controls)
            all.push_back(&control);
    for (const auto& control : wheelArea())
        all.push_back(&control);
    for (const auto& control : extraPageControls())
        all.push_back(&control);
    for (const auto& section : extraPageSections())
        for (const auto& control : section.controls)
            all.push_back(&control);
    for (const auto& control : effectControls())
        all.push_back(&control);
    return all;
}
} // namespace ravo::layout
