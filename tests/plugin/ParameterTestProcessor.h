#pragma once

#include "core/RavoParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ravo::test
{
// A bare processor that only owns parameters, so the parameter tests do not depend on
// the real synth processor. Counts the change callbacks it receives.
class ParameterTestProcessor final : public juce::AudioProcessor
{
public:
    ParameterTestProcessor() = default;

    // Creates Ravo's 83 parameters on this processor.
    void createRavoParameters()
    {
        parameters.create(*this, [this](const juce::String&, float) { changes.fetch_add(1); });
    }

    RavoParameters parameters;
    std::atomic<int> changes{0};

    const juce::String getName() const override { return "ParameterTest"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};
} // namespace ravo::test
