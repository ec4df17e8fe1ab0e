// What the VST3 wrapper calls to hand the processor a state (the framework patch
// cmake/patches/vst3-wrapper-checked-state-loading.patch): the host learns whether the
// state was taken, instead of hearing that every block was.
#include "core/RavoProcessor.h"

namespace ravo::vst3
{
bool loadState(juce::AudioProcessor& processor, const void* data, int size)
{
    if (auto* ravo = dynamic_cast<RavoProcessor*>(&processor))
        return ravo->loadStateInformation(data, size);
    processor.setStateInformation(data, size);
    return true;
}
} // namespace ravo::vst3
