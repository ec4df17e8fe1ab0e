#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// A closed hand, drawn here, for components that are dragged sideways (the effect
// modules). The framework's own dragging-hand cursor is decoded from a GIF whose loader
// reads outside its table, so the toolkit draws its own. The picture is made once per
// process; each call returns a new cursor that shares it. Message thread, with a display.
juce::Image draggingHandImage();
juce::MouseCursor makeDraggingHandCursor();
} // namespace vortel
