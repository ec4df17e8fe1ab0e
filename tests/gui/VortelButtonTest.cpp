// The parameter button on the virtual display: bound to "Chorus I" of a real processor
// with the window's listener writing the parameter, and unbound as a push button.
#include "gui/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ravo::test;

juce::Image plainPicture(juce::Colour colour, int width = 60, int height = 40)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics(image).fillAll(colour);
    return image;
}

class VortelButtonTest : public ControlTest
{
protected:
    VortelButtonTest()
    {
        panel.addAndMakeVisible(button);
        button.addListeners(&window, &window);
    }

    const juce::Image offPicture = plainPicture(juce::Colours::darkgrey);
    const juce::Image onPicture = plainPicture(juce::Colours::orange);
    vortel::VortelButton button;
};

// A bound toggle flips on the press, and the host hears one whole gesture per press;
// the release adds nothing.
TEST_F(VortelButtonTest, BoundToggleFlipsOnThePressWithOneGesture)
{
    auto* parameter = parameters().chorus1;
    parameter->setValueNotifyingHost(0.0f);
    button.attachParameter(parameter, offPicture, onPicture, 20, 20);
    button.setImageScale(2);
    ASSERT_FALSE(button.getToggleState());
    HostRecorder host(*parameter);

    mouse.down(button, {10.0f, 10.0f});
    EXPECT_TRUE(button.getToggleState());
    EXPECT_TRUE(parameter->get());
    EXPECT_EQ(host.events, (std::vector<std::string>{"begin", "value 1.000", "end"}));
    EXPECT_TRUE(button.getCurrentImage() == onPicture);

    // Released outside the button: nothing more.
    mouse.dragTo(button, {200.0f, 200.0f});
    mouse.up(button, {200.0f, 200.0f});
    EXPECT_EQ(host.events.size(), 3u);
    EXPECT_TRUE(button.getToggleState());

    mouse.click(button, {10.0f, 10.0f});
    EXPECT_FALSE(parameter->get());
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"begin", "value 1.000", "end", "begin", "value 0.000", "end"}));
    EXPECT_TRUE(button.getCurrentImage() == offPicture);

    // Return and space do nothing, even with the focus.
    button.grabKeyboardFocus();
    pressKey(button, juce::KeyPress(juce::KeyPress::returnKey));
    pressKey(button, juce::KeyPress(juce::KeyPress::spaceKey));
    EXPECT_EQ(host.events.size(), 6u);
}

// An unbound push button lights up on the press, clicks once, and goes dark 80 ms after
// the release, not before.
TEST_F(VortelButtonTest, UnboundButtonStaysLitFor80MsAfterRelease)
{
    button.setupImageButton(offPicture, onPicture, 20, 20);
    button.setImageScale(1);

    mouse.down(button, {10.0f, 10.0f});
    EXPECT_TRUE(button.getToggleState());
    EXPECT_TRUE(button.getCurrentImage() == onPicture);
    EXPECT_EQ(window.clicks, 1) << "clicks on the press";

    // Held, with the message loop running: still lit, and nothing pending that would turn
    // it dark, since the timer only starts at the release.
    dispatchPendingMessages();
    EXPECT_TRUE(button.getToggleState());
    EXPECT_FALSE(button.isTimerRunning());

    bool litAtRelease = false;
    bool timerRunningAtRelease = false;
    AfterPointerEvent atRelease(button, AfterPointerEvent::up,
                                [&]
                                {
                                    litAtRelease = button.getToggleState();
                                    timerRunningAtRelease = button.isTimerRunning();
                                });

    // Taken before the release, so the time measured is never longer than the light's.
    const auto releasedAt = juce::Time::getMillisecondCounterHiRes();
    mouse.up(button, {10.0f, 10.0f});
    EXPECT_TRUE(litAtRelease);
    EXPECT_TRUE(timerRunningAtRelease);
    EXPECT_EQ(window.clicks, 1) << "the release does not click again";

    // How much later it goes dark depends on the machine's load; only the lower bound is
    // the button's.
    ASSERT_TRUE(
        dispatchMessagesUntil([this] { return !button.getToggleState(); }, ravo::test::hungTestLimitMs));
    const double litFor = juce::Time::getMillisecondCounterHiRes() - releasedAt;
    EXPECT_GE(litFor, 80.0);
    EXPECT_TRUE(button.getCurrentImage() == offPicture);
    EXPECT_EQ(window.clicks, 1);
}

// The wheel switches a button on (up) and off (down) as a click, for bound and unbound
// buttons alike; tiny movements do nothing.
TEST_F(VortelButtonTest, WheelSwitchesAsAClick)
{
    button.setupImageButton(offPicture, onPicture, 20, 20);
    const struct
    {
        float deltaY;
        bool on;
        int clicks;
    } steps[] = {
        {0.005f, false, 0}, {0.2f, true, 1}, {0.2f, true, 1}, {-0.2f, false, 2}, {-0.005f, false, 2}};
    for (const auto& step : steps)
    {
        mouse.wheel(button, {10.0f, 10.0f}, step.deltaY);
        EXPECT_EQ(button.getToggleState(), step.on) << step.deltaY;
        EXPECT_EQ(window.clicks, step.clicks) << step.deltaY;
    }
}

TEST_F(VortelButtonTest, ImageScaleDividesThePictureSize)
{
    button.attachParameter(parameters().chorus1, plainPicture(juce::Colours::grey, 120, 90),
                           plainPicture(juce::Colours::orange, 120, 90), 30, 40);
    const struct
    {
        int scale, width, height;
    } cases[] = {{1, 120, 90}, {2, 60, 45}, {3, 40, 30}, {5, 120, 90}, {0, 120, 90}};
    for (const auto& c : cases)
    {
        button.setImageScale(c.scale);
        EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(30, 40, c.width, c.height)) << c.scale;
    }
    // The padlock sits in the parent, 2 pixels inside the button's corner.
    button.setLocked(true);
    EXPECT_EQ(button.getLockIcon().getParentComponent(), &panel);
    EXPECT_EQ(button.getLockIcon().getBounds(), juce::Rectangle<int>(32, 42, 13, 13));
    EXPECT_TRUE(button.getLockIcon().isVisible());
}

TEST_F(VortelButtonTest, LockMenuLocksTheButton)
{
    button.attachParameter(parameters().chorus1, offPicture, onPicture, 20, 20);
    const bool stateBefore = button.getToggleState();

    mouse.click(
        button, {10.0f, 10.0f},
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE(dispatchMessagesUntil([] { return openMenus() > 0; }, ravo::test::hungTestLimitMs));
    EXPECT_EQ(button.getToggleState(), stateBefore) << "the menu click does not toggle";

    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it(button.getLockMenu()); it.next();)
        texts.add(it.getItem().text);
    EXPECT_EQ(texts, juce::StringArray({"Lock", "", "Lock All", "Unlock All"}));

    pressKey(panel, juce::KeyPress(juce::KeyPress::downKey));
    pressKey(panel, juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(dispatchMessagesUntil([] { return openMenus() == 0; }, ravo::test::hungTestLimitMs));
    dispatchPendingMessages();
    EXPECT_TRUE(button.locked);
    EXPECT_TRUE(button.getLockIcon().isVisible());
    EXPECT_EQ(window.messages, juce::StringArray("LockParameterUpdate"));
    EXPECT_EQ(window.clicks, 0);
}
} // namespace
