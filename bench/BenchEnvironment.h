#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

namespace ravo::bench
{
// Whether initialiseFramework has started the framework; shutdownFramework ends it.
inline bool& frameworkRunning()
{
    static bool running = false;
    return running;
}

// The temporary home of this run, removed when the program ends.
inline std::string& temporaryHome()
{
    static std::string home;
    return home;
}

// Removes the temporary home and all it holds, never following a link out of it.
inline void removeTemporaryHome()
{
    if (temporaryHome().empty())
        return;
    ::nftw(
        temporaryHome().c_str(),
        [](const char* path, const struct stat*, int kind, struct FTW*)
        {
            // Whatever cannot be removed stays; the walk goes on.
            (void) (kind == FTW_DP ? ::rmdir(path) : ::unlink(path));
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
    temporaryHome().clear();
}

// The processor reads and writes settings in the user folders: keep them in a temporary
// folder (in $TMPDIR, else /tmp), removed at exit, and keep the framework initialised for
// the whole run.
inline void initialiseFramework()
{
    static const bool done = []
    {
        const char* const temporaryFolder = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temporaryFolder != nullptr && *temporaryFolder == '/' ? temporaryFolder : "/tmp") +
            "/ravo-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
        {
            temporaryHome() = pattern;
            std::atexit(removeTemporaryHome);
            setenv("HOME", pattern.c_str(), 1);
            setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        }
        // Measure the sound, not a notifications fetch at each processor's construction.
        setenv("RAVO_NEWS_SERVER", "off", 1);
        juce::initialiseJuce_GUI();
        frameworkRunning() = true;
        return true;
    }();
    (void) done;
}

// Called by the program's main after the last benchmark, while every object the framework
// deletes at shutdown (its timer thread, made by the first timer a benchmark starts) and
// the framework's list of them still exist; at static destruction the list would already
// be gone.
inline void shutdownFramework()
{
    if (frameworkRunning())
        juce::shutdownJuce_GUI();
    frameworkRunning() = false;
}
} // namespace ravo::bench
