/*
 * Runs cmake -P on the preset script and drains its output so a full pipe cannot stall it. It
 * succeeds only on exit code 0 within the hung-test limit.
 */
#include "support/PresetInstall.h"
#include "support/WaitUntil.h"

#include <juce_core/juce_core.h>

namespace ravo::test
{
bool runPresetInstall()
{
    juce::ChildProcess cmake;
    const auto script = juce::String(RAVO_SOURCE_DIR) + "/cmake/InstallPresets.cmake";
    if (!cmake.start(juce::StringArray{"cmake", "-P", script}))
        return false;
    cmake.readAllProcessOutput();
    return cmake.waitForProcessToFinish(hungTestLimitMs) && cmake.getExitCode() == 0;
}
} // namespace ravo::test
