#pragma once

// Helpers for tests that drive real components on the virtual display: synthetic mouse,
// wheel and key events delivered through the window's peer (so hit-testing, drag
// tracking and modifier handling are the framework's own), and snapshot comparison
// against committed reference pictures.
#include "support/MessagePump.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace ravo::test
{
// Puts a component on the desktop in a window of its own and shows it.
void showOnDesktop(juce::Component& component);

// Synthetic pointer input at a point given in the component's own coordinates. The
// component must be showing on the desktop (directly or inside a window).
class SyntheticMouse
{
public:
    void down(juce::Component& target, juce::Point<float> where,
              juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void dragTo(juce::Component& target, juce::Point<float> where);
    void up(juce::Component& target, juce::Point<float> where);
    void move(juce::Component& target, juce::Point<float> where);
    void click(juce::Component& target, juce::Point<float> where,
               juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    // A left click whose events all arrive before any waiting message (a timer's step) is
    // handled, as a click does that lands before the next step of an animation.
    void clickBeforeAnyMessage(juce::Component& target, juce::Point<float> where);
    void doubleClick(juce::Component& target, juce::Point<float> where);
    void wheel(juce::Component& target, juce::Point<float> where, float deltaY);

private:
    static juce::int64 stamp(int advanceMs);
    void send(juce::Component& target, juce::Point<float> where, juce::ModifierKeys mods,
              bool dispatchAfter = true);
    juce::ModifierKeys held;
};

// Calls `seen` each time the component has handled a pointer event of the given kinds:
// after its own handler, before any message that handler posts is delivered. What a test
// looks at there is what the event left, however long a busy machine then takes over the
// messages the synthetic input goes on to deliver (a short timer or fade may end in them).
class AfterPointerEvent final : public juce::MouseListener
{
public:
    enum Kind
    {
        down = 1,
        up = 2,
        exit = 4,
        wheel = 8
    };

    AfterPointerEvent(juce::Component& component, int kinds, std::function<void()> seen);
    ~AfterPointerEvent() override;

    // No call after this.
    void detach();

private:
    void mouseDown(const juce::MouseEvent&) override { after(down); }
    void mouseUp(const juce::MouseEvent&) override { after(up); }
    void mouseExit(const juce::MouseEvent&) override { after(exit); }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { after(wheel); }
    void after(Kind kind);

    juce::Component::SafePointer<juce::Component> target;
    int kinds;
    std::function<void()> seen;
};

// Sends a key press to whichever component has the keyboard focus in target's window.
void pressKey(juce::Component& target, const juce::KeyPress& key);

// Renders a component (and its children) into an image at the given scale.
juce::Image snapshotOf(juce::Component& component, float scale = 1.0f);

// Compares an image with tests/data/snapshots/<name>.png. The images match when no
// more than maxDifferingFraction of the pixels differ by more than pixelTolerance in
// any channel. With RAVO_UPDATE_SNAPSHOTS=1 in the environment the reference is
// (re)written instead. On a mismatch the actual picture is written next to the test's
// temporary home, and the message names it.
::testing::AssertionResult matchesReference(const juce::Image& image, const std::string& name,
                                            int pixelTolerance = 24, double maxDifferingFraction = 0.002);
} // namespace ravo::test
