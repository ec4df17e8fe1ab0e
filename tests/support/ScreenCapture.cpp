/*
 * Captures a window's pixels as shown on screen and measures them. captureWindow places the window
 * on the root window, clips it to the screen and reads that area from the root. It stores each
 * pixel's low 24 bits row by row. distinctColours counts the unique values, and shareNear gives
 * the fraction of pixels near a colour. If the display or window cannot be read, the picture has
 * no pixels.
 */
#include "support/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace ravo::test
{
int ScreenPicture::distinctColours() const
{
    return static_cast<int>(std::unordered_set<std::uint32_t>(rgb.begin(), rgb.end()).size());
}

double ScreenPicture::shareNear(std::uint32_t colour, int distance) const
{
    // An empty picture gives 0 instead of dividing by zero.
    if (rgb.empty())
        return 0.0;
    auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xff); };
    const auto near = std::count_if(rgb.begin(), rgb.end(),
                                    [&](std::uint32_t p)
                                    {
                                        // Each channel is tested on its own. For example, with
                                        // colour 0x102030 and distance 8, pixel 0x182838 counts,
                                        // but 0x192030 does not (9 away in red).
                                        return std::abs(channel(p, 16) - channel(colour, 16)) <= distance &&
                                               std::abs(channel(p, 8) - channel(colour, 8)) <= distance &&
                                               std::abs(channel(p, 0) - channel(colour, 0)) <= distance;
                                    });
    return static_cast<double>(near) / static_cast<double>(rgb.size());
}

ScreenPicture captureWindow(unsigned long windowId)
{
    ScreenPicture picture;
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return picture;

    XWindowAttributes attributes;
    const auto root = DefaultRootWindow(display);
    int x = 0, y = 0;
    Window child = 0;
    if (XGetWindowAttributes(display, windowId, &attributes) != 0 &&
        XTranslateCoordinates(display, windowId, root, 0, 0, &x, &y, &child) != 0)
    {
        // Clipped to the screen: the root window holds what is shown.
        const int screenWidth = DisplayWidth(display, DefaultScreen(display));
        const int screenHeight = DisplayHeight(display, DefaultScreen(display));
        // Example on the 2600-wide screen: x = -10 and width 100 give left 0 and width 90. x =
        // 2550 and width 100 give width 50. A window wholly off screen gets a width or height of 0
        // or less and is skipped.
        const int left = std::max(0, x), top = std::max(0, y);
        const int width = std::min(x + attributes.width, screenWidth) - left;
        const int height = std::min(y + attributes.height, screenHeight) - top;
        if (width > 0 && height > 0)
            if (auto* image = XGetImage(display, root, left, top, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), AllPlanes, ZPixmap))
            {
                picture.width = width;
                picture.height = height;
                picture.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
                // A 32-bit image in this machine's byte order is read as it lies, which costs a
                // starved machine far less than a call per pixel.
                const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                                    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
                for (int row = 0; row < height; ++row)
                {
                    // Rows start bytes_per_line apart, which can exceed width × 4 when rows are
                    // padded.
                    const char* const line =
                        image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line;
                    for (int column = 0; column < width; ++column)
                    {
                        std::uint32_t pixel = 0;
                        if (direct)
                            std::memcpy(&pixel, line + static_cast<std::ptrdiff_t>(column) * 4, sizeof pixel);
                        else
                            pixel = static_cast<std::uint32_t>(XGetPixel(image, column, row));
                        // The mask drops the top byte, so pixels compare on their low 24 bits
                        // only.
                        picture.rgb.push_back(pixel & 0xffffffu);
                    }
                }
                XDestroyImage(image);
            }
    }
    XCloseDisplay(display);
    return picture;
}
} // namespace ravo::test
