// The parameter knob on a real processor: drags as one host gesture, wheel steps and
// resets without one, the menu's items and messages, the value bubbles, and closing the
// window while a menu or a bubble is still pending.
#include "gui/VortelKnob.h"
#include "core/RavoProcessor.h"
#include "gui/ActionMessages.h"
#include "gui/ParameterBinding.h"
#include "gui/XTestInput.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using vortel::GuiImage;
using vortel::VortelKnob;

namespace
{
// What the host sees: gestures and value changes, each change with the number of
// gestures open when it arrived.
struct HostRecorder final : juce::AudioProcessorListener
{
    struct Change
    {
        int index;
        float value;
        int openGestures;
    };

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back({index, value, openGestures});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override
    {
        ++begins;
        ++openGestures;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override
    {
        ++ends;
        --openGestures;
    }

    bool anyChangeInsideGesture() const
    {
        for (const auto& change : changes)
            if (change.openGestures != 0)
                return true;
        return false;
    }

    std::vector<Change> changes;
    int begins = 0, ends = 0, openGestures = 0;
};

// The editor window's side of a knob: the window's own bindings write the parameter
// (gestures around drags, every value change to the host); the action messages are
// collected.
struct WindowListener final : juce::ActionListener
{
    void actionListenerCallback(const juce::String& message) override { messages.add(message); }

    vortel::ControlBindings bindings;
    juce::StringArray messages;
};

// The panel in its 1200 x 625 design space, shown through an editor that scales it.
struct Panel final : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff2c2c2d)); }
};

struct Editor final : juce::Component
{
    Editor(juce::LookAndFeel& lookAndFeel, float scale)
    {
        setLookAndFeel(&lookAndFeel);
        panel.setLookAndFeel(&lookAndFeel);
        panel.setBounds(0, 0, 1200, 625);
        panel.setTransform(juce::AffineTransform::scale(scale));
        addAndMakeVisible(panel);
        setSize(static_cast<int>(1200 * scale), static_cast<int>(625 * scale));
    }
    ~Editor() override
    {
        knobs.clear();
        panel.setLookAndFeel(nullptr);
        setLookAndFeel(nullptr);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    Panel panel;
    std::vector<std::unique_ptr<VortelKnob>> knobs;
};

// A bubble lives only until its hide timer, due half a second after the knob starts it,
// and a busy machine may take longer than that over the synthetic input that follows.
// Called after the knob's own handler, this pushes the timer it has just started out of
// the test's way; it never starts one the knob did not.
void holdHideTimer(juce::Timer* hideTimer)
{
    if (hideTimer != nullptr && hideTimer->isTimerRunning())
        hideTimer->startTimer(ravo::test::hungTestLimitMs);
}

class KnobTest : public ::testing::Test
{
protected:
    KnobTest() { processor.addListener(&host); }
    ~KnobTest() override
    {
        editor.reset();
        processor.removeListener(&host);
    }

    void openEditor(float scale = 1.0f)
    {
        editor = std::make_unique<Editor>(processor.getLookAndFeel(), scale);
        ravo::test::showOnDesktop(*editor);
    }

    // A knob placed as the main panel places its controls: mode and bubble offset first,
    // then the parameter and filmstrip, then the half-size scale.
    VortelKnob& addKnob(juce::RangedAudioParameter* parameter, GuiImage image, int frames, int x, int y,
                        int bubbleMode, float bubbleOffsetY)
    {
        auto knob = std::make_unique<VortelKnob>(parameter != nullptr ? parameter->getName(50) : "knob");
        knob->setBubbleMode(bubbleMode, &editor->panel);
        knob->setBubbleOffset(0.0f, bubbleOffsetY);
        knob->setPopupPlacement(2);
        knob->setBubbleAlpha(0.95f);
        knob->attachParameter(parameter, processor.getSharedData()->getImage(image), frames, x, y);
        editor->panel.addAndMakeVisible(*knob);
        knob->setImageScale(2);
        knob->addListeners(&window.bindings, &window);
        editor->knobs.push_back(std::move(knob));
        ravo::test::dispatchPendingMessages();
        return *editor->knobs.back();
    }

    VortelKnob& addFader(juce::RangedAudioParameter* parameter)
    {
        return addKnob(parameter, GuiImage::slider, 129, 610, 110, VortelKnob::bubbleKnobMode, -164.0f);
    }

    juce::RangedAudioParameter* vcfFrequency() { return processor.getRavoParameters().vcfFrequency; }
    juce::RangedAudioParameter* lfoTriggerMode() { return processor.getRavoParameters().lfoTriggerMode; }

    static juce::Point<float> centreOf(const juce::Component& c)
    {
        return c.getLocalBounds().getCentre().toFloat();
    }

    static void typeText(juce::Component& target, const juce::String& text)
    {
        for (auto c : text)
            ravo::test::pressKey(target, juce::KeyPress(static_cast<int>(c), juce::ModifierKeys(), c));
    }

    RavoProcessor processor;
    HostRecorder host;
    WindowListener window;
    std::unique_ptr<Editor> editor;
    ravo::test::SyntheticMouse mouse;
};

//==============================================================================
struct DragCase
{
    const char* name;
    float windowScale;
    double expectedRise;

    friend void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }
};

class KnobDrag : public KnobTest, public ::testing::WithParamInterface<DragCase>
{
};

// 250 pixels of movement cover the whole range in the panel's own coordinates, so a
// window shown at twice the size needs twice the movement on screen.
TEST_P(KnobDrag, UpwardDragIsOneGestureCoveringHalfTheRangePer125PanelPixels)
{
    const auto& c = GetParam();
    openEditor(c.windowScale);
    vcfFrequency()->setValue(0.2f);
    auto& knob = addFader(vcfFrequency());
    knob.updateFromParameter();
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(610, 110, 52, 120)) << "the fader's on-screen size";

    const auto start = editor->getLocalPoint(&knob, centreOf(knob));
    mouse.down(*editor, start);
    mouse.dragTo(*editor, start.translated(0.0f, -60.0f));
    mouse.dragTo(*editor, start.translated(0.0f, -125.0f));
    mouse.up(*editor, start.translated(0.0f, -125.0f));

    EXPECT_NEAR(vcfFrequency()->getValue(), 0.2 + c.expectedRise, 1.0e-5);
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    ASSERT_FALSE(host.changes.empty());
    for (const auto& change : host.changes)
        EXPECT_EQ(change.openGestures, 1) << "every drag value travels inside the gesture";
    EXPECT_EQ(knob.getFrameIndex(), static_cast<int>(knob.getValue() * 128.0));
}

INSTANTIATE_TEST_SUITE_P(WindowScales, KnobDrag,
                         ::testing::Values(DragCase{"DesignSize", 1.0f, 0.5},
                                           DragCase{"DoubleSize", 2.0f, 0.25}),
                         ::testing::PrintToStringParamName());

//==============================================================================
TEST_F(KnobTest, ChoiceKnobLandsOnEveryChoiceAndItsWheelWrapsWithoutGestures)
{
    openEditor();
    auto* parameter = lfoTriggerMode();
    ASSERT_EQ(parameter->getNumSteps(), 3);
    auto& knob =
        addKnob(parameter, GuiImage::threeWaySwitch, 3, 182, 305, VortelKnob::noDisplayMode, -124.0f);
    knob.setFrameSourceParameter(parameter);
    EXPECT_EQ(knob.getBounds().getWidth(), 29);
    EXPECT_EQ(knob.getBounds().getHeight(), 80);

    // Every choice shows as itself: the slider's steps sit on the choices.
    for (int index = 0; index < 3; ++index)
    {
        parameter->setValue(parameter->convertTo0to1(static_cast<float>(index)));
        knob.updateFromParameter();
        EXPECT_DOUBLE_EQ(knob.getValue(), parameter->getValue()) << "choice " << index;
        EXPECT_EQ(knob.getFrameIndex(), index);
    }

    parameter->setValue(0.0f);
    knob.updateFromParameter();
    const auto indexNow = [parameter]
    { return juce::roundToInt(parameter->convertFrom0to1(parameter->getValue())); };

    struct Step
    {
        float deltaY;
        int expectedIndex;
    };
    // Up through the choices, past the last back to the first; a wheel event without
    // vertical movement steps down, below the first to the last.
    for (const auto& [deltaY, expectedIndex] : {Step{0.5f, 1}, Step{0.1f, 2}, Step{2.0f, 0}, Step{0.0f, 2}})
    {
        mouse.wheel(knob, centreOf(knob), deltaY);
        ravo::test::dispatchMessagesUntil([&] { return indexNow() == expectedIndex; },
                                          ravo::test::hungTestLimitMs);
        EXPECT_EQ(indexNow(), expectedIndex) << "wheel " << deltaY;
        EXPECT_EQ(knob.getFrameIndex(), expectedIndex);
    }
    EXPECT_EQ(host.begins, 0);
    EXPECT_EQ(host.ends, 0);
    EXPECT_EQ(host.changes.size(), 4u);
}

TEST_F(KnobTest, WheelAndDoubleClickResetReachTheHostOutsideAnyGesture)
{
    openEditor();
    vcfFrequency()->setValue(0.2f);
    auto& knob = addFader(vcfFrequency());
    knob.updateFromParameter();

    mouse.wheel(knob, centreOf(knob), 0.5f);
    EXPECT_NEAR(vcfFrequency()->getValue(), 0.2 + 0.5 * 0.15, 1.0e-5);
    EXPECT_EQ(host.begins, 0);
    ASSERT_EQ(host.changes.size(), 1u);

    mouse.doubleClick(knob, centreOf(knob));
    EXPECT_FLOAT_EQ(vcfFrequency()->getValue(), vcfFrequency()->getDefaultValue());
    EXPECT_FALSE(host.anyChangeInsideGesture())
        << "the two presses change nothing; the reset is outside them";
    EXPECT_EQ(host.begins, host.ends);
    EXPECT_EQ(host.changes.size(), 2u);
}

// Alt-click is the framework's own double-click action: the window wraps the reset in
// a gesture of its own.
TEST_F(KnobTest, AltClickResetsInsideOneGesture)
{
    openEditor();
    vcfFrequency()->setValue(0.2f);
    auto& knob = addFader(vcfFrequency());
    knob.updateFromParameter();

    mouse.click(knob, centreOf(knob),
                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    EXPECT_FLOAT_EQ(vcfFrequency()->getValue(), vcfFrequency()->getDefaultValue());
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0].openGestures, 1);
}

//==============================================================================
juce::PopupMenu::Item const* findItem(const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

TEST_F(KnobTest, MenuFollowsTheLearnAndLockStates)
{
    openEditor();
    auto& knob = addFader(vcfFrequency());
    knob.enableMidiLearn();

    knob.buildContextMenu();
    ASSERT_NE(findItem(knob.getContextMenu(), "Edit Value"), nullptr);
    EXPECT_EQ(findItem(knob.getContextMenu(), "Edit Value")->itemID, VortelKnob::editValueItem);
    ASSERT_NE(findItem(knob.getContextMenu(), "Learn..."), nullptr);
    EXPECT_EQ(findItem(knob.getContextMenu(), "Learn...")->itemID, VortelKnob::learnItem);
    ASSERT_NE(findItem(knob.getContextMenu(), "Lock"), nullptr);
    EXPECT_NE(findItem(knob.getContextMenu(), "Lock")->image, nullptr) << "the open padlock icon";
    EXPECT_EQ(findItem(knob.getContextMenu(), "Unlock"), nullptr);

    knob.midiLearnState = 1;
    knob.buildContextMenu();
    ASSERT_NE(findItem(knob.getContextMenu(), "Learning..."), nullptr);
    EXPECT_FALSE(findItem(knob.getContextMenu(), "Learning...")->isEnabled);
    EXPECT_NE(findItem(knob.getContextMenu(), "Stop Learning"), nullptr);

    // The window's refresh shows what the processor's learn table holds.
    knob.showLearnedController(74);
    knob.setLocked(true);
    knob.buildContextMenu();
    ASSERT_NE(findItem(knob.getContextMenu(), "Remove CC(74)"), nullptr);
    EXPECT_EQ(findItem(knob.getContextMenu(), "Remove CC(74)")->itemID, VortelKnob::removeControllerItem);
    EXPECT_EQ(findItem(knob.getContextMenu(), "Learn..."), nullptr);
    ASSERT_NE(findItem(knob.getContextMenu(), "Unlock"), nullptr);
    EXPECT_EQ(findItem(knob.getContextMenu(), "Unlock")->itemID, VortelKnob::unlockItem);
}

TEST_F(KnobTest, MenuResultsSendTheirMessagesAndSetTheKnobsState)
{
    openEditor();
    auto& knob = addFader(vcfFrequency());
    knob.enableMidiLearn();

    struct Case
    {
        int item;
        const char* message;
        bool locked;
        int learnState;
    };
    const Case cases[] = {
        {VortelKnob::lockItem, vortel::messages::lockParameterUpdate, true, 0},
        {VortelKnob::unlockItem, vortel::messages::lockParameterUpdate, false, 0},
        {VortelKnob::lockAllItem, vortel::messages::lockParameterAll, false, 0},
        {VortelKnob::unlockAllItem, vortel::messages::unlockParameterAll, false, 0},
        {VortelKnob::learnItem, vortel::messages::midiLearning, false, 1},
        {VortelKnob::stopLearningItem, vortel::messages::midiLearnCancel, false, 0},
    };
    for (const auto& c : cases)
    {
        window.messages.clear();
        knob.handleKnobMenuResult(c.item);
        ravo::test::dispatchPendingMessages();
        EXPECT_EQ(window.messages.joinIntoString(","), c.message) << "item " << c.item;
        EXPECT_EQ(knob.locked, c.locked) << "item " << c.item;
        EXPECT_EQ(knob.randomLocked, c.locked) << "item " << c.item;
        EXPECT_EQ(knob.lockIcon.isVisible(), c.locked) << "item " << c.item;
        EXPECT_EQ(knob.midiLearnState, c.learnState) << "item " << c.item;
    }

    knob.handleKnobMenuResult(VortelKnob::lockItem);
    ravo::test::dispatchPendingMessages();
    EXPECT_EQ(knob.lockIcon.getBounds(), juce::Rectangle<int>(612, 112, 13, 13));
    EXPECT_EQ(knob.lockIcon.getParentComponent(), &editor->panel);

    knob.showLearnedController(74);
    window.messages.clear();
    knob.handleKnobMenuResult(VortelKnob::removeControllerItem);
    ravo::test::dispatchPendingMessages();
    EXPECT_EQ(window.messages.joinIntoString(","), vortel::messages::removeMidiLearned);
    EXPECT_TRUE(knob.midiLearnRemovePending);
    EXPECT_EQ(knob.midiLearnState, 0);

    window.messages.clear();
    knob.handleKnobMenuResult(0);
    ravo::test::dispatchPendingMessages();
    EXPECT_TRUE(window.messages.isEmpty()) << "a dismissed menu does nothing";
}

TEST_F(KnobTest, RightClickOpensTheMenuOnlyWhenItHasItems)
{
    openEditor();
    auto& bare = addKnob(nullptr, GuiImage::bender, 129, 100, 500, VortelKnob::noDisplayMode, 0.0f);
    const auto menusOpen = [this]
    {
        int count = 0;
        for (auto* child : editor->panel.getChildren())
            count += child->getName() == "menu" ? 1 : 0;
        return count;
    };

    const auto value = bare.getValue();
    {
        ravo::test::HeldServerButton right(3);
        mouse.down(bare, centreOf(bare), juce::ModifierKeys::rightButtonModifier);
    }
    mouse.up(bare, centreOf(bare));
    EXPECT_EQ(menusOpen(), 0);
    EXPECT_EQ(host.begins, 0) << "no drag starts";
    EXPECT_EQ(bare.getValue(), value);

    auto& fader = addFader(vcfFrequency());
    {
        // The button stays held while the menu is looked for: a menu sees the real button
        // let go, and one released before it has been on screen a moment closes again,
        // which on a slow (sanitized) build can happen before it is counted.
        ravo::test::HeldServerButton right(3);
        mouse.down(fader, centreOf(fader), juce::ModifierKeys::rightButtonModifier);
        // The menu opens asynchronously: on a loaded machine it may take a few loop turns.
        ravo::test::dispatchMessagesUntil([&] { return menusOpen() == 1; }, ravo::test::hungTestLimitMs);
        EXPECT_EQ(menusOpen(), 1);
    }
    mouse.up(fader, centreOf(fader));
    EXPECT_EQ(host.begins, 0);

    juce::PopupMenu::dismissAllActiveMenus();
    ravo::test::dispatchMessagesUntil([&] { return menusOpen() == 0; }, ravo::test::hungTestLimitMs);
    EXPECT_FALSE(fader.menuShowing);
}

TEST_F(KnobTest, LeftHandedSwapsTheDragAndMenuButtons)
{
    openEditor();
    vcfFrequency()->setValue(0.2f);
    auto& knob = addFader(vcfFrequency());
    knob.updateFromParameter();
    knob.setLeftHanded(true);

    {
        ravo::test::HeldServerButton right(3);
        mouse.down(knob, centreOf(knob), juce::ModifierKeys::rightButtonModifier);
    }
    mouse.dragTo(knob, centreOf(knob).translated(0.0f, -25.0f));
    mouse.up(knob, centreOf(knob).translated(0.0f, -25.0f));
    EXPECT_NEAR(vcfFrequency()->getValue(), 0.3, 1.0e-5);
    EXPECT_FALSE(knob.menuShowing);

    {
        ravo::test::HeldServerButton left(1);
        mouse.down(knob, centreOf(knob), juce::ModifierKeys::leftButtonModifier);
    }
    mouse.up(knob, centreOf(knob));
    EXPECT_TRUE(knob.menuShowing);
    juce::PopupMenu::dismissAllActiveMenus();
    ravo::test::dispatchMessagesUntil([&] { return !knob.menuShowing; }, ravo::test::hungTestLimitMs);
}

//==============================================================================
TEST_F(KnobTest, ValueBubbleSitsBelowTheKnobSizedToItsText)
{
    openEditor();
    auto& knob = addKnob(vcfFrequency(), GuiImage::mainKnob, 129, 300, 200, VortelKnob::bubbleKnobMode, 0.0f);
    // Shown from the press. The knob stays pressed while the bubble is looked at: 500 ms
    // after the release it fades out, which a busy machine may reach before the checks.
    mouse.down(knob, centreOf(knob));
    ASSERT_NE(knob.bubble, nullptr);
    auto& bubble = *knob.bubble;
    // What the bubble looked like whenever it was shown or hidden, seen at that moment.
    struct VisibilityRecorder final : juce::ComponentListener
    {
        void componentVisibilityChanged(juce::Component& c) override
        {
            (c.isVisible() ? timesShown : timesHidden) += 1;
            alphaWhenChanged = c.getAlpha();
        }
        int timesShown = 0, timesHidden = 0;
        float alphaWhenChanged = -1.0f;
    } visibility;
    bubble.addComponentListener(&visibility);

    const auto font = processor.getLookAndFeel().getSliderPopupFont(knob);
    ASSERT_FLOAT_EQ(font.getHeight(), 14.0f);
    const int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(bubble.getText())));
    EXPECT_EQ(bubble.getText(), vcfFrequency()->getText(vcfFrequency()->getValue(), 4));
    EXPECT_EQ(bubble.getHeight(), 25);
    EXPECT_EQ(bubble.getWidth(), textWidth + 21);
    EXPECT_EQ(bubble.getY(), knob.getBottom() + 5);
    EXPECT_EQ(bubble.getParentComponent(), &editor->panel);
    EXPECT_TRUE(bubble.isVisible());
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil([&] { return bubble.getAlpha() > 0.94f; },
                                                  ravo::test::hungTestLimitMs));
    EXPECT_TRUE(ravo::test::matchesReference(editor->panel.createComponentSnapshot({270, 190, 115, 100}),
                                             "knob_value_bubble"));
    mouse.up(knob, centreOf(knob));

    // 500 ms after the release it fades out; a new value text during the fade ends it at
    // once and the bubble fades in again.
    ASSERT_TRUE(
        ravo::test::dispatchMessagesUntil([&] { return !bubble.isVisible(); }, ravo::test::hungTestLimitMs));
    EXPECT_GT(visibility.alphaWhenChanged, 0.0f)
        << "the picture fades, the bubble keeps its alpha until the end";
    // The wheel starts the bubble's 600 ms hide timer, held here until the fade in is seen.
    const int shownBefore = visibility.timesShown;
    ravo::test::AfterPointerEvent hold(knob, ravo::test::AfterPointerEvent::wheel,
                                       [&] { holdHideTimer(knob.bubble.get()); });
    mouse.wheel(knob, centreOf(knob), 0.5f);
    EXPECT_EQ(visibility.timesShown, shownBefore + 1);
    EXPECT_TRUE(bubble.isTimerRunning()) << "the hide timer started";
    EXPECT_EQ(bubble.getText(), vcfFrequency()->getText(vcfFrequency()->getValue(), 4));
    EXPECT_TRUE(ravo::test::dispatchMessagesUntil([&] { return bubble.getAlpha() > 0.94f; },
                                                  ravo::test::hungTestLimitMs));
    bubble.removeComponentListener(&visibility);
}

TEST_F(KnobTest, TypedValuesGoToTheParameterWithoutGestureAndEscapeKeepsIt)
{
    openEditor();
    vcfFrequency()->setValue(0.2f);
    auto& knob = addFader(vcfFrequency());
    knob.updateFromParameter();

    mouse.click(
        knob, centreOf(knob),
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    ASSERT_NE(knob.editBubble, nullptr);
    auto& entry = *knob.editBubble;
    EXPECT_TRUE(entry.isVisible());
    EXPECT_EQ(entry.getBounds(), juce::Rectangle<int>(610 - (52 - 52) / 2, 110 - 164 + 120 + 5, 52, 28));
    EXPECT_EQ(entry.editor.getText(), vcfFrequency()->getText(0.2f, 12));
    EXPECT_EQ(entry.editor.getHighlightedText(), entry.editor.getText());
    EXPECT_TRUE(entry.editor.hasKeyboardFocus(false));
    EXPECT_EQ(host.begins, 0) << "shift-click opens the entry, not a drag";

    struct Entry
    {
        const char* typed;
    };
    // A number, and a text the parameter cannot parse: both set what getValueForText says.
    for (const auto& [typed] : {Entry{"40"}, Entry{"cutoff"}})
    {
        const auto expected = vcfFrequency()->getValueForText(typed);
        typeText(entry.editor, typed);
        ravo::test::pressKey(entry.editor, juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_FLOAT_EQ(vcfFrequency()->getValue(), expected) << typed;
        EXPECT_EQ(entry.editor.getText(), vcfFrequency()->getText(expected, 12)) << typed;
        EXPECT_EQ(entry.editor.getHighlightedText(), entry.editor.getText()) << typed;
        EXPECT_TRUE(entry.isVisible()) << "the bubble stays open for another entry";
    }
    EXPECT_EQ(host.begins, 0);
    EXPECT_EQ(host.ends, 0);
    ASSERT_EQ(host.changes.size(), 2u);
    EXPECT_FALSE(host.anyChangeInsideGesture());

    // The knob follows on the window's refresh.
    knob.updateFromParameter();
    EXPECT_DOUBLE_EQ(knob.getValue(), vcfFrequency()->getValue());

    const auto before = vcfFrequency()->getValue();
    typeText(entry.editor, "90");
    ravo::test::pressKey(entry.editor, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(entry.editor.getText(), "90") << "the typed text stays until the bubble has faded";
    EXPECT_TRUE(
        ravo::test::dispatchMessagesUntil([&] { return !entry.isVisible(); }, ravo::test::hungTestLimitMs));
    EXPECT_EQ(vcfFrequency()->getValue(), before);
    EXPECT_EQ(host.changes.size(), 2u);
}

//==============================================================================
// The editor closes while a knob's menu is open and its bubbles still have timers and
// fades running: nothing may call into the deleted knobs afterwards.
TEST_F(KnobTest, ClosingTheWindowWithPendingMenuAndBubblesIsSafe)
{
    openEditor();
    auto& fader = addFader(vcfFrequency());
    auto& popupKnob = addKnob(processor.getRavoParameters().all[0], GuiImage::mainKnob, 129, 300, 300,
                              VortelKnob::popupMode, 0.0f);

    // The popup display lives only until its hide timer, due half a second after the knob
    // lets go of the pointer; a busy machine may take longer than that over the clicks that
    // follow. Held until just before the window closes, then started as the knob starts it.
    using ravo::test::AfterPointerEvent;
    AfterPointerEvent popupHold(popupKnob, AfterPointerEvent::up | AfterPointerEvent::exit,
                                [&] { holdHideTimer(popupKnob.popupDisplay.get()); });

    mouse.click(popupKnob, centreOf(popupKnob)); // popup display
    ASSERT_NE(popupKnob.popupDisplay, nullptr);
    mouse.click(fader, centreOf(fader)); // value bubble fading in, hide timer pending
    mouse.click(
        fader, centreOf(fader),
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    ASSERT_NE(fader.editBubble, nullptr);
    {
        // Held until the window has closed: a menu that sees the real button let go more
        // than a moment after it opened closes itself, and a busy machine may take that
        // moment before the window closes.
        ravo::test::HeldServerButton right(3);
        mouse.down(fader, centreOf(fader), juce::ModifierKeys::rightButtonModifier);
        mouse.up(fader, centreOf(fader));
        ASSERT_TRUE(fader.menuShowing);

        // No message is handled from here until the window has closed.
        ASSERT_NE(popupKnob.popupDisplay, nullptr);
        popupHold.detach();
        popupKnob.popupDisplay->startTimer(500); // the hide timer, pending
        fader.editBubble->startTimer(100);       // the window's click-away close, pending
        editor.reset();
    }
    EXPECT_TRUE(ravo::test::dispatchMessagesUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
        ravo::test::hungTestLimitMs))
        << "the orphaned menu was closed with its knob";
    // The timers that were pending when the window closed come due without a window.
    ASSERT_TRUE(ravo::test::dispatchMessagesPastTimersDueWithin(900));
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
} // namespace
