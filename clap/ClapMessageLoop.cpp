#include "ClapMessageLoop.h"

#include <algorithm>

namespace juce
{
// The framework's own dispatch step (juce_events), which its plug-in wrappers' message
// threads on Linux use the same way.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace ravo::clap
{
namespace
{
// The host timer's period: short enough that a message missed by the descriptors (or a
// host without them) waits no longer than a frame of the editor.
constexpr std::uint32_t timerPeriodMs = 16;

// Messages handled per timer tick at most, so a flood cannot hold the host's thread.
constexpr int maximumMessagesPerTick = 256;

void dispatchPendingMessages()
{
    for (int i = 0; i < maximumMessagesPerTick; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            return;
}
} // namespace

// Runs the message loop while no host does, as the framework's plug-in wrappers do.
class ClapMessageLoop::LoopThread final : public juce::Thread
{
public:
    LoopThread() : juce::Thread("RAVO CLAP Message Thread")
    {
        startThread(Priority::high);
        // The framework must see this thread as its message thread before any instance
        // asks for the message-manager lock.
        ready.wait(10000);
    }

    ~LoopThread() override
    {
        signalThreadShouldExit();
        stopThread(-1);
    }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        ready.signal();
        while (!threadShouldExit())
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::sleep(1);
    }

private:
    juce::WaitableEvent ready;
};

ClapMessageLoop::ClapMessageLoop()
{
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
}

ClapMessageLoop::~ClapMessageLoop()
{
    detachFromHost();
    loopThread.reset();
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
}

bool ClapMessageLoop::isMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

void ClapMessageLoop::addInstance(HostRunLoop& runLoop)
{
    ++instanceCount;
    if (runLoop.canDrive())
    {
        runLoops.push_back(&runLoop);
        // The host's thread becomes the message thread from now on; the loop runs on it
        // once the host holds our descriptors and timer.
        if (driver == nullptr)
        {
            loopThread.reset();
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        }
    }
    updateLoopThread();
}

void ClapMessageLoop::allowRegistration(HostRunLoop& runLoop)
{
    runLoop.mayRegister = true;
    if (driver == nullptr && std::find(runLoops.begin(), runLoops.end(), &runLoop) != runLoops.end())
    {
        loopThread.reset();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        attachToHost();
    }
    updateLoopThread();
}

void ClapMessageLoop::removeInstance(HostRunLoop& runLoop)
{
    --instanceCount;
    const auto it = std::find(runLoops.begin(), runLoops.end(), &runLoop);
    if (it != runLoops.end())
        runLoops.erase(it);

    if (driver == &runLoop)
    {
        detachFromHost();
        attachToHost();
    }
    updateLoopThread();
}

void ClapMessageLoop::updateLoopThread()
{
    // A host that can drive the loop but may not register yet keeps the message thread.
    const bool needed = runLoops.empty() && instanceCount > 0;
    if (needed && loopThread == nullptr)
        loopThread = std::make_unique<LoopThread>();
    else if (!needed)
        loopThread.reset();
}

void ClapMessageLoop::attachToHost()
{
    const auto first =
        std::find_if(runLoops.begin(), runLoops.end(), [](const HostRunLoop* r) { return r->mayRegister; });
    if (first == runLoops.end())
        return;

    driver = *first;
    if (driver->fdSupport != nullptr)
    {
        registeredFds = juce::LinuxEventLoopInternal::getRegisteredFds();
        for (const int fd : registeredFds)
            driver->fdSupport->register_fd(driver->host, fd, CLAP_POSIX_FD_READ);
    }
    if (driver->timerSupport != nullptr &&
        !driver->timerSupport->register_timer(driver->host, timerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;
}

void ClapMessageLoop::detachFromHost()
{
    if (driver == nullptr)
        return;

    if (driver->fdSupport != nullptr)
        for (const int fd : registeredFds)
            driver->fdSupport->unregister_fd(driver->host, fd);
    registeredFds.clear();

    if (driver->timerSupport != nullptr && timerId != CLAP_INVALID_ID)
        driver->timerSupport->unregister_timer(driver->host, timerId);
    timerId = CLAP_INVALID_ID;
    driver = nullptr;
}

void ClapMessageLoop::fdCallbacksChanged()
{
    // The framework opened or closed a descriptor (the X11 connection with the first
    // window): hand the host the new set. Only the driving host holds descriptors.
    if (driver == nullptr || driver->fdSupport == nullptr)
        return;

    const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
    for (const int fd : registeredFds)
        if (std::find(current.begin(), current.end(), fd) == current.end())
            driver->fdSupport->unregister_fd(driver->host, fd);
    for (const int fd : current)
        if (std::find(registeredFds.begin(), registeredFds.end(), fd) == registeredFds.end())
            driver->fdSupport->register_fd(driver->host, fd, CLAP_POSIX_FD_READ);
    registeredFds = current;
}

void ClapMessageLoop::onFd(int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
}

void ClapMessageLoop::onTimer(const HostRunLoop& runLoop, clap_id id)
{
    if (&runLoop == driver && id == timerId)
        dispatchPendingMessages();
}
} // namespace ravo::clap
