#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The in-house processor base: the settings the editor shows, the flags by which the
// parameters and the editor reach the audio thread, and the fixed answers to hosts.
// RavoProcessor is its only subclass.
class VortelProcessor : public virtual juce::AudioProcessor
{
public:
    VortelProcessor();
    ~VortelProcessor() override = default;

    // Power state from the "Bypass" parameter: while true every block is silent.
    virtual void setBypassed(bool shouldBeBypassed);

    const juce::String getName() const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override;
    void changeProgramName(int, const juce::String&) override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Keeps the events of one MIDI channel (1 to 16; -1 keeps every channel; system
    // messages count as channel 0) and drops note messages whose key byte is above 127.
    // Audio thread; the kept events go into a scratch buffer reserved in advance, which
    // then trades places with the host's buffer.
    void filterMidiChannel(juce::MidiBuffer& buffer, int channel);

    // Audio-thread view of the power state.
    bool isBypassed() const noexcept { return bypassed.load(std::memory_order_relaxed); }

    // Fields shared with the editor and the audio thread. Those that the audio thread
    // reads while another thread writes them are atomics.
    std::atomic<bool> bypassed{false};
    juce::String currentPreset;
    double windowSize = 1.0;
    float brightness = 0.0f, contrast = 0.0f;
    std::atomic<int> midiChannel{-1};
    std::atomic<bool> allNotesOffRequest{false};
    juce::StringArray lockedParameters;
    juce::String parameterLockText;
    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 256;
    std::atomic<bool> parametersChanged{false};
    std::atomic<bool> softClip{true};
    int refreshPeriodMs = 55;
    bool leftHandedMouse = false;
    bool accelerateGui = false;

protected:
    // Reserves room for the MIDI channel filter's scratch buffer (prepareToPlay).
    void reserveMidiScratch() { midiScratch.ensureSize(midiScratchBytes); }

private:
    static constexpr int midiScratchBytes = 8192;
    juce::MidiBuffer midiScratch;
};
