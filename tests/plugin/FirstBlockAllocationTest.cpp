// The first block after each prepareToPlay allocates nothing, in the order a validating
// host prepares: every rate with every block size, after the parameters have been moved
// and the state put back without a block in between.
#include "core/RavoProcessor.h"
#include "support/AllocationCounter.h"
#include "support/RavoProcessorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
TEST(FirstBlockAllocation, FirstBlockAfterEachPrepareAllocatesNothing)
{
    RavoProcessor processor;
    auto& parameters = RavoProcessorTestAccess::parameters(processor);

    // Random values, then the saved state back, with no block between them.
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    juce::Random random(0x4bf23ca);
    for (auto* parameter : parameters.all)
        parameter->setValue(random.nextFloat());
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    // Every effect runs, so each one's first block is measured.
    for (auto* enable :
         {parameters.driveEnable, parameters.echoEnable, parameters.springEnable, parameters.phaserEnable})
        enable->setValue(1.0f);
    for (auto* mix : {parameters.driveMix, parameters.echoMix, parameters.springMix, parameters.phaserMix})
        mix->setValue(0.5f);

    ravo::test::AllocationCounter counter;
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const int blockSize : {64, 128, 256, 512, 1024})
        {
            processor.releaseResources();
            processor.prepareToPlay(rate, blockSize);

            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize(4096);
            midi.addEvent(juce::MidiMessage::noteOn(5, 64, static_cast<juce::uint8>(100)),
                          std::min(10, blockSize));

            // A host hands over parameter changes inside the block's call.
            counter.start();
            parameters.all.front()->setValue(random.nextFloat());
            parameters.all.back()->setValue(random.nextFloat());
            processor.processBlock(buffer, midi);
            counter.stop();
            EXPECT_TRUE(counter.clean())
                << rate << " Hz, blocks of " << blockSize << ": " << counter.allocations() << " allocations, "
                << counter.frees() << " frees";
        }
}
} // namespace
