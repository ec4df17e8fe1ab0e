// A program that starts the framework's timer thread and then shuts the framework down,
// as a host does when it deletes a plug-in's last instance, so that a test can hold that
// thread while the shutdown stops it. It says the thread's id on standard output, waits
// for a line on standard input, shuts down, and says "ended".
#include "support/MessagePump.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <string>

namespace
{
// The id of this process's thread of that name, or 0.
long threadNamed(const std::string& name)
{
    long found = 0;
    if (auto* tasks = ::opendir("/proc/self/task"))
    {
        while (auto* entry = ::readdir(tasks))
        {
            std::string comm;
            std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), comm);
            if (comm == name)
                found = std::atol(entry->d_name);
        }
        ::closedir(tasks);
    }
    return found;
}

struct Idle final : juce::Timer
{
    void timerCallback() override {}
};
} // namespace

int main()
{
    // Headless: no display is needed, and none of another program's may be taken.
    ::setenv("DISPLAY", ":65535", 0);
    juce::initialiseJuce_GUI();

    long timerThread = 0;
    {
        // The thread starts from the message loop, at the first timer's start.
        Idle idle;
        idle.startTimer(1000);
        while ((timerThread = threadNamed("JUCE Timer")) == 0)
            if (ravo::test::dispatchPendingMessages() == 0)
                juce::Thread::sleep(1);
    }
    std::cout << timerThread << std::endl;

    std::string go;
    std::getline(std::cin, go);
    juce::shutdownJuce_GUI();
    std::cout << "ended" << std::endl;
    return 0;
}
