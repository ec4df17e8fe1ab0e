#pragma once

namespace ravo::test
{
// Interns the atoms the framework's X11 code looks up with only-if-exists, on the
// display named by DISPLAY. Kept apart from every other header: Xlib's macros clash
// with the test framework's names.
void internWindowManagerAtoms();
} // namespace ravo::test
