/*
 * The constructor opens its own display connection, parks the pointer and presses the button
 * through XTest. The destructor lifts that button and closes the connection. With no display, both
 * do nothing.
 */
#include "support/LivePointerButton.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace ravo::test
{
namespace
{
// The bottom-right corner of the 2600 x 1700 screen that xvfb-run-test.sh starts.
constexpr int parkX = 2595;
constexpr int parkY = 1695;
} // namespace

LivePointerButton::LivePointerButton(unsigned int buttonNumber) : button(buttonNumber)
{
    auto* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        return;
    display = x;
    XTestFakeMotionEvent(x, -1, parkX, parkY, CurrentTime);
    XTestFakeButtonEvent(x, button, True, CurrentTime);
    // Flushing here makes the press reach the server before the constructor returns.
    XSync(x, False);
}

LivePointerButton::~LivePointerButton()
{
    if (display == nullptr)
        return;
    auto* x = static_cast<Display*>(display);
    XTestFakeButtonEvent(x, button, False, CurrentTime);
    XSync(x, False);
    XCloseDisplay(x);
}
} // namespace ravo::test
