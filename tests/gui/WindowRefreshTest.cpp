// The window follows the processor (host automation, MIDI bend, the learn table, the
// pages) on its refresh timer, answers its controls' lock and learn messages, and its
// panel's option labels, page buttons, envelope switch and effects master act on the
// parameters as a click should.
#include "gui/XTestInput.h"
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ravo::test::dispatchMessagesUntil;
using ravo::test::dispatchPendingMessages;
using ravo::test::OpenEditor;

constexpr juce::uint32 unlit = 0xffc1c1c1;
constexpr juce::uint32 lit = 0xffffac5c;

template <typename Control> Control* controlOf(const juce::Array<Control*>& list, const juce::String& name)
{
    for (auto* control : list)
        if (control->getParameter() != nullptr && control->getParameter()->getName(100) == name)
            return control;
    return nullptr;
}

// The panel label with this text whose top-left corner is at (x, y).
vortel::VortelLabel* labelAt(RavoPluginWindow& window, const juce::String& text, int x, int y)
{
    for (auto* label : window.getLabels())
        if (label->getText() == text && label->getX() == x && label->getY() == y)
            return label;
    return nullptr;
}

juce::Colour colourAt(float level)
{
    return juce::Colour(unlit).interpolatedWith(juce::Colour(lit), level);
}

juce::Colour textColourOf(const vortel::VortelLabel& label)
{
    return label.findColour(juce::Label::textColourId);
}

// What the host hears from one parameter.
struct HostView final : juce::AudioProcessorParameter::Listener
{
    explicit HostView(juce::RangedAudioParameter& p) : parameter(p) { parameter.addListener(this); }
    ~HostView() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float) override { events.push_back("set"); }
    void parameterGestureChanged(int, bool starting) override
    {
        events.push_back(starting ? "begin" : "end");
    }
    juce::RangedAudioParameter& parameter;
    std::vector<std::string> events;
};

// Runs one block with the given MIDI through the processor, as the host's audio thread
// would (here on the test's own thread).
void playBlock(RavoProcessor& processor, juce::MidiBuffer midi)
{
    juce::AudioBuffer<float> buffer(2, 256);
    processor.processBlock(buffer, midi);
}

class WindowRefresh : public ::testing::Test
{
protected:
    WindowRefresh()
    {
        open.processor.prepareToPlay(44100.0, 256);
        ravo::test::showOnDesktop(open.view());
        // The first refresh pass, which colours every label set.
        refresh();
    }

    ~WindowRefresh() override { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }

    RavoPluginWindow& window() { return open.window(); }
    const RavoParameters& parameters() { return open.processor.getRavoParameters(); }

    // One pass of the window's refresh timer, run here rather than waited for: how soon a
    // busy machine lets the timer come due is no part of what the window does.
    void refresh() { window().timerCallback(RavoPluginWindow::refreshTimer); }

    // Whether the window shows what done() asks for after its next refresh: the messages
    // already posted are delivered first, then one refresh pass runs.
    bool shownAtNextRefresh(const std::function<bool()>& done)
    {
        dispatchPendingMessages();
        refresh();
        return done();
    }

    // A click on the window at a point of its design space, hit-tested as a real one.
    void clickAt(juce::Point<int> where) { mouse.click(window(), where.toFloat()); }

    OpenEditor open;
    ravo::test::SyntheticMouse mouse;
};

TEST_F(WindowRefresh, AutomationShowsWithinOneRefreshButNotOnAPressedControl)
{
    auto* fader = controlOf(window().getKnobList(), "VCF Frequency");
    ASSERT_NE(fader, nullptr);
    auto* parameter = fader->getParameter();

    // The window's own timer runs the refresh, once per refresh period.
    EXPECT_EQ(window().getTimerInterval(RavoPluginWindow::refreshTimer),
              VortelProcessor::editorRefreshPeriodMs);
    parameter->setValueNotifyingHost(0.8f);
    EXPECT_TRUE(dispatchMessagesUntil([&] { return std::abs(fader->getValue() - 0.8) < 1e-6; },
                                      ravo::test::hungTestLimitMs))
        << fader->getValue();
    parameter->setValueNotifyingHost(0.6f);
    EXPECT_TRUE(shownAtNextRefresh([&] { return std::abs(fader->getValue() - 0.6) < 1e-6; }))
        << fader->getValue();

    // Held by the mouse, the fader keeps its place whatever the host sends.
    const auto centre = fader->getLocalBounds().getCentre().toFloat();
    mouse.down(*fader, centre);
    const double held = fader->getValue();
    parameter->setValueNotifyingHost(0.1f);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_FALSE(shownAtNextRefresh([&] { return fader->getValue() != held; }));
    mouse.up(*fader, centre);
    EXPECT_TRUE(shownAtNextRefresh([&] { return std::abs(fader->getValue() - 0.1) < 1e-6; }));

    // Buttons and boxes follow the same way.
    auto* chorus = controlOf(window().getButtonList(), "Chorus II");
    auto* wave = controlOf(window().getBoxList(), "LFO Wave");
    ASSERT_NE(chorus, nullptr);
    ASSERT_NE(wave, nullptr);
    const bool chorusWasOn = chorus->getToggleState();
    chorus->getParameter()->setValueNotifyingHost(chorusWasOn ? 0.0f : 1.0f);
    wave->getParameter()->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(shownAtNextRefresh([&] { return chorus->getToggleState() != chorusWasOn; }));
    EXPECT_TRUE(shownAtNextRefresh([&] { return wave->getSelectedId() == 6; }));
}

TEST_F(WindowRefresh, ScaleAndOptionLabelsLightAfterTheValue)
{
    auto* dcoLfoLow = labelAt(window(), "0", 59, 195);
    auto* dcoLfoMid = labelAt(window(), "5", 59, 151);
    auto* dcoLfoHigh = labelAt(window(), "10", 59, 106);
    auto* volumeLow = labelAt(window(), "0", 235, 518);
    auto* volumeHigh = labelAt(window(), "10", 285, 518);
    auto* manual = labelAt(window(), "MANUAL", 209, 146);
    auto* lfo = labelAt(window(), "LFO", 209, 129);
    for (auto* label : {dcoLfoLow, dcoLfoMid, dcoLfoHigh, volumeLow, volumeHigh, manual, lfo})
        ASSERT_NE(label, nullptr);

    struct Case
    {
        juce::RangedAudioParameter* parameter;
        float value;
        std::vector<std::pair<vortel::VortelLabel*, float>> levels;
    };
    const std::vector<Case> cases = {
        {parameters().dcoLfo, 0.25f, {{dcoLfoLow, 0.5f}, {dcoLfoMid, 0.5f}, {dcoLfoHigh, 0.0f}}},
        {parameters().dcoLfo, 1.0f, {{dcoLfoLow, 0.0f}, {dcoLfoMid, 0.0f}, {dcoLfoHigh, 1.0f}}},
        {parameters().volume, 0.5f, {{volumeLow, 0.0f}, {volumeHigh, 0.0f}}},
        {parameters().volume, 0.75f, {{volumeLow, 0.0f}, {volumeHigh, 0.5f}}},
        {parameters().volume, 0.0f, {{volumeLow, 1.0f}, {volumeHigh, 0.0f}}},
        // "DCO Modulation" index 2 is "MANUAL", the second label from the top.
        {parameters().dcoModulation, 2.0f / 3.0f, {{manual, 1.0f}, {lfo, 0.0f}}},
        {parameters().dcoModulation, 1.0f, {{manual, 0.0f}, {lfo, 1.0f}}},
    };
    for (const auto& c : cases)
    {
        c.parameter->setValueNotifyingHost(c.value);
        for (const auto& [label, level] : c.levels)
        {
            const auto expected = colourAt(level);
            EXPECT_TRUE(shownAtNextRefresh([&] { return textColourOf(*label) == expected; }))
                << c.parameter->getName(50) << " at " << c.value << ": label \"" << label->getText()
                << "\" shows " << textColourOf(*label).toDisplayString(true) << ", expected "
                << expected.toDisplayString(true);
        }
    }
}

TEST_F(WindowRefresh, MidiPitchBendMovesTheLeverAndTheLeverSpringsBack)
{
    auto& bend = window().getBendLever();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 16383), 0);
    playBlock(open.processor, midi);
    EXPECT_TRUE(shownAtNextRefresh([&] { return bend.getValue() > 0.999; })) << bend.getValue();

    midi.clear();
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 0), 0);
    playBlock(open.processor, midi);
    EXPECT_TRUE(shownAtNextRefresh([&] { return bend.getValue() < 0.001; })) << bend.getValue();

    // Dragging the lever from its centre bends the engine; letting go centres both.
    midi.clear();
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 8192), 0);
    playBlock(open.processor, midi);
    EXPECT_TRUE(shownAtNextRefresh([&] { return std::abs(bend.getValue() - 0.5) < 1e-6; }));
    const auto grip = bend.getLocalBounds().getCentre().toFloat();
    mouse.down(bend, grip);
    mouse.dragTo(bend, grip + juce::Point<float>(40.0f, 0.0f));
    EXPECT_GT(open.processor.getPitchBend(), 0.0f);
    mouse.up(bend, grip + juce::Point<float>(40.0f, 0.0f));
    EXPECT_FLOAT_EQ(open.processor.getPitchBend(), 0.0f);
    EXPECT_TRUE(shownAtNextRefresh([&] { return std::abs(bend.getValue() - 0.5) < 1e-6; }));
}

TEST_F(WindowRefresh, OptionLabelsSelectTheirOptionWithOrWithoutAGesture)
{
    struct Case
    {
        int page;
        const char* text;
        juce::Point<int> topLeft;
        const char* parameter;
        int index;
        bool gesture;
    };
    const Case cases[] = {
        {0, "MANUAL", {209, 146}, "DCO Modulation", 2, true},
        {0, "LFO", {209, 129}, "DCO Modulation", 3, true},
        {0, "MODWHEEL", {208, 354}, "LFO Trigger Mode", 0, true},
        {0, "ENV2", {755, 195}, "VCF Envelope Source", 1, false},
        {0, "GATE", {311, 331}, "VCA Mode", 1, false},
        {0, "PITCH", {1098, 332}, "Arpeggiator Note Order", 2, false},
        {0, "4 BARS", {845, 379}, "Arpeggiator Bar Reset", 0, false},
        {1, "UP", {395, 517}, "Octave", 2, false},
        {1, "ON", {668, 550}, "Legato", 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        open.processor.setPanelPage(c.page);
        window().updatePageVisibility();
        auto* parameter = parameters().find(c.parameter);
        ASSERT_NE(parameter, nullptr);
        // Start from another option so that the click shows.
        parameter->setValueNotifyingHost(c.index == 0 ? 1.0f : 0.0f);
        auto* label = labelAt(window(), c.text, c.topLeft.x, c.topLeft.y);
        ASSERT_NE(label, nullptr);

        HostView host(*parameter);
        clickAt(label->getBounds().getCentre());
        EXPECT_EQ(juce::roundToInt(parameter->convertFrom0to1(parameter->getValue())), c.index);
        const std::vector<std::string> expected =
            c.gesture ? std::vector<std::string>{"begin", "set", "end"} : std::vector<std::string>{"set"};
        EXPECT_EQ(host.events, expected);
        // The label clicked is the one that lights.
        EXPECT_TRUE(shownAtNextRefresh([&] { return textColourOf(*label) == juce::Colour(lit); }));
    }

    // The waveform symbols of the envelope-mode switch select its options as well.
    auto* mode = parameters().vcfEnvelopeMode;
    mode->setValueNotifyingHost(0.0f);
    clickAt({768, 147});
    EXPECT_EQ(mode->getValue(), 1.0f);
    clickAt({768, 125});
    EXPECT_EQ(mode->getValue(), 0.0f);
}

TEST_F(WindowRefresh, PageButtonsAndTheEnvelopeSwitchChangeWhatIsShown)
{
    auto* extraLabel = labelAt(window(), "EXTRA", 19, 516);
    ASSERT_NE(extraLabel, nullptr);
    clickAt({59, 531});
    EXPECT_EQ(open.processor.getPanelPage(), 1);
    EXPECT_TRUE(window().getModLever().isVisible());
    EXPECT_FALSE(window().getKeyboard().isVisible());
    EXPECT_TRUE(shownAtNextRefresh([&] { return textColourOf(*extraLabel) == juce::Colour(lit); }));

    clickAt({59, 587});
    EXPECT_EQ(open.processor.getPanelPage(), 2);
    EXPECT_TRUE(window().getRoutingWindow().isVisible());
    EXPECT_FALSE(window().getModLever().isVisible());

    clickAt({59, 475});
    EXPECT_EQ(open.processor.getPanelPage(), 0);
    EXPECT_TRUE(window().getKeyboard().isVisible());

    // Two clicks on the envelope switch come back to the first envelope.
    auto* attack1 = controlOf(window().getKnobList(), "ENV1 Attack");
    auto* attack2 = controlOf(window().getKnobList(), "ENV2 Attack");
    ASSERT_NE(attack1, nullptr);
    ASSERT_NE(attack2, nullptr);
    clickAt({503, 262});
    EXPECT_EQ(open.processor.getEnvelopePage(), 1);
    EXPECT_TRUE(attack2->isVisible());
    EXPECT_FALSE(attack1->isVisible());
    // The envelope's scale shows the second envelope's attack at once.
    parameters().env1Attack->setValueNotifyingHost(0.0f);
    parameters().env2Attack->setValueNotifyingHost(1.0f);
    auto* attackTop = labelAt(window(), "10", 360, 304);
    ASSERT_NE(attackTop, nullptr);
    EXPECT_TRUE(shownAtNextRefresh([&] { return textColourOf(*attackTop) == juce::Colour(lit); }));
    clickAt({503, 262});
    EXPECT_EQ(open.processor.getEnvelopePage(), 0);
    EXPECT_TRUE(attack1->isVisible());
    EXPECT_EQ(textColourOf(*attackTop), juce::Colour(unlit));
}

TEST_F(WindowRefresh, TheEffectsMasterRestoresWhatItSwitchedOff)
{
    open.processor.setPanelPage(2);
    window().updatePageVisibility();
    auto& p = parameters();
    juce::RangedAudioParameter* enables[] = {p.driveEnable, p.phaserEnable, p.echoEnable, p.springEnable};
    auto states = [&]
    {
        std::vector<bool> on;
        for (auto* enable : enables)
            on.push_back(enable->getValue() >= 0.5f);
        return on;
    };
    const juce::Point<int> rocker{117 + 13, 501 + 32};

    // Nothing remembered and everything off: on switches all four on.
    for (auto* enable : enables)
        enable->setValueNotifyingHost(0.0f);
    EXPECT_TRUE(shownAtNextRefresh([&] { return !window().getRoutingWindow().getModule(0).enabledState; }));
    clickAt(rocker);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));

    // Drive and echo on: off and on again brings back exactly those two.
    p.phaserEnable->setValueNotifyingHost(0.0f);
    p.springEnable->setValueNotifyingHost(0.0f);
    dispatchPendingMessages();
    refresh();
    HostView drive(*p.driveEnable);
    clickAt(rocker);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false}));
    clickAt(rocker);
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(drive.events, (std::vector<std::string>{"set", "set"}));
    // The switched-off effects' modules are greyed, the others not. Both are asked of the
    // same pass: a late pass from the all-off moment would grey every module.
    auto& routing = window().getRoutingWindow();
    EXPECT_TRUE(shownAtNextRefresh(
        [&]
        {
            return routing.getModule(2).disabledLayer.isVisible() &&
                   !routing.getModule(0).disabledLayer.isVisible();
        }));
}

TEST_F(WindowRefresh, LocksAndMidiLearnFromTheKnobMenusReachTheProcessor)
{
    auto* resonance = controlOf(window().getKnobList(), "VCF Resonance");
    auto* glide = controlOf(window().getKnobList(), "Glide");
    auto* voices = controlOf(window().getBoxList(), "Voices");
    ASSERT_NE(resonance, nullptr);
    ASSERT_NE(glide, nullptr);
    ASSERT_NE(voices, nullptr);

    // Locks, knobs first whatever the order of locking; the text joins them with "|".
    voices->dispatchLockAction(5); // the box menu's "Lock"
    resonance->handleKnobMenuResult(vortel::VortelKnob::lockItem);
    dispatchPendingMessages();
    // The power button is held locked, so "Bypass" stays out of preset loads.
    EXPECT_EQ(open.processor.getLockedParameters(), juce::StringArray({"VCF Resonance", "Bypass", "Voices"}));
    EXPECT_EQ(open.processor.getParameterLockText(), "VCF Resonance|Bypass|Voices");
    glide->handleKnobMenuResult(vortel::VortelKnob::lockAllItem);
    dispatchPendingMessages();
    EXPECT_TRUE(glide->locked);
    EXPECT_TRUE(open.processor.getLockedParameters().contains("DCO LFO"));
    glide->handleKnobMenuResult(vortel::VortelKnob::unlockAllItem);
    dispatchPendingMessages();
    EXPECT_FALSE(resonance->locked);
    EXPECT_EQ(open.processor.getParameterLockText(), "");

    // Learning, then a controller arriving in a block: the parameter follows it.
    const int resonanceIndex = resonance->getParameter()->getParameterIndex();
    resonance->handleKnobMenuResult(vortel::VortelKnob::learnItem);
    dispatchPendingMessages();
    EXPECT_EQ(open.processor.getMidiLearnParameterIndex(), resonanceIndex);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 127), 0);
    playBlock(open.processor, midi);
    EXPECT_EQ(open.processor.getMidiLearnParameterIndex(), -1);
    EXPECT_EQ(open.processor.getMidiLearnController(resonanceIndex), 20);
    EXPECT_FLOAT_EQ(resonance->getParameter()->getValue(), 1.0f);
    midi.clear();
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 0), 0);
    playBlock(open.processor, midi);
    EXPECT_FLOAT_EQ(resonance->getParameter()->getValue(), 0.0f);
    // The knob shows what it learned, and "Remove CC" forgets it.
    EXPECT_TRUE(shownAtNextRefresh([&] { return resonance->midiLearnState == 2; }));
    EXPECT_EQ(resonance->midiLearnController, 20);
    resonance->handleKnobMenuResult(vortel::VortelKnob::removeControllerItem);
    dispatchPendingMessages();
    EXPECT_EQ(open.processor.getMidiLearnController(resonanceIndex), -1);
    EXPECT_FALSE(resonance->midiLearnRemovePending);
    EXPECT_EQ(resonance->midiLearnController, -1);

    // Learning on two knobs: the later one in the list wins; cancelling clears it.
    resonance->handleKnobMenuResult(vortel::VortelKnob::learnItem);
    glide->handleKnobMenuResult(vortel::VortelKnob::learnItem);
    dispatchPendingMessages();
    const int first = window().getKnobList().indexOf(resonance) < window().getKnobList().indexOf(glide)
                          ? glide->getParameter()->getParameterIndex()
                          : resonanceIndex;
    EXPECT_EQ(open.processor.getMidiLearnParameterIndex(), first);
    glide->handleKnobMenuResult(vortel::VortelKnob::stopLearningItem);
    dispatchPendingMessages();
    EXPECT_EQ(open.processor.getMidiLearnParameterIndex(), -1);
}

TEST_F(WindowRefresh, LockAndMidiLearnEditsTellTheHostTheStateChanged)
{
    auto* resonance = controlOf(window().getKnobList(), "VCF Resonance");
    ASSERT_NE(resonance, nullptr);
    ravo::test::StateEditCounter edits(open.processor);
    const auto menu = [&](int item)
    {
        resonance->handleKnobMenuResult(item);
        dispatchPendingMessages();
        return edits.count;
    };

    // Each edit that changes what a save keeps is announced once; one that changes
    // nothing (locking all twice, asking to learn, cancelling, forgetting a controller the
    // knob does not have) is not.
    EXPECT_EQ(menu(vortel::VortelKnob::lockItem), 1);
    EXPECT_EQ(menu(vortel::VortelKnob::lockAllItem), 2);
    EXPECT_EQ(menu(vortel::VortelKnob::lockAllItem), 2);
    EXPECT_EQ(menu(vortel::VortelKnob::unlockAllItem), 3);
    EXPECT_EQ(menu(vortel::VortelKnob::learnItem), 3);
    EXPECT_EQ(menu(vortel::VortelKnob::stopLearningItem), 3);
    EXPECT_EQ(menu(vortel::VortelKnob::removeControllerItem), 3);

    // The controller that answers a learning request arrives on the audio thread; the
    // host hears of it from the message thread.
    EXPECT_EQ(menu(vortel::VortelKnob::learnItem), 3);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, 64), 0);
    playBlock(open.processor, midi);
    ASSERT_EQ(open.processor.getMidiLearnController(resonance->getParameter()->getParameterIndex()), 21);
    EXPECT_TRUE(dispatchMessagesUntil([&] { return edits.count == 4; }, ravo::test::hungTestLimitMs));

    EXPECT_EQ(menu(vortel::VortelKnob::removeControllerItem), 5);
}

TEST(WindowLocks, StoredLocksShowOnTheControlsASecondAfterOpening)
{
    OpenEditor open;
    // One name no control carries: it locks nothing.
    open.processor.setLockedParameters({"Glide", "Chorus II", "Unison Amount", "No Such Thing"});
    auto* glide = controlOf(open.window().getKnobList(), "Glide");
    auto* chorus = controlOf(open.window().getButtonList(), "Chorus II");
    auto* unison = controlOf(open.window().getBoxList(), "Unison Amount");
    ASSERT_NE(glide, nullptr);
    EXPECT_FALSE(glide->locked);
    EXPECT_EQ(open.window().getTimerInterval(RavoPluginWindow::lockTimer), 1000);
    EXPECT_TRUE(dispatchMessagesUntil([&] { return glide->locked; }, ravo::test::hungTestLimitMs));
    EXPECT_TRUE(chorus->locked);
    EXPECT_TRUE(unison->locked);
    EXPECT_TRUE(unison->randomLocked);
    int lockedKnobs = 0;
    for (auto* knob : open.window().getKnobList())
        lockedKnobs += knob->locked ? 1 : 0;
    EXPECT_EQ(lockedKnobs, 1);
}

TEST_F(WindowRefresh, SyncSwitchesMakeTheRateKnobsStepAndAgeThickensTheGrain)
{
    auto* lfoRate = controlOf(window().getKnobList(), "LFO Rate");
    auto* echoRate = controlOf(window().getKnobList(), "Echo Rate");
    ASSERT_NE(lfoRate, nullptr);
    ASSERT_NE(echoRate, nullptr);

    parameters().lfoSync->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(shownAtNextRefresh([&] { return std::abs(lfoRate->getInterval() - 1.0 / 22.0) < 1e-12; }));
    parameters().lfoSync->setValueNotifyingHost(0.0f);
    EXPECT_TRUE(shownAtNextRefresh([&] { return lfoRate->getInterval() < 1e-6; }));

    // The echo's knob changes only while its page is shown.
    const double echoInterval = echoRate->getInterval();
    parameters().echoSync->setValueNotifyingHost(echoInterval < 1e-6 ? 1.0f : 0.0f);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_FALSE(shownAtNextRefresh([&] { return echoRate->getInterval() != echoInterval; }));
    parameters().echoSync->setValueNotifyingHost(1.0f);
    open.processor.setPanelPage(2);
    window().updatePageVisibility();
    EXPECT_TRUE(shownAtNextRefresh([&] { return std::abs(echoRate->getInterval() - 0.05) < 1e-12; }));

    // "Age" from 0 to 1: the grain from 0.005 to 0.11 dots per pixel.
    const auto& texture = window().getTextureOverlay();
    parameters().age->setValueNotifyingHost(0.0f);
    EXPECT_TRUE(shownAtNextRefresh([&] { return std::abs(texture.density - 0.005f) < 1e-6f; }));
    parameters().age->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(shownAtNextRefresh([&] { return std::abs(texture.density - 0.11f) < 1e-6f; }));
}
} // namespace
