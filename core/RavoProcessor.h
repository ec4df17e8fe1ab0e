#pragma once

#include "core/VortelProcessor.h"

#include <array>

// The one audio processor of every deliverable: owns the voice engine, the chorus, the
// hiss, the four effects, the 83 host parameters and the MIDI-learn table.
class RavoProcessor final : public VortelProcessor
{
public:
    RavoProcessor();
    ~RavoProcessor() override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return false; }

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Editor-facing fields.
    int panelPage = 0;
    int gainBoost = 0;
    std::atomic<int> backgroundNoise { 1 };
    int envelopePage = 0;
    std::array<bool, 4> rememberedEffectEnables {};

private:
    // The block road, in the order processBlock runs it.
    void renderVoices(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RavoProcessor)
};
