/*
 * Opens a connection to the X server, creates and maps a black top-level window of the given size,
 * and lets tests inspect it from the host's side: which windows sit directly inside it and how
 * many colours it shows. Each query first syncs the connection. When the display cannot be opened,
 * window stays 0 and every query returns an empty list or zero.
 */
#include "ClapTestWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <set>

namespace ravo::test
{
namespace
{
Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}
} // namespace

ClapTestWindow::ClapTestWindow(int width, int height)
{
    auto* d = XOpenDisplay(nullptr);
    // With no display the object stays closed: display stays null and window stays 0, so isOpen is
    // false and the destructor does nothing.
    if (d == nullptr)
        return;
    display = d;
    const int screen = DefaultScreen(d);
    window =
        XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, BlackPixel(d, screen), BlackPixel(d, screen));
    XMapWindow(d, window);
    // Waits until the server has handled the create and map, so the window exists before its id is
    // handed out.
    XSync(d, False);
}

ClapTestWindow::~ClapTestWindow()
{
    if (display == nullptr)
        return;
    if (window != 0)
        XDestroyWindow(asDisplay(display), window);
    XCloseDisplay(asDisplay(display));
}

std::vector<ClapTestWindow::Child> ClapTestWindow::children() const
{
    std::vector<Child> result;
    if (window == 0)
        return result;
    auto* d = asDisplay(display);
    // Makes sure this connection's requests are done before the tree is read.
    XSync(d, False);
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, window, &root, &parent, &list, &count) == 0)
        return result;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        // A child whose attributes cannot be read is left out rather than reported with a zero
        // size.
        if (XGetWindowAttributes(d, list[i], &attributes) != 0)
            result.push_back(
                {list[i], attributes.width, attributes.height, attributes.map_state == IsViewable});
    }
    if (list != nullptr)
        XFree(list);
    return result;
}

int ClapTestWindow::countColours() const
{
    if (window == 0)
        return 0;
    auto* d = asDisplay(display);
    XSync(d, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, window, &attributes);
    auto* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::set<unsigned long> colours;
    // Samples every fourth pixel in each direction, so the count comes from a grid, not from every
    // pixel.
    for (int y = 0; y < attributes.height; y += 4)
        for (int x = 0; x < attributes.width; x += 4)
            colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return static_cast<int>(colours.size());
}
} // namespace ravo::test
