#pragma once

// What a program's neighbour on the display can ask of it through a connection of its
// own. Include after the framework's headers: Xlib defines macros that its names meet.
// Test thread only.
#include <juce_graphics/juce_graphics.h>

#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ravo::test
{
// The window a window manager announces itself with (_NET_SUPPORTING_WM_CHECK), or 0
// while none has. Some managers map that window themselves, at a time of their choosing.
inline Window windowManagerCheckWindow(Display* display)
{
    const auto check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window window = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        count == 1 && format == 32 && data != nullptr)
        window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    return window;
}

// Whether a window manager has announced itself on the display.
inline bool hasWindowManager(Display* display)
{
    return windowManagerCheckWindow(display) != 0;
}

// The viewable window with this title below the parent, inside a window manager's frame
// or not: its position on the screen and its size.
inline bool findWindow(Display* display, Window parent, const char* title, juce::Rectangle<int>& area)
{
    Window root = 0, grandParent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &grandParent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
    {
        XTextProperty name{};
        XWindowAttributes attributes{};
        if (XGetWMName(display, children[i], &name) != 0 && name.value != nullptr)
        {
            found = std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title &&
                    XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable;
            XFree(name.value);
        }
        if (found)
        {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
            area = {x, y, attributes.width, attributes.height};
        }
        else
        {
            found = findWindow(display, children[i], title, area);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

inline bool findWindow(Display* display, const char* title, juce::Rectangle<int>& area)
{
    return findWindow(display, DefaultRootWindow(display), title, area);
}
} // namespace ravo::test
