#include "standalone/QuitSignalRouter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vortel
{
namespace
{
// The pipe's write end as the handler sees it; -1 while no router exists.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free atomic");

constexpr int routedSignals[] = {SIGINT, SIGTERM};

// Runs in signal context: a lock-free load and write(2) only, errno left as found.
extern "C" void forwardQuitSignal(int)
{
    const auto savedErrno = errno;
    const auto fd = signalPipe.load();
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const auto signal : routedSignals)
        sigaction(signal, &action, nullptr);
}
} // namespace

QuitSignalRouter::QuitSignalRouter(std::function<void()> callback) : onQuitRequested(std::move(callback))
{
    int ends[2];
    if (::pipe(ends) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    for (const auto fd : ends)
    {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }

    signalPipe.store(writeEnd);
    juce::LinuxEventLoop::registerFdCallback(readEnd, [this](int) { drainPipe(); });
    setHandler(forwardQuitSignal);
}

QuitSignalRouter::~QuitSignalRouter()
{
    if (readEnd < 0)
        return;

    setHandler(SIG_DFL);
    signalPipe.store(-1);
    juce::LinuxEventLoop::unregisterFdCallback(readEnd);
    ::close(readEnd);
    ::close(writeEnd);
}

// Message thread, from the event loop's poll of the pipe.
void QuitSignalRouter::drainPipe()
{
    char bytes[16];
    auto count = ::read(readEnd, bytes, sizeof(bytes));
    while (count > 0)
    {
        for (decltype(count) i = 0; i < count; ++i)
            if (onQuitRequested)
                onQuitRequested();
        count = ::read(readEnd, bytes, sizeof(bytes));
    }
}
} // namespace vortel
