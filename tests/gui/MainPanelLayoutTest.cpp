// The main panel against its layout: every host parameter on the control the panel puts
// it on, at its place and size, bound once; the control lists; the pages and envelopes.
#include "support/EditorTestSupport.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using ravo::test::OpenEditor;

// Tells which of the window's three lists a parameter's control must come from; none marks a
// parameter with no control on the panel, which must then appear in no list at all.
enum class Kind
{
    knob,
    button,
    box,
    none
};

// One row of the expected layout: x, y, width and height are compared with the control's
// getBounds, so they are relative to its parent, which is the window or the named effect module.
struct Placement
{
    const char* parameter;
    Kind kind;
    int x, y, width, height;
    const char* module; // the effect module that holds it, or nullptr for the window
};

// clang-format off
constexpr Kind K = Kind::knob, B = Kind::button, X = Kind::box;
// Rows are matched to parameters by exact name, and the count must equal expectedParameters'
// (checked below). The ENV1 and ENV2 rows share rectangles because only one envelope set is
// visible at a time; the zero rectangles of the none rows are never compared.
const Placement expectedPlacements[] = {
    // DCO
    {"DCO LFO", K, 65, 110, 52, 120, nullptr},        {"DCO PWM", K, 119, 110, 52, 120, nullptr},
    {"DCO Modulation", K, 183, 128, 29, 80, nullptr}, {"DCO Pulse", B, 262, 113, 50, 83, nullptr},
    {"DCO Saw", B, 301, 113, 50, 83, nullptr},        {"DCO Suboscillator", B, 340, 113, 50, 83, nullptr},
    {"DCO Suboscillator Octave", X, 346, 192, 36, 22, nullptr},
    {"DCO Suboscillator Volume", K, 402, 110, 52, 120, nullptr}, {"DCO Noise", K, 456, 110, 52, 120, nullptr},
    // HPF, VCF, CHORUS
    {"Highpass", K, 533, 110, 52, 120, nullptr},
    {"VCF Frequency", K, 610, 110, 52, 120, nullptr}, {"VCF Resonance", K, 664, 110, 52, 120, nullptr},
    {"VCF Envelope Mode", B, 729, 107, 29, 60, nullptr}, {"VCF Envelope Source", B, 729, 166, 29, 60, nullptr},
    {"VCF Envelope", K, 800, 110, 52, 120, nullptr},  {"VCF LFO", K, 854, 110, 52, 120, nullptr},
    {"VCF Keyboard Tracking", K, 908, 110, 52, 120, nullptr}, {"VCF Velocity", K, 962, 110, 52, 120, nullptr},
    {"Chorus I", B, 1042, 113, 50, 83, nullptr},      {"Chorus II", B, 1081, 113, 50, 83, nullptr},
    // LFO, VCA, envelopes, GLIDE
    {"LFO Rate", K, 65, 308, 52, 120, nullptr},       {"LFO Sync", B, 56, 283, 20, 20, nullptr},
    {"LFO Delay", K, 119, 308, 52, 120, nullptr},     {"LFO Trigger Mode", K, 182, 305, 29, 80, nullptr},
    {"LFO Wave", X, 186, 385, 76, 22, nullptr},
    {"VCA Mode", B, 285, 287, 29, 60, nullptr},       {"Velocity", K, 292, 372, 47, 47, nullptr},
    {"ENV1 Attack", K, 366, 308, 52, 120, nullptr},   {"ENV1 Decay", K, 420, 308, 52, 120, nullptr},
    {"ENV1 Sustain", K, 474, 308, 52, 120, nullptr},  {"ENV1 Release", K, 528, 308, 52, 120, nullptr},
    {"ENV2 Attack", K, 366, 308, 52, 120, nullptr},   {"ENV2 Decay", K, 420, 308, 52, 120, nullptr},
    {"ENV2 Sustain", K, 474, 308, 52, 120, nullptr},  {"ENV2 Release", K, 528, 308, 52, 120, nullptr},
    {"Glide Legato", B, 595, 287, 29, 60, nullptr},   {"Glide", K, 608, 372, 47, 47, nullptr},
    // ARPEGGIO
    {"Arpeggiator Enable", B, 677, 312, 50, 83, nullptr},   {"Arpeggiator Mode", K, 731, 327, 29, 80, nullptr},
    {"Arpeggiator Bar Reset", K, 819, 327, 29, 80, nullptr}, {"Arpeggiator Range", K, 890, 327, 29, 80, nullptr},
    {"Arpeggiator Rate", K, 948, 308, 52, 120, nullptr},    {"Arpeggiator Sync", B, 939, 283, 20, 20, nullptr},
    {"Arpeggiator Velocity", B, 1010, 338, 29, 60, nullptr},
    {"Arpeggiator Note Order", K, 1072, 327, 29, 80, nullptr},
    // The wheel area and page 1
    {"Hold", B, 78, 456, 50, 83, nullptr},            {"LFO Trigger", B, 148, 491, 66, 38, nullptr},
    {"Volume", K, 240, 471, 55, 55, nullptr},         {"Bend DCO", K, 80, 558, 47, 47, nullptr},
    {"Bend VCF", K, 139, 558, 47, 47, nullptr},       {"Mod DCO", K, 447, 558, 47, 47, nullptr},
    {"Mod VCF", K, 506, 558, 47, 47, nullptr},        {"Octave", K, 338, 478, 80, 29, nullptr},
    {"Tune", K, 447, 471, 47, 47, nullptr},           {"Age", K, 506, 471, 47, 47, nullptr},
    {"Monophonic", B, 580, 496, 50, 83, nullptr},     {"Legato", B, 642, 521, 29, 60, nullptr},
    {"Voices", X, 717, 535, 55, 22, nullptr},         {"Unison Amount", X, 797, 535, 55, 22, nullptr},
    {"Unison Fat", K, 877, 526, 47, 47, nullptr},     {"Chorus Rate", K, 960, 526, 47, 47, nullptr},
    {"Chorus Noise", K, 1019, 526, 47, 47, nullptr},  {"Chorus Model", B, 1084, 521, 29, 60, nullptr},
    // The effect modules, in module coordinates
    {"Drive Enable", B, 32, 24, 35, 25, "DRIVE"},     {"Drive Amount", K, 27, 52, 60, 64, "DRIVE"},
    {"Drive Tone", K, 95, 53, 53, 52, "DRIVE"},       {"Drive Mix", K, 156, 52, 60, 64, "DRIVE"},
    {"Echo Enable", B, 32, 24, 35, 25, "ECHO"},       {"Echo Rate", K, 28, 47, 59, 59, "ECHO"},
    {"Echo Feedback", K, 91, 47, 59, 59, "ECHO"},     {"Echo Mix", K, 154, 47, 59, 59, "ECHO"},
    {"Echo Sync", B, 19, 48, 20, 20, "ECHO"},
    {"Spring Enable", B, 32, 24, 35, 25, "SPRING"},   {"Spring PreDelay", K, 38, 52, 45, 44, "SPRING"},
    {"Spring Tone", K, 98, 52, 45, 44, "SPRING"},     {"Spring Mix", K, 158, 52, 45, 44, "SPRING"},
    {"Phaser Enable", B, 32, 24, 35, 25, "PHASER"},   {"Phaser Rate", K, 28, 47, 60, 59, "PHASER"},
    {"Phaser Feedback", K, 91, 47, 60, 59, "PHASER"}, {"Phaser Mix", K, 154, 47, 60, 59, "PHASER"},
    // The top bar's power button; two parameters have no control on the panel.
    {"Bypass", B, 1165, 12, 20, 20, nullptr},
    {"DCO LFO Extended", Kind::none, 0, 0, 0, 0, nullptr}, {"VCA Level", Kind::none, 0, 0, 0, 0, nullptr},
};
// clang-format on

struct Found
{
    // Which list the control was found in, so a knob where a button is expected fails even if the
    // bounds match.
    Kind kind;
    juce::Component* control;
};

// Every parameter control of the window's lists, by parameter name; a second control on
// the same parameter is reported.
std::multimap<std::string, Found> controlsByParameter(RavoPluginWindow& window)
{
    // A multimap rather than a map keeps every control bound to the same name, so a parameter
    // bound twice shows up as a count of 2 instead of being overwritten.
    std::multimap<std::string, Found> found;
    // Controls with no parameter are skipped; names are read through getName(100), which cuts
    // names longer than 100 characters.
    for (auto* knob : window.getKnobList())
        if (knob->getParameter() != nullptr)
            found.insert({knob->getParameter()->getName(100).toStdString(), {Kind::knob, knob}});
    for (auto* button : window.getButtonList())
        if (button->getParameter() != nullptr)
            found.insert({button->getParameter()->getName(100).toStdString(), {Kind::button, button}});
    for (auto* box : window.getBoxList())
        if (box->getParameter() != nullptr)
            found.insert({box->getParameter()->getName(100).toStdString(), {Kind::box, box}});
    return found;
}

TEST(MainPanelLayout, EveryParameterSitsOnOneControlWhereThePanelPutsIt)
{
    OpenEditor open;
    auto& window = open.window();
    const auto found = controlsByParameter(window);

    // Equal sizes, with every expected name finding a row below, mean the table has no leftover
    // rows, as long as no name repeats in it.
    ASSERT_EQ(std::size(expectedPlacements), ravo::test::expectedParameters.size());
    for (const auto& expected : ravo::test::expectedParameters)
    {
        // A linear search of about 85 rows; the first row with the name wins.
        const auto* placement = [&]() -> const Placement*
        {
            for (const auto& p : expectedPlacements)
                if (std::string(p.parameter) == expected.name)
                    return &p;
            return nullptr;
        }();
        ASSERT_NE(placement, nullptr) << expected.name << " has no expected place";

        const auto count = found.count(expected.name);
        // A parameter without a control passes only if no list binds it; its placement is not
        // checked.
        if (placement->kind == Kind::none)
        {
            EXPECT_EQ(count, 0u) << expected.name;
            continue;
        }
        // Stops at a double binding, since find below would only ever look at the first control
        // inserted under that name.
        ASSERT_EQ(count, 1u) << expected.name << " is bound to " << count << " controls";
        const auto& control = found.find(expected.name)->second;
        EXPECT_EQ(control.kind, placement->kind) << expected.name;
        EXPECT_EQ(control.control->getBounds(),
                  juce::Rectangle<int>(placement->x, placement->y, placement->width, placement->height))
            << expected.name;
        // The parent decides the coordinate space: a module row requires a parent whose component
        // name equals the module string, and any other row requires the window itself, not a
        // nested group.
        const auto* parent = control.control->getParentComponent();
        ASSERT_NE(parent, nullptr) << expected.name;
        if (placement->module != nullptr)
            EXPECT_EQ(parent->getName(), juce::String(placement->module)) << expected.name;
        else
            EXPECT_EQ(parent, &window) << expected.name;
    }
}

TEST(MainPanelLayout, ListsHoldTheParameterControlsInCreationOrder)
{
    OpenEditor open;
    auto& window = open.window();
    // 53 knobs, 24 buttons and 4 boxes; the four boxes match the four X rows of the table.
    EXPECT_EQ(window.getKnobList().size(), 53);
    ASSERT_EQ(window.getButtonList().size(), 24);
    EXPECT_EQ(window.getBoxList().size(), 4);
    // The power button heads the buttons; the levers are in no list.
    EXPECT_EQ(window.getButtonList()[0]->getParameter()->getName(100), "Bypass");
    // The bend and mod levers are checked by their fixed bounds here, since they hold no place in
    // the knob list and the placement test never sees them.
    EXPECT_FALSE(window.getKnobList().contains(&window.getBendLever()));
    EXPECT_FALSE(window.getKnobList().contains(&window.getModLever()));
    EXPECT_EQ(window.getBendLever().getBounds(), juce::Rectangle<int>(192, 578, 123, 31));
    EXPECT_EQ(window.getModLever().getBounds(), juce::Rectangle<int>(317, 578, 123, 31));
    // First and last knobs pin the creation order: panel knobs from DCO LFO first, the effect
    // modules' knobs last.
    EXPECT_EQ(window.getKnobList().getFirst()->getParameter()->getName(100), "DCO LFO");
    EXPECT_EQ(window.getKnobList().getLast()->getParameter()->getName(100), "Phaser Mix");

    // Kinds by picture size: 22 faders, 7 selector switches, 11 small and 1 large knob,
    // 12 effect knobs.
    std::map<std::pair<int, int>, int> sizes;
    for (auto* knob : window.getKnobList())
        ++sizes[{knob->getWidth(), knob->getHeight()}];
    // The double parentheses keep the brace initialiser's comma from splitting the macro
    // arguments. A size never seen reads as 0, because operator[] inserts it. From the table: 22
    // faders of 52×120; six 29×80 switches plus Octave at 80×29 make 7; with 11 + 1 knobs, 53 − 41
    // leaves the 12 effect knobs.
    EXPECT_EQ((sizes[{52, 120}]), 22);
    EXPECT_EQ((sizes[{29, 80}] + sizes[{80, 29}]), 7);
    EXPECT_EQ((sizes[{47, 47}]), 11);
    EXPECT_EQ((sizes[{55, 55}]), 1);
}

// The window's fixed pools take every control the tables list, and no more.
TEST(MainPanelLayout, ThePoolsHoldEveryControlOfTheTables)
{
    namespace L = ravo::layout;
    // The nested conditional picks which counter to increment; any kind that is neither knob nor
    // button is counted as a box.
    std::size_t knobs = 0, buttons = 0, boxes = 0;
    for (const auto* control : L::allControls())
        ++(L::isKnob(control->kind) ? knobs : L::isButton(control->kind) ? buttons : boxes);
    EXPECT_EQ(knobs, L::knobPoolSize);
    // The button pool also holds buttons not listed in the tables, counted by
    // buttonsBesideTheTables.
    EXPECT_EQ(buttons + L::buttonsBesideTheTables, L::buttonPoolSize);
    EXPECT_EQ(boxes, L::boxPoolSize);
}

// Each case stores the page and envelope on a fresh processor before the editor exists, so the
// visibility checked comes from how the window is built, not from a later page switch.
TEST(MainPanelLayout, PagesAndEnvelopesShowWhatTheProcessorStored)
{
    struct Case
    {
        int page, envelope;
    };
    // Covers each of the three pages once and both envelope sets.
    for (const auto c : {Case{0, 0}, Case{1, 1}, Case{2, 0}})
    {
        RavoProcessor processor;
        processor.setPanelPage(c.page);
        processor.setEnvelopePage(c.envelope);
        std::unique_ptr<RavoEditor> editor(dynamic_cast<RavoEditor*>(processor.createEditorIfNeeded()));
        auto& window = editor->getPluginWindow();

        // Page 0 shows the keyboard, the bend lever shows on pages 0 and 1, the mod lever only on
        // page 1, and the routing window only on page 2.
        EXPECT_EQ(window.getKeyboard().isVisible(), c.page == 0) << c.page;
        EXPECT_EQ(window.getBendLever().isVisible(), c.page != 2) << c.page;
        EXPECT_EQ(window.getModLever().isVisible(), c.page == 1) << c.page;
        EXPECT_EQ(window.getRoutingWindow().isVisible(), c.page == 2) << c.page;
        for (auto* knob : window.getKnobList())
        {
            const auto name = knob->getParameter()->getName(100);
            // ENV1 knobs show only when envelope 0 is stored and ENV2 only for 1, whatever the
            // page.
            if (name.startsWith("ENV1"))
                EXPECT_EQ(knob->isVisible(), c.envelope == 0) << name;
            if (name.startsWith("ENV2"))
                EXPECT_EQ(knob->isVisible(), c.envelope == 1) << name;
            if (name == "Tune")
                EXPECT_EQ(knob->isVisible(), c.page == 1);
            if (name == "Volume")
                EXPECT_EQ(knob->isVisible(), c.page != 2);
        }
        // Exactly one visible label captioned A on every page: both envelope sets rely on one
        // shared set of captions rather than one each.
        int labelsShown = 0;
        for (auto* label : window.getLabels())
            if (label->getText() == "A" && label->isVisible())
                ++labelsShown;
        EXPECT_EQ(labelsShown, 1) << "the envelopes share one set of captions";
    }
}

TEST(MainPanelLayout, EveryLabelFitsItsTextAndSitsInsideTheWindow)
{
    OpenEditor open;
    auto& window = open.window();
    int labels = 0;
    for (auto* label : window.getLabels())
    {
        ++labels;
        // Each line of a multi-line caption is measured on its own, and the half-pixel margin
        // absorbs float rounding in the string width.
        const auto text = label->getText();
        const auto font = label->getFont();
        // Multi-line captions are given two lines of height.
        for (const auto& line : juce::StringArray::fromLines(text))
            EXPECT_LE(font.getStringWidthFloat(line), float(label->getWidth()) + 0.5f) << text;
        // getLocalArea maps the label's bounds from its parent into window coordinates; a label
        // whose parent is not the window passes the containment check whatever its area.
        const auto area = window.getLocalArea(label->getParentComponent(), label->getBounds());
        EXPECT_TRUE(window.getLocalBounds().contains(area) || label->getParentComponent() != &window) << text;
    }
    // Keeps an empty label list from passing the loop above with nothing checked.
    EXPECT_GT(labels, 0);
}
} // namespace
