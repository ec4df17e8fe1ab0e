#include "gui/XTestInput.h"

#include <cstdint>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace ravo::test
{
namespace
{
// One connection of the test's own, apart from the framework's, kept for the process.
Display* testDisplay()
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
} // namespace

HeldServerKey::HeldServerKey(char character)
{
    auto* display = testDisplay();
    if (display == nullptr)
        return;
    const char name[2] = {character, 0};
    const KeySym symbol = character == ';' ? XStringToKeysym("semicolon") : XStringToKeysym(name);
    keycode = XKeysymToKeycode(display, symbol);
    if (keycode == 0)
        return;
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XSync(display, False);
    held = true;
}

HeldServerKey::~HeldServerKey()
{
    release();
}

void HeldServerKey::release()
{
    if (!held)
        return;
    auto* display = testDisplay();
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XSync(display, False);
    held = false;
}

HeldServerButton::HeldServerButton(unsigned int buttonNumber) : button(buttonNumber)
{
    auto* display = testDisplay();
    if (display == nullptr)
        return;
    const int screen = DefaultScreen(display);
    XTestFakeMotionEvent(display, screen, DisplayWidth(display, screen) - 1,
                         DisplayHeight(display, screen) - 1, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    held = true;
}

HeldServerButton::~HeldServerButton()
{
    if (!held)
        return;
    auto* display = testDisplay();
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

void focusServerWindow(void* nativeWindowHandle)
{
    auto* display = testDisplay();
    if (display == nullptr || nativeWindowHandle == nullptr)
        return;
    XSetInputFocus(display, static_cast<Window>(reinterpret_cast<uintptr_t>(nativeWindowHandle)),
                   RevertToParent, CurrentTime);
    XSync(display, False);
}
} // namespace ravo::test
