#pragma once

#include "ravo_clap_abi.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <memory>
#include <vector>

namespace ravo::clap
{
// How one plug-in instance's host can run the framework's messages: its posix-fd-support
// and timer-support extensions (either may be missing).
struct HostRunLoop
{
    const clap_host_t* host = nullptr;
    const clap_host_posix_fd_support_t* fdSupport = nullptr;
    const clap_host_timer_support_t* timerSupport = nullptr;

    // Whether the host may be handed our descriptors and timer yet. A host learns of the
    // plug-in's on_fd and on_timer only after init returns, and the strictest hosts end
    // the plug-in for a registration made during init; set on the first main-thread call
    // after init (or when the editor is made, whichever comes first).
    bool mayRegister = false;

    bool canDrive() const noexcept
    {
        return host != nullptr && (fdSupport != nullptr || timerSupport != nullptr);
    }
};

// The framework's message loop inside a host, shared by every instance in the process.
//
// The host's main thread is the framework's message thread whenever a host offers a run
// loop: the framework's file descriptors (its message queue and the X11 connection) are
// registered with the host, whose poll calls back into onFd, and a host timer dispatches
// whatever is pending as a safety net (and is the only way when the host has timers but
// no descriptors). One instance's host drives the loop at a time; when it goes, the next
// one takes over. Nothing is registered with a host until its instance's init has
// returned: meanwhile the host's thread is already the message thread, and messages wait
// for the host to call the instance back. While no host can drive the loop, a thread of
// our own runs it, and the instances reach the framework under its message-manager lock.
//
// Every member runs on the host's main thread.
class ClapMessageLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    ClapMessageLoop();
    ~ClapMessageLoop() override;

    // An instance joins in init (after its host's extensions are known) without
    // registering anything with its host, or leaves.
    void addInstance(HostRunLoop& runLoop);
    void removeInstance(HostRunLoop& runLoop);

    // The instance's init has returned: its host may now take the loop's descriptors and
    // timer when no other host holds them.
    void allowRegistration(HostRunLoop& runLoop);

    // True when the calling thread is the framework's message thread, so the framework
    // can be used without taking the message-manager lock.
    static bool isMessageThread();

    // The host reports a ready descriptor, or a tick of the loop's timer.
    static void onFd(int fd);
    void onTimer(const HostRunLoop& runLoop, clap_id timerId);

private:
    class LoopThread;

    void fdCallbacksChanged() override;
    void detachFromHost();
    void attachToHost();
    void updateLoopThread();

    std::vector<HostRunLoop*> runLoops; // instances whose host can drive the loop, in joining order
    int instanceCount = 0;

    HostRunLoop* driver = nullptr; // the run loop holding our descriptors and timer
    std::vector<int> registeredFds;
    clap_id timerId = CLAP_INVALID_ID;

    std::unique_ptr<LoopThread> loopThread;
};
} // namespace ravo::clap
