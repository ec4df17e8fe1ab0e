// The framework's own X declarations, as its OpenGL module takes them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/X11EventWaker.h"

namespace vortel
{
namespace
{
constexpr int checksPerSecond = 60;
} // namespace

X11EventWaker::X11EventWaker(juce::Component& component) : watched(component)
{
    startTimerHz(checksPerSecond);
}

X11EventWaker::~X11EventWaker()
{
    stopTimer();
}

// Reads only the length of the queue: a round trip here would pull events off the socket
// itself.
void X11EventWaker::timerCallback()
{
    auto* peer = watched.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (XQLength(display) == 0)
        return;

    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = reinterpret_cast<::Window>(peer->getNativeHandle());
    wake.xclient.message_type = XA_INTEGER; // no message type that the framework handles
    wake.xclient.format = 32;
    XSendEvent(display, wake.xclient.window, False, NoEventMask, &wake);
    XFlush(display);
}
} // namespace vortel
