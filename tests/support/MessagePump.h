#pragma once

// Runs the test program's message loop by hand: the framework's own timed loop is not
// compiled in (no modal loops), so tests that wait for something posted to the message
// thread dispatch the pending messages themselves. Message thread only.
#include "support/WaitUntil.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// The framework's own dispatch step (juce_events), used the same way by its plug-in
// wrappers' message threads on Linux.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace ravo::test
{
// Delivers every message that is waiting now; returns how many there were.
inline int dispatchPendingMessages()
{
    int delivered = 0;
    while (juce::dispatchNextMessageOnSystemQueue(true))
        ++delivered;
    return delivered;
}

// Delivers messages until done() holds or the time is up; returns done(). Without a
// time given, waits as long as only a hung test would.
inline bool dispatchMessagesUntil(const std::function<bool()>& done, int timeoutMs = hungTestLimitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done() && juce::Time::getMillisecondCounter() < end)
        if (dispatchPendingMessages() == 0)
            juce::Thread::sleep(1);
    return done();
}

// Delivers messages until every framework timer due within `ms` from now has come due and
// done() holds. The framework's timers come due in the order of their times, so once a
// timer of this helper's own, due after them, has fired, they have fired too: no sleep
// stands in for "nothing else is left to come".
inline bool dispatchMessagesPastTimersDueWithin(
    int ms, const std::function<bool()>& done = [] { return true; })
{
    struct LastTimer final : juce::Timer
    {
        void timerCallback() override
        {
            fired = true;
            stopTimer();
        }
        bool fired = false;
    } last;
    last.startTimer(ms);
    return dispatchMessagesUntil([&] { return last.fired && done(); });
}
} // namespace ravo::test
