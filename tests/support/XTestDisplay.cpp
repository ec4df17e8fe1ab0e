/*
 * Opens one connection on the first call and keeps it for the process; when the server lacks the
 * XTest extension or no display opens, every call returns nullptr.
 */
#include "support/XTestDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace ravo::test
{
_XDisplay* xTestDisplay()
{
    static Display* const display = []() -> Display*
    {
        auto* d = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (d != nullptr && XTestQueryExtension(d, &event, &error, &major, &minor) == False)
        {
            XCloseDisplay(d);
            return nullptr;
        }
        return d;
    }();
    return display;
}
} // namespace ravo::test
