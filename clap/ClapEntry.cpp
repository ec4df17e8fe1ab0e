// The CLAP module's entry: `clap_entry`, its plug-in factory and the one plug-in it makes.
#include "ClapPlugin.h"
#include "ravo_clap_abi.h"

#include <atomic>
#include <cstring>

namespace
{
const char* const features[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};

const clap_plugin_descriptor_t descriptor{RAVO_CLAP_VERSION_INIT,
                                          "com." JucePlugin_Manufacturer "." JucePlugin_Name,
                                          JucePlugin_Name,
                                          JucePlugin_Manufacturer,
                                          "",
                                          "",
                                          "",
                                          JucePlugin_VersionString,
                                          "Polyphonic synthesizer",
                                          features};

// Hosts may initialise the module more than once; each init is matched by a deinit.
std::atomic<int> initialisations{0};

bool entryInit(const char*)
{
    ++initialisations;
    return true;
}

void entryDeinit()
{
    --initialisations;
}

std::uint32_t pluginCount(const clap_plugin_factory_t*)
{
    return 1;
}

const clap_plugin_descriptor_t* pluginDescriptor(const clap_plugin_factory_t*, std::uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}

const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
    if (host == nullptr || pluginId == nullptr || std::strcmp(pluginId, descriptor.id) != 0 ||
        !ravo_clap_version_is_compatible(host->clap_version))
        return nullptr;
    // Owned by the host from here: the plug-in's destroy deletes it.
    auto* plugin = new ravo::clap::ClapPlugin(host, &descriptor);
    return plugin->getClapPlugin();
}

const clap_plugin_factory_t factory{pluginCount, pluginDescriptor, createPlugin};

const void* getFactory(const char* factoryId)
{
    if (factoryId != nullptr && std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &factory;
    return nullptr;
}
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) extern const clap_plugin_entry_t clap_entry;
    const clap_plugin_entry_t clap_entry{RAVO_CLAP_VERSION_INIT, entryInit, entryDeinit, getFactory};
}
