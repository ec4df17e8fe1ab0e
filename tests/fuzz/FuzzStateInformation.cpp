// Host state blocks: the raw bytes, and the same bytes behind a valid header so that the
// fuzzer spends its time in the XML and in the state code rather than on the magic number.
#include "boundary/SafeXml.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ravo::fuzz::initialise();
    ravo::fuzz::processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& processor = ravo::fuzz::processor();
    const auto length = static_cast<int>(juce::jmin(size, size_t{1} << 24));

    processor.setStateInformation(data, length);
    ravo::fuzz::checkXmlReader(data, size, true);
    ravo::fuzz::checkXmlReader(data, size);
    ravo::fuzz::checkProcessor(processor);

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        out.writeInt(length);
        out.write(data, static_cast<size_t>(length));
    }
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    ravo::fuzz::checkProcessor(processor);

    if (processor.getPanelPage() < 0 || processor.getPanelPage() > 2 || processor.getEnvelopePage() < 0 ||
        processor.getEnvelopePage() > 1)
        __builtin_trap();
    for (int i = 0; i < MidiLearnTable::size; ++i)
        if (processor.getMidiLearnController(i) < -1 || processor.getMidiLearnController(i) > 127)
            __builtin_trap();

    // Whatever was restored saves again.
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    if (vortel::xmlFromStateBinary(saved.getData(), static_cast<int>(saved.getSize())) == nullptr)
        __builtin_trap();
    return 0;
}
