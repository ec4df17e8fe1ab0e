// The virtual display itself: a top-level window opens, receives synthetic input and
// paints, so a failure in the editor's tests points at the editor, not the harness.
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Records each press, each release, the sum of the wheel deltas and the last key, and consumes
// every key.
struct ClickCounter : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::orange); }
    void mouseDown(const juce::MouseEvent& e) override
    {
        ++downs;
        lastDown = e.position;
    }
    void mouseUp(const juce::MouseEvent&) override { ++ups; }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& w) override
    {
        wheel += w.deltaY;
    }
    bool keyPressed(const juce::KeyPress& key) override
    {
        lastKey = key;
        return true;
    }
    int downs = 0, ups = 0;
    float wheel = 0.0f;
    juce::Point<float> lastDown;
    juce::KeyPress lastKey;
};
} // namespace

TEST(Desktop, ATopLevelWindowTakesInputAndPaints)
{
    juce::DocumentWindow window("probe", juce::Colours::black, juce::DocumentWindow::allButtons);
    auto* counter = new ClickCounter();
    counter->setSize(200, 100);
    counter->setWantsKeyboardFocus(true);
    window.setContentOwned(counter, true);
    window.setUsingNativeTitleBar(true);
    window.setVisible(true);
    // A non-null peer means the window got a native window on the virtual display.
    ASSERT_NE(window.getPeer(), nullptr);

    ravo::test::SyntheticMouse mouse;
    mouse.click(*counter, {30.0f, 40.0f});
    EXPECT_EQ(counter->downs, 1);
    EXPECT_EQ(counter->ups, 1);
    EXPECT_FLOAT_EQ(counter->lastDown.x, 30.0f);
    EXPECT_FLOAT_EQ(counter->lastDown.y, 40.0f);

    // The delta of 0.25 reaches the component unscaled, so the summed wheel equals the delta sent.
    mouse.wheel(*counter, {30.0f, 40.0f}, 0.25f);
    EXPECT_FLOAT_EQ(counter->wheel, 0.25f);

    counter->grabKeyboardFocus();
    ravo::test::pressKey(*counter, juce::KeyPress('a'));
    EXPECT_EQ(counter->lastKey, juce::KeyPress('a'));

    // At scale 2 the 200 by 100 component gives a 400-pixel-wide picture, and point (10, 10) shows
    // the orange fill.
    const auto picture = ravo::test::snapshotOf(*counter, 2.0f);
    EXPECT_EQ(picture.getWidth(), counter->getWidth() * 2);
    EXPECT_EQ(picture.getPixelAt(10, 10), juce::Colours::orange);
}
