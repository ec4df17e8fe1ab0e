#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

// The VST3 interface through which a module tells hosts which classes of other modules
// its own classes replace, so a project saved with those loads with these. The framework
// we build on predates it, so it is declared here with its published identity.
namespace ravo::vst3
{
// The factory category of the class that offers IPluginCompatibility.
inline constexpr const char* pluginCompatibilityClass = "Plugin Compatibility Class";

class IPluginCompatibility : public Steinberg::FUnknown
{
public:
    // Writes the replacement list into `stream` as UTF-8 JSON: an array of objects
    // {"New": class ID, "Old": [class IDs it replaces]}, IDs as 32 hex digits. Returns
    // kResultTrue when all of it was written.
    virtual Steinberg::tresult PLUGIN_API getCompatibilityJSON(Steinberg::IBStream* stream) = 0;
};

// The interface identifier, as the published four numbers.
DECLARE_CLASS_IID(IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
} // namespace ravo::vst3
