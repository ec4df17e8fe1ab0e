#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vortel
{
// Gets the framework to handle the X events that wait in its connection's queue. The
// framework reads its connection only when the connection's socket becomes readable, but
// its own round trips (the check for finished shared-memory paints on every frame, pointer
// queries) also pull the events that have arrived off that socket into Xlib's queue, where
// nothing handles them until more arrives: the exposure of a strip that the window
// manager has just grown (left blank), a button release on a pop-up menu (the menu never
// takes the click). While such events wait, the waker sends one of the watched windows an
// event that the framework ignores, so that the socket becomes readable and the framework
// drains the whole queue, whichever window each event is for.
//
// The process has one connection and one queue, so one check serves every window: each
// X11EventWaker adds its component to one timer shared by the whole program (or plug-in
// module), which checks on every frame while any watched component is on a window. The
// timer starts with the first waker and stops with the last, so several editors open in
// one host cost one check a frame, not one each. Message thread.
class X11EventWaker final
{
public:
    explicit X11EventWaker(juce::Component& component);
    ~X11EventWaker();

private:
    class SharedTimer;

    std::shared_ptr<SharedTimer> timer;
    juce::Component& watched;

    JUCE_DECLARE_NON_COPYABLE(X11EventWaker)
};
} // namespace vortel
