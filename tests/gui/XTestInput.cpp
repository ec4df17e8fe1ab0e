/*
 * Drives the X server's test extension on the connection from xTestDisplay: it holds a key or
 * mouse button down for an object's lifetime, reads the clipboard as another client would, and
 * moves keyboard focus. Requests end in XSync, so the server has acted on them before the call
 * returns. When xTestDisplay gives null, nothing is sent and the objects report not held.
 */
#include "gui/XTestInput.h"

#include "support/XTestDisplay.h"

#include <climits>
#include <cstdint>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace ravo::test
{
HeldServerKey::HeldServerKey(char character)
{
    auto* display = xTestDisplay();
    if (display == nullptr)
        return;
    const char name[2] = {character, 0};
    // XStringToKeysym takes keysym names, and ';' is named "semicolon" rather than by its
    // character, so it is looked up by that name.
    const KeySym symbol = character == ';' ? XStringToKeysym("semicolon") : XStringToKeysym(name);
    keycode = XKeysymToKeycode(display, symbol);
    // Keycode 0 means no key in the server's keymap makes the symbol, so held stays false and
    // release() later does nothing.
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
    // This guard lets the destructor call release() again after an explicit release without
    // sending a second key-up.
    if (!held)
        return;
    auto* display = xTestDisplay();
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XSync(display, False);
    held = false;
}

HeldServerButton::HeldServerButton(unsigned int buttonNumber) : button(buttonNumber)
{
    auto* display = xTestDisplay();
    if (display == nullptr)
        return;
    const int screen = DefaultScreen(display);
    // The pointer goes to the last pixel, (width - 1, height - 1), before the press.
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
    auto* display = xTestDisplay();
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

std::string clipboardTextFromServer(const std::function<bool(const std::function<bool()>&)>& waitUntil)
{
    auto* display = xTestDisplay();
    if (display == nullptr)
        return {};
    // The 1×1 window is never mapped; it only receives the SelectionNotify and the property, and
    // it is destroyed before returning.
    const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "RAVO_TEST_CLIPBOARD", False);
    XConvertSelection(display, clipboard, utf8, property, requestor, CurrentTime);
    // XFlush sends the request without waiting, so an owner in this process can answer while
    // waitUntil runs its loop.
    XFlush(display);

    // The waiter may ask once more after the answer came: remember it, since taking the
    // event off the queue is what the check does.
    XEvent answer{};
    bool received = false;
    const bool answered = waitUntil(
        [&]
        {
            if (!received)
                received = XCheckTypedWindowEvent(display, requestor, SelectionNotify, &answer) == True;
            return received;
        });

    std::string text;
    if (answered && answer.xselection.property != None)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        // A length of LONG_MAX / 4 (counted in 32-bit units) asks for the whole property, and True
        // deletes it as it is read. Only format 8 is kept, where items counts bytes.
        if (XGetWindowProperty(display, requestor, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                               &format, &items, &remaining, &data) == Success &&
            data != nullptr)
        {
            if (format == 8)
                text.assign(reinterpret_cast<const char*>(data), items);
            XFree(data);
        }
    }
    XDestroyWindow(display, requestor);
    XSync(display, False);
    return text;
}

void focusServerWindow(void* nativeWindowHandle)
{
    auto* display = xTestDisplay();
    if (display == nullptr || nativeWindowHandle == nullptr)
        return;
    // The native handle carries the X window id as its pointer value.
    XSetInputFocus(display, static_cast<Window>(reinterpret_cast<uintptr_t>(nativeWindowHandle)),
                   RevertToParent, CurrentTime);
    XSync(display, False);
}
} // namespace ravo::test
