// The parameter combo box on the virtual display, bound to "LFO Wave" (six labels) of a
// real processor, with the window's listener writing the parameter.
#include "gui/ControlTestSupport.h"
#include "gui/XTestInput.h"

#include <gtest/gtest.h>

namespace
{
using namespace ravo::test;

class VortelBoxTest : public ControlTest
{
protected:
    VortelBoxTest()
    {
        parameter = parameters().lfoWave;
        for (int i = 0; i < parameter->choices.size(); ++i)
            box.addItemWithImage(parameter->choices[i], i + 1, {});
        panel.addAndMakeVisible(box);
        box.attachParameter(parameter, 40, 60, 120);
        box.addListeners(&window, &window);
        dispatchPendingMessages();
    }

    void select(int index)
    {
        parameter->setValueNotifyingHost(parameter->convertTo0to1(static_cast<float>(index)));
        box.updateFromParameter();
        ASSERT_EQ(box.getSelectedItemIndex(), index);
    }

    int lastIndex() const { return parameter->choices.size() - 1; }

    // Opens the lock menu with a ctrl-click and picks the first item of its sub-menu
    // (Lock or Unlock) or, with extra downs, a later one.
    void pickFromLockMenu(int downsInSubMenu)
    {
        mouse.click(
            box, {30.0f, 11.0f},
            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
        ASSERT_TRUE(dispatchMessagesUntil([] { return openMenus() > 0; }, ravo::test::hungTestLimitMs));
        pressKey(panel, juce::KeyPress(juce::KeyPress::downKey));
        pressKey(panel, juce::KeyPress(juce::KeyPress::rightKey));
        for (int i = 0; i < downsInSubMenu; ++i)
            pressKey(panel, juce::KeyPress(juce::KeyPress::downKey));
        pressKey(panel, juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(dispatchMessagesUntil([] { return openMenus() == 0; }, ravo::test::hungTestLimitMs));
        dispatchPendingMessages();
    }

    vortel::VortelParameterChoice* parameter = nullptr;
    vortel::VortelBox box;
};

// The wheel keeps the movement it has not yet turned into steps, between events and
// across a change of direction, and stops at the ends. On X11 one notch is 50/256 of a
// unit: after the first notch every notch moves one item.
TEST_F(VortelBoxTest, WheelKeepsLeftoverMovementWithoutWrapping)
{
    const float x11Notch = 50.0f / 256.0f;
    struct Case
    {
        const char* what;
        float deltaPerEvent;
        int startIndex;
        // Events in order: -1 for one event downwards (towards the next item), +1 upwards.
        std::vector<int> events;
        // The selected index after each event.
        std::vector<int> expected;
    };
    const std::vector<int> eightDownEightUp = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<int> twelveDownTwelveUp = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                 1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1};
    const Case cases[] = {
        // Past the last item the movement still counts, so the way back first cancels it.
        {"X11 notches", x11Notch, 0, eightDownEightUp, {0, 1, 2, 3, 4, 5, 5, 5, 5, 4, 3, 2, 1, 0, 0, 0}},
        {"0.1 per event", 0.1f, 0, twelveDownTwelveUp, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5,
                                                        5, 5, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1}},
        // One notch down, then up: the notch down is paid back before the box moves up.
        {"reversal", x11Notch, 2, {-1, 1, 1, 1}, {2, 2, 2, 1}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh box, so that no movement is left over from the case before.
        vortel::VortelBox wheelBox;
        for (int i = 0; i < parameter->choices.size(); ++i)
            wheelBox.addItemWithImage(parameter->choices[i], i + 1, {});
        panel.addAndMakeVisible(wheelBox);
        select(c.startIndex);
        wheelBox.attachParameter(parameter, 40, 100, 120);
        wheelBox.addListeners(&window, &window);
        ASSERT_EQ(wheelBox.getSelectedItemIndex(), c.startIndex);

        ASSERT_EQ(c.events.size(), c.expected.size());
        std::vector<int> shown;
        for (int direction : c.events)
        {
            mouse.wheel(wheelBox, {30.0f, 11.0f}, static_cast<float>(direction) * c.deltaPerEvent);
            shown.push_back(wheelBox.getSelectedItemIndex());
        }
        EXPECT_EQ(shown, c.expected);

        // The window heard of the last change and wrote the parameter.
        dispatchPendingMessages();
        EXPECT_EQ(parameter->getIndex(), c.expected.back());
        panel.removeChildComponent(&wheelBox);
    }
}

TEST_F(VortelBoxTest, WheelWithoutVerticalMovementGoesToTheParent)
{
    select(2);
    mouse.wheel(box, {30.0f, 11.0f}, 0.0f);
    EXPECT_EQ(panel.wheelEvents, 1);
    EXPECT_EQ(box.getSelectedItemIndex(), 2);
}

// The arrow keys step the selection one item at a time, without wrapping, and each step
// reaches the host as one gesture.
TEST_F(VortelBoxTest, ArrowKeysStepTheSelectionAsGestures)
{
    select(0);
    box.grabKeyboardFocus();
    HostRecorder host(*parameter);

    pressKey(box, juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(box.getSelectedItemIndex(), 1);
    dispatchPendingMessages();
    const float second = parameter->convertTo0to1(1.0f);
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"begin", "value " + juce::String(second, 3).toStdString(), "end"}));

    pressKey(box, juce::KeyPress(juce::KeyPress::upKey));
    pressKey(box, juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(box.getSelectedItemIndex(), 0) << "no wrap at the first item";

    select(lastIndex());
    pressKey(box, juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(box.getSelectedItemIndex(), lastIndex()) << "no wrap at the last item";
}

// While the list is open, and for a moment after it closes, a refresh from the
// parameter leaves the shown selection alone; the next refresh after that shows it.
TEST_F(VortelBoxTest, RefreshWaitsUntilTheListHasClosed)
{
    select(1);
    mouse.click(box, {30.0f, 11.0f});
    ASSERT_TRUE(dispatchMessagesUntil([this] { return box.isPopupActive(); }, ravo::test::hungTestLimitMs));

    parameter->setValueNotifyingHost(parameter->convertTo0to1(4.0f));
    box.updateFromParameter();
    EXPECT_EQ(box.getSelectedItemIndex(), 1);

    box.hidePopup();
    box.updateFromParameter();
    EXPECT_EQ(box.getSelectedItemIndex(), 1) << "still held just after closing";

    // Shown a moment later: how long that moment lasts on the clock depends on the
    // machine's load, so only its end is waited for.
    ASSERT_TRUE(dispatchMessagesUntil(
        [this]
        {
            box.updateFromParameter();
            return box.getSelectedItemIndex() == 4;
        },
        ravo::test::hungTestLimitMs));
}

TEST_F(VortelBoxTest, LockMenuLocksAndUnlocksTheBox)
{
    const auto menuTexts = [this]
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it(box.getLockMenu(), true); it.next();)
            texts.add(it.getItem().text);
        return texts.joinIntoString("|");
    };

    pickFromLockMenu(0);
    EXPECT_EQ(menuTexts(), "Parameter|Lock||Lock All|Unlock All");
    EXPECT_TRUE(box.locked);
    EXPECT_TRUE(box.randomLocked);
    EXPECT_TRUE(box.getLockIcon().isVisible());
    EXPECT_EQ(box.getLockIcon().getBounds(), juce::Rectangle<int>(2, 2, 13, 13));
    EXPECT_EQ(window.messages, juce::StringArray("LockParameterUpdate"));

    pickFromLockMenu(0);
    EXPECT_EQ(menuTexts(), "Parameter|Unlock||Lock All|Unlock All");
    EXPECT_FALSE(box.locked);
    EXPECT_FALSE(box.randomLocked);
    EXPECT_FALSE(box.getLockIcon().isVisible());

    // "Lock All" and "Unlock All" only ask the window; the box itself is unchanged.
    pickFromLockMenu(1);
    pickFromLockMenu(2);
    EXPECT_EQ(window.messages, juce::StringArray({"LockParameterUpdate", "LockParameterUpdate",
                                                  "LockParameterAll", "unLockParameterAll"}));
    EXPECT_FALSE(box.locked);
    EXPECT_EQ(window.boxChanges, 0) << "no menu pick changed the selection";
}

// The right button opens the same menu (the live button state counts, not the event's),
// and the list does not open.
TEST_F(VortelBoxTest, RightButtonOpensTheLockMenuNotTheList)
{
    HeldServerButton right(3);
    ASSERT_TRUE(right.isHeld());
    mouse.down(box, {30.0f, 11.0f}, juce::ModifierKeys::rightButtonModifier);
    dispatchPendingMessages();
    EXPECT_EQ(openMenus(), 1);
    EXPECT_FALSE(box.isPopupActive());
}
} // namespace
