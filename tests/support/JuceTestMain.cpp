// Test entry for everything that links the plug-in shared code: isolates the user
// folders first, then keeps JUCE's message manager alive for the whole run so that
// processors, timers and editors can be created headless.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    ravo::test::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
