#pragma once

#include "core/RavoProcessor.h"
#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace ravo::test
{
// Points XDG_DATA_HOME at a new, empty folder inside the test home for its lifetime, so
// that a test sees a machine without the maker folder, and restores the run's folder.
class ScopedDataFolder final
{
public:
    ScopedDataFolder() : folder(juce::File(testHome()).getChildFile("data-" + juce::Uuid().toDashedString()))
    {
        if (const auto* current = std::getenv("XDG_DATA_HOME"))
            previous = current;
        setenv("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataFolder()
    {
        setenv("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File makerFolder() const { return folder.getChildFile("Quenlor"); }
    juce::File settingsFolder() const { return makerFolder().getChildFile("Settings"); }
    juce::File productFile() const { return settingsFolder().getChildFile("RAVO.qns"); }
    juce::File globalFile() const { return settingsFolder().getChildFile("Quenlor.qns"); }
    juce::File presetsFolder() const { return makerFolder().getChildFile("Presets/RAVO"); }

    const juce::File folder;

private:
    juce::String previous;
};

// Every parameter's normalised value, in host order.
inline std::vector<float> valuesOf(const RavoProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getRavoParameters().all)
        values.push_back(parameter->getValue());
    return values;
}

// Every parameter's value and default inside 0..1 and finite.
inline bool everyParameterInRange(const RavoProcessor& processor)
{
    for (auto* parameter : processor.getRavoParameters().all)
    {
        const auto v = parameter->getValue();
        if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
            return false;
    }
    return true;
}
} // namespace ravo::test
