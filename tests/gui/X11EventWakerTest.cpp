// An X event that one of the framework's own round trips has already read off the
// connection waits in Xlib's queue, where the framework never looks unless the socket
// becomes readable again. With the waker on the window, such an event is handled anyway.
// The process's wakers share one timer, which stays while any of them lives.
#include <gtest/gtest.h>

// The framework's X declarations come only with this definition before its header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/X11EventWaker.h"
#include "support/MessagePump.h"
#include "support/WaitUntil.h"

#include <memory>

namespace
{
using ravo::test::dispatchMessagesUntil;

constexpr int generousMs = ravo::test::hungTestLimitMs;

// Where the component last saw the pointer, by its own mouse handling.
struct PointerSeen final : juce::Component
{
    void mouseMove(const juce::MouseEvent& event) override { place = event.getPosition(); }
    void mouseEnter(const juce::MouseEvent& event) override { place = event.getPosition(); }

    juce::Point<int> place{-1, -1};
};

// Puts a pointer move to (x, y) on the window into the framework's queue and leaves the
// connection's socket empty, as the framework's own round trips do: the display echoes
// the sent event before it answers the round trip, and Xlib reads both.
void leaveAMoveInTheQueue(juce::Component& component, int x, int y)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = reinterpret_cast<::Window>(component.getPeer()->getNativeHandle());
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    XEvent move{};
    move.xmotion.type = MotionNotify;
    move.xmotion.window = window;
    move.xmotion.root = DefaultRootWindow(display);
    move.xmotion.x = x;
    move.xmotion.y = y;
    move.xmotion.same_screen = True;
    XSendEvent(display, window, False, NoEventMask, &move);
    XSync(display, False);
    ASSERT_GT(XQLength(display), 0);
}
} // namespace

using vortel::X11EventWaker;

// The timer is shared: a waker on a component that is on no window, made first, neither
// keeps the window of the second from being served nor takes the timer with it.
TEST(X11EventWaker, GetsTheFrameworkToHandleAnEventThatWaitsInItsQueue)
{
    juce::Component offTheDesktop;
    auto firstWaker = std::make_unique<X11EventWaker>(offTheDesktop);
    PointerSeen component;
    component.setBounds(100, 100, 200, 120);
    component.addToDesktop(0);
    component.setVisible(true);
    ASSERT_NE(component.getPeer(), nullptr);
    X11EventWaker waker(component);

    // Mapping the window brings events of its own; they are handled first.
    ASSERT_TRUE(dispatchMessagesUntil(
        [] { return XQLength(juce::XWindowSystem::getInstance()->getDisplay()) == 0; }, generousMs));

    for (const auto& place : {juce::Point<int>(17, 23), juce::Point<int>(61, 40)})
    {
        leaveAMoveInTheQueue(component, place.x, place.y);
        EXPECT_TRUE(dispatchMessagesUntil([&] { return component.place == place; }, generousMs))
            << "the move to " << place.toString() << " was not handled"
            << (firstWaker == nullptr ? " after the first waker went" : "");
        firstWaker.reset();
    }
}
