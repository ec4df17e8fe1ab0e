/*
 * Finds the standalone main window by scanning the desktop's top-level components for the first
 * that implements StandaloneHost.
 */
#include "core/StandaloneHost.h"

namespace ravo
{
StandaloneHost* StandaloneHost::find()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* host = dynamic_cast<StandaloneHost*>(desktop.getComponent(i)))
            return host;
    return nullptr;
}
} // namespace ravo
