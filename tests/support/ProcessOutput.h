#pragma once

// What a program the test started wrote, read only once it has ended: a program that hangs
// (held at a FIFO, say) then fails its test with a message instead of holding it for ever.
// For programs that write little: the pipe holds 64 KiB, and one that wrote more would wait
// for a reader until the limit.
#include "support/WaitUntil.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace ravo::test
{
// Waits for the started process to end, within the limit of a hung test, and returns its
// output; a process still running then is killed, and the test fails naming it.
inline juce::String outputOnceEnded(juce::ChildProcess& process, const juce::String& name)
{
    if (!process.waitForProcessToFinish(hungTestLimitMs))
    {
        process.kill();
        ADD_FAILURE() << name << " had not ended after " << hungTestLimitMs << " ms, and was killed";
    }
    return process.readAllProcessOutput();
}
} // namespace ravo::test
