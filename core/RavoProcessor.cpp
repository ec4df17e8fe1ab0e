#include "core/RavoProcessor.h"

#include "core/SoftClipper.h"

RavoProcessor::RavoProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

RavoProcessor::~RavoProcessor() = default;

bool RavoProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannels();
    return layouts.getMainInputChannels() == 0 && (out == 1 || out == 2);
}

void RavoProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedSampleRate = sampleRate;
    preparedBlockSize = maximumExpectedSamplesPerBlock < 1 ? 256 : maximumExpectedSamplesPerBlock;
    reserveMidiScratch();

    reset();
    parametersChanged.exchange(false);
}

void RavoProcessor::releaseResources() {}

void RavoProcessor::reset() {}

void RavoProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
}

void RavoProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.clear(ch, 0, n);

    if (juce::JUCEApplicationBase::isStandaloneApp())
        filterMidiChannel(midi, midiChannel.load(std::memory_order_relaxed));

    if (parametersChanged.exchange(false))
    {
    }

    if (! isBypassed() && numChannels > 0)
    {
        if (allNotesOffRequest.exchange(false))
            for (int channel = 1; channel <= 16; ++channel)
                midi.addEvent(juce::MidiMessage::allNotesOff(channel), 0);

        renderVoices(buffer, midi);

        if (softClip.load(std::memory_order_relaxed))
        {
            auto* left = buffer.getWritePointer(0);
            auto* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;
            for (int i = 0; i < n; ++i)
            {
                left[i] = softClipSample(left[i]);
                if (right != nullptr)
                    right[i] = softClipSample(right[i]);
            }
        }
    }

    midi.clear();
}

void RavoProcessor::renderVoices(juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

juce::AudioProcessorEditor* RavoProcessor::createEditor() { return nullptr; }

void RavoProcessor::getStateInformation(juce::MemoryBlock&) {}

void RavoProcessor::setStateInformation(const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new RavoProcessor(); }
