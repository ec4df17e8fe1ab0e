#pragma once

// The virtual display's pointer driven through the X server's test extension, so that a
// plug-in's editor, which reads the server's events on a connection of its own, sees a
// real press, drag and release. Kept apart from the tests: Xlib's macros clash with the
// frameworks' names.
namespace ravo::test
{
// Where a window's top-left corner lies on the screen; false when it cannot be found.
bool windowScreenPosition(unsigned long window, int& x, int& y);

// How many windows, each inside the one before, lie under the pointer within `window`:
// 0 while the pointer is outside it or over none of its shown child windows. A window
// counts only once it and all that hold it are shown on the screen.
int windowsUnderPointerInside(unsigned long window);

// False when the server has no test extension.
bool movePointerTo(int x, int y);
bool pressLeftButton();
bool releaseLeftButton();
} // namespace ravo::test
