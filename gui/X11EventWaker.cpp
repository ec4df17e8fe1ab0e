// The framework's own X declarations, as its OpenGL module takes them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/X11EventWaker.h"

#include <algorithm>
#include <vector>

namespace vortel
{
namespace
{
constexpr int checksPerSecond = 60;
} // namespace

class X11EventWaker::SharedTimer final : private juce::Timer
{
public:
    SharedTimer() { startTimerHz(checksPerSecond); }

    ~SharedTimer() override { stopTimer(); }

    // The timer the living wakers hold, made for the first of them; the last one to go
    // takes it with it.
    static std::weak_ptr<SharedTimer>& living()
    {
        static std::weak_ptr<SharedTimer> timer;
        return timer;
    }

    std::vector<juce::Component*> components;

private:
    // Reads only the length of the queue: a round trip here would pull events off the
    // socket itself. Any watched window serves as the wake event's target.
    void timerCallback() override
    {
        const auto onWindow =
            std::find_if(components.begin(), components.end(),
                         [](juce::Component* component) { return component->getPeer() != nullptr; });
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        if (onWindow == components.end() || display == nullptr)
            return;

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (XQLength(display) == 0)
            return;

        XEvent wake{};
        wake.xclient.type = ClientMessage;
        wake.xclient.window = reinterpret_cast<::Window>((*onWindow)->getPeer()->getNativeHandle());
        wake.xclient.message_type = XA_INTEGER; // no message type that the framework handles
        wake.xclient.format = 32;
        XSendEvent(display, wake.xclient.window, False, NoEventMask, &wake);
        XFlush(display);
    }
};

X11EventWaker::X11EventWaker(juce::Component& component)
    : timer(SharedTimer::living().lock()), watched(component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (timer == nullptr)
    {
        timer = std::make_shared<SharedTimer>();
        SharedTimer::living() = timer;
    }
    timer->components.push_back(&watched);
}

X11EventWaker::~X11EventWaker()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& components = timer->components;
    components.erase(std::find(components.begin(), components.end(), &watched));
}
} // namespace vortel
