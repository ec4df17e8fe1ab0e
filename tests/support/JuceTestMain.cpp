// Test entry for everything that links the plug-in shared code: isolates the user
// folders first, then keeps JUCE's message manager alive for the whole run so that
// processors, timers and editors can be created headless.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Without DISPLAY the framework falls back to ":0", which may be another program's
    // display (a GUI test's, on this machine); when that one goes away, this program would
    // be cut off with it. These tests run headless: name a display that cannot exist.
    setenv("DISPLAY", ":65535", 0);
    ravo::test::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
