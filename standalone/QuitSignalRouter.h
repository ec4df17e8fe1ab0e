#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace vortel
{
// Routes SIGINT and SIGTERM into the program's normal quit path. The framework's own
// handling ends the message loop on SIGINT without asking the application, and SIGTERM
// would end the process outright; either way the processor state and the window position
// would never reach the settings file. Here the handler only writes one byte into a pipe
// (async-signal-safe); the message loop watches the pipe and runs the quit request on the
// message thread.
class QuitSignalRouter final
{
public:
    // Installs the handlers; onQuitRequested runs on the message thread once per signal.
    explicit QuitSignalRouter(std::function<void()> onQuitRequested);
    // Restores the default actions and closes the pipe.
    ~QuitSignalRouter();

    QuitSignalRouter(const QuitSignalRouter&) = delete;
    QuitSignalRouter& operator=(const QuitSignalRouter&) = delete;

private:
    void drainPipe();

    std::function<void()> onQuitRequested;
    int readEnd = -1;
    int writeEnd = -1;
};
} // namespace vortel
