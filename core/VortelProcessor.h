#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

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

    // The settings the editor shows and the settings menu changes. Each is a relaxed
    // atomic, so any thread may read or write it; the audio thread reads the MIDI channel
    // and the soft clip switch.
    double getWindowSize() const noexcept { return windowSize.load(std::memory_order_relaxed); }
    void setWindowSize(double scale) noexcept { windowSize.store(scale, std::memory_order_relaxed); }
    float getBrightness() const noexcept { return brightness.load(std::memory_order_relaxed); }
    void setBrightness(float value) noexcept { brightness.store(value, std::memory_order_relaxed); }
    float getContrast() const noexcept { return contrast.load(std::memory_order_relaxed); }
    void setContrast(float value) noexcept { contrast.store(value, std::memory_order_relaxed); }
    bool isLeftHandedMouse() const noexcept { return leftHandedMouse.load(std::memory_order_relaxed); }
    void setLeftHandedMouse(bool on) noexcept { leftHandedMouse.store(on, std::memory_order_relaxed); }
    bool isGuiAccelerated() const noexcept { return accelerateGui.load(std::memory_order_relaxed); }
    void setGuiAccelerated(bool on) noexcept { accelerateGui.store(on, std::memory_order_relaxed); }
    bool isSoftClipOn() const noexcept { return softClip.load(std::memory_order_relaxed); }
    void setSoftClip(bool on) noexcept { softClip.store(on, std::memory_order_relaxed); }
    // The channel the standalone program listens to: 1 to 16, or -1 for every channel.
    int getMidiChannel() const noexcept { return midiChannel.load(std::memory_order_relaxed); }
    void setMidiChannel(int channel) noexcept { midiChannel.store(channel, std::memory_order_relaxed); }

    // How often the editor re-reads the parameters, in milliseconds.
    static constexpr int editorRefreshPeriodMs = 55;

    // The power button's request: the next running block sends all-notes-off on every
    // channel. Any thread.
    void requestAllNotesOff() noexcept { allNotesOffRequest.store(true); }

    // The path of the preset last loaded ("Preset" in the state). Any thread but the audio
    // thread: the text is guarded by a lock that the audio thread never takes.
    juce::String getCurrentPreset() const;
    void setCurrentPreset(const juce::String& path);

    // The parameters that preset loads leave alone, by name, and the same names joined
    // with "|" ("ParameterLock" in the state). The setter writes both together. Any thread
    // but the audio thread, which never reads them: they share the preset path's lock.
    juce::StringArray getLockedParameters() const;
    juce::String getParameterLockText() const;
    void setLockedParameters(juce::StringArray names);

protected:
    // Reserves room for the MIDI channel filter's scratch buffer (prepareToPlay).
    void reserveMidiScratch() { midiScratch.ensureSize(midiScratchBytes); }

    // Raised by every parameter change on the thread that made it; taken (and lowered) by
    // the audio thread at the start of a block and by prepareToPlay.
    void markParametersChanged() noexcept { parametersChanged.exchange(true); }
    // A plain read first: most blocks find nothing, and skip the locked exchange.
    bool takeParametersChanged() noexcept
    {
        return parametersChanged.load(std::memory_order_relaxed) && parametersChanged.exchange(false);
    }

    // Audio thread: whether all-notes-off was requested since the last call.
    bool takeAllNotesOffRequest() noexcept { return allNotesOffRequest.exchange(false); }

private:
    friend struct RavoProcessorTestAccess;

    static constexpr int midiScratchBytes = 8192;
    juce::MidiBuffer midiScratch;

    std::atomic<bool> bypassed{false};
    std::atomic<double> windowSize{1.0};
    std::atomic<float> brightness{0.0f}, contrast{0.0f};
    std::atomic<int> midiChannel{-1};
    std::atomic<bool> allNotesOffRequest{false};
    std::atomic<bool> parametersChanged{false};
    std::atomic<bool> softClip{true};
    std::atomic<bool> leftHandedMouse{false};
    std::atomic<bool> accelerateGui{false};

    // Guards the preset path and the lock pair; held only to copy them.
    mutable std::mutex textLock;
    juce::String currentPreset;
    juce::StringArray lockedParameters;
    juce::String parameterLockText;
};
