#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

namespace ravo::bench
{
// The processor reads and writes settings in the user folders: keep them in a temporary
// folder, and keep the framework initialised for the whole run.
inline void initialiseFramework()
{
    static const bool done = []
    {
        std::string pattern = "/tmp/ravo-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
        {
            setenv("HOME", pattern.c_str(), 1);
            setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        }
        // Measure the sound, not a notifications fetch at each processor's construction.
        setenv("RAVO_NEWS_SERVER", "off", 1);
        static juce::ScopedJuceInitialiser_GUI framework;
        return true;
    }();
    (void) done;
}
} // namespace ravo::bench
