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
        ASSERT_TRUE(dispatchMessagesUntil([] { return openMenus() > 0; }));
        pressKey(panel, juce::KeyPress(juce::KeyPress::downKey));
        pressKey(panel, juce::KeyPress(juce::KeyPress::rightKey));
        for (int i = 0; i < downsInSubMenu; ++i)
            pressKey(panel, juce::KeyPress(juce::KeyPress::downKey));
        pressKey(panel, juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(dispatchMessagesUntil([] { return openMenus() == 0; }));
        dispatchPendingMessages();
    }

    vortel::VortelParameterChoice* parameter = nullptr;
    vortel::VortelBox box;
};

// The wheel's cadence: events of one size step the selection every so many events, the
// same from the first step on and in both directions, and stop at the ends.
TEST_F(VortelBoxTest, WheelStepsAtAFixedCadenceWithoutWrapping)
{
    struct Case
    {
        float deltaPerEvent;
        int eventsPerStep;
    };
    // 0.1 per event, and the framework's X11 wheel notch of 50/256.
    const Case cases[] = {{0.1f, 3}, {50.0f / 256.0f, 2}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.deltaPerEvent);
        select(0);
        // Downwards (negative deltaY) moves to the next item: record after which events
        // the selection changed, until well past the last item.
        std::vector<int> changedAt;
        int shown = 0;
        const int events = c.eventsPerStep * (lastIndex() + 3);
        for (int e = 1; e <= events; ++e)
        {
            mouse.wheel(box, {30.0f, 11.0f}, -c.deltaPerEvent);
            if (box.getSelectedItemIndex() != shown)
            {
                EXPECT_EQ(box.getSelectedItemIndex(), shown + 1) << "one item per step";
                shown = box.getSelectedItemIndex();
                changedAt.push_back(e);
            }
        }
        ASSERT_EQ(static_cast<int>(changedAt.size()), lastIndex()) << "stops at the last item, no wrap";
        for (size_t i = 0; i < changedAt.size(); ++i)
            EXPECT_EQ(changedAt[i], c.eventsPerStep * static_cast<int>(i + 1));
        EXPECT_EQ(box.getSelectedItemIndex(), lastIndex());

        // The window heard of it and wrote the parameter.
        dispatchPendingMessages();
        EXPECT_EQ(parameter->getIndex(), lastIndex());

        // Upwards after the reversal: the same cadence back to the first item, and no wrap.
        changedAt.clear();
        for (int e = 1; e <= events; ++e)
        {
            mouse.wheel(box, {30.0f, 11.0f}, c.deltaPerEvent);
            if (box.getSelectedItemIndex() != shown)
            {
                shown = box.getSelectedItemIndex();
                changedAt.push_back(e);
            }
        }
        ASSERT_EQ(static_cast<int>(changedAt.size()), lastIndex());
        EXPECT_EQ(changedAt.front(), c.eventsPerStep);
        EXPECT_EQ(box.getSelectedItemIndex(), 0);
        dispatchPendingMessages();
        EXPECT_EQ(parameter->getIndex(), 0);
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
    ASSERT_TRUE(dispatchMessagesUntil([this] { return box.isPopupActive(); }));

    parameter->setValueNotifyingHost(parameter->convertTo0to1(4.0f));
    box.updateFromParameter();
    EXPECT_EQ(box.getSelectedItemIndex(), 1);

    box.hidePopup();
    box.updateFromParameter();
    EXPECT_EQ(box.getSelectedItemIndex(), 1) << "still held just after closing";

    const auto closedAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(dispatchMessagesUntil(
        [this]
        {
            box.updateFromParameter();
            return box.getSelectedItemIndex() == 4;
        }));
    EXPECT_LE(juce::Time::getMillisecondCounter() - closedAt, 400u);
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
