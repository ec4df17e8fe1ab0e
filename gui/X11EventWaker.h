#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// Gets the framework to handle the X events that wait in its connection's queue. The
// framework reads its connection only when the connection's socket becomes readable, but
// its own round trips (the check for finished shared-memory paints on every frame, pointer
// queries) also pull the events that have arrived off that socket into Xlib's queue, where
// nothing handles them until more arrives: the exposure of a strip that the window
// manager has just grown (left blank), a button release on a pop-up menu (the menu never
// takes the click). While such events wait, this sends the window an event that the
// framework ignores, so that the socket becomes readable and the framework drains the
// whole queue. Checks on every frame while the component is on a window. Message thread.
class X11EventWaker final : private juce::Timer
{
public:
    explicit X11EventWaker(juce::Component& component);
    ~X11EventWaker() override;

private:
    void timerCallback() override;

    juce::Component& watched;

    JUCE_DECLARE_NON_COPYABLE(X11EventWaker)
};
} // namespace vortel
