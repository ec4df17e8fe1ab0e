// Preset files through the preset load (marker check, parse, locked and bypass skipping),
// and the same bytes as clipboard text through the paste.
#include "boundary/SafeXml.h"
#include "core/RavoState.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ravo::fuzz::initialise();
    auto& processor = ravo::fuzz::processor();
    processor.setLockedParameters({"Volume", "VCF Frequency"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& processor = ravo::fuzz::processor();
    static const auto file = ravo::fuzz::dataFolder().getChildFile("fuzz.qnp");

    const auto volume = processor.getRavoParameters().volume->getValue();
    const auto bypass = processor.getRavoParameters().bypass->getValue();

    ravo::fuzz::checkXmlReader(data, size);
    if (!file.replaceWithData(data, size))
        return 0;
    processor.loadPreset(file);
    ravo::fuzz::checkProcessor(processor);
    if (processor.getRavoParameters().volume->getValue() != volume ||
        processor.getRavoParameters().bypass->getValue() != bypass)
        __builtin_trap(); // a preset never changes locked parameters or the power

    juce::MemoryBlock bytes(data, size);
    ravo::state::loadPresetText(processor, bytes.toString());
    ravo::fuzz::checkProcessor(processor);

    // Whatever was loaded saves as a preset that loads again, and what a paste kept (the
    // preset it names) as a host state that is read again.
    if (ravo::state::createPresetText(processor).isEmpty())
        __builtin_trap();
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    if (vortel::xmlFromStateBinary(state.getData(), static_cast<int>(state.getSize())) == nullptr)
        __builtin_trap();
    return 0;
}
