#pragma once

// Reads what the X server shows, as a user would see it: the pixels of the screen under
// a window, its children and any foreign window embedded in it included. Kept apart
// from the framework's headers: Xlib's macros clash with their names.
#include <cstdint>
#include <vector>

namespace ravo::test
{
struct ScreenPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb; // 0xRRGGBB, row by row

    // How many different colours the picture holds (a blank window has one).
    int distinctColours() const;
    // The share of pixels of this colour (0xRRGGBB) within the given distance per channel.
    double shareNear(std::uint32_t colour, int distance) const;
};

// The screen's pixels under the window with this X id (a component peer's native
// handle), on the display named by DISPLAY; empty when it cannot be read.
ScreenPicture captureWindow(unsigned long windowId);
} // namespace ravo::test
