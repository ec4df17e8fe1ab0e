#pragma once

// The virtual display's pointer driven through the X server's test extension, so that a
// plug-in's editor, which reads the server's events on a connection of its own, sees a
// real press, drag and release. Kept apart from the tests: Xlib's macros clash with the
// frameworks' names.
namespace ravo::test
{
// Where a window's top-left corner lies on the screen; false when it cannot be found.
bool windowScreenPosition(unsigned long window, int& x, int& y);

// False when the server has no test extension.
bool movePointerTo(int x, int y);
bool pressLeftButton();
bool releaseLeftButton();
} // namespace ravo::test
