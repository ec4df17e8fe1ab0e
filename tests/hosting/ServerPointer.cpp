/*
 * Drives and reads the X pointer through the display connection that xTestDisplay gives. Each
 * function returns false or 0 when that connection is missing. Every faked motion or button event
 * is followed by XSync, so the server has handled it before the call returns.
 */
#include "ServerPointer.h"

#include "support/XTestDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace ravo::test
{
namespace
{

bool fakeButton(bool down)
{
    auto* display = xTestDisplay();
    if (display == nullptr)
        return false;
    XTestFakeButtonEvent(display, Button1, down ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}
} // namespace

bool windowScreenPosition(unsigned long window, int& x, int& y)
{
    auto* display = xTestDisplay();
    if (display == nullptr || window == 0)
        return false;
    Window child = 0;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
}

int windowsUnderPointerInside(unsigned long window)
{
    auto* display = xTestDisplay();
    if (display == nullptr || window == 0)
        return 0;
    int depth = 0;
    // Steps down from window into the child under the pointer at each level. The walk stops at the
    // innermost window, where XQueryPointer reports child 0, or when the pointer is on another
    // screen.
    for (Window inside = window;;)
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        if (XQueryPointer(display, inside, &root, &child, &rootX, &rootY, &x, &y, &buttons) == False ||
            child == 0)
            return depth;
        ++depth;
        inside = child;
    }
}

bool movePointerTo(int x, int y)
{
    auto* display = xTestDisplay();
    if (display == nullptr)
        return false;
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    return true;
}

bool pressLeftButton()
{
    return fakeButton(true);
}

bool releaseLeftButton()
{
    return fakeButton(false);
}
} // namespace ravo::test
