#pragma once

struct _XDisplay;

namespace ravo::test
{
// The test's own connection to the display named by DISPLAY, apart from the framework's,
// opened on first use and kept for the process; nullptr when there is no display or the
// server has no test extension. Kept apart from every other header: Xlib's macros clash
// with the frameworks' names.
_XDisplay* xTestDisplay();
} // namespace ravo::test
