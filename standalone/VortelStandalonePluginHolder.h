#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vortel
{
// Runs the program's one processor on an audio device: creates the processor, opens the
// audio device and the enabled MIDI inputs, feeds every device block to the processor
// through a juce::AudioProcessorPlayer, keeps the device setup, the input mute and the
// processor state in the settings file, saves and loads state files, and opens the audio
// and MIDI settings dialog. The main window creates and owns it.
class VortelStandalonePluginHolder : public juce::AudioIODeviceCallback, private juce::Value::Listener
{
public:
    class SettingsComponent;

    // The callback registered with the device manager: it cuts a device block longer than
    // the buffer size the device reported at start into slices of at most that size, by
    // pointer offsets, and hands each slice to the inner callback. A device that reported
    // no buffer size has its blocks passed whole.
    class CallbackMaxSizeEnforcer final : public juce::AudioIODeviceCallback
    {
    public:
        explicit CallbackMaxSizeEnforcer(juce::AudioIODeviceCallback& innerCallback) : inner(innerCallback) {}

        // Device thread.
        void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                              float* const* outputChannelData, int numOutputChannels,
                                              int numSamples,
                                              const juce::AudioIODeviceCallbackContext& context) override;
        // Thread that starts or stops the device, never during a block.
        void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
        void audioDeviceStopped() override;

    private:
        juce::AudioIODeviceCallback& inner;
        int maximumSize = 0;
        std::vector<const float*> storedInputChannels;
        std::vector<float*> storedOutputChannels;
    };

    // Creates the processor, opens the devices, restores the saved state and starts
    // playing. settingsToUse (not owned) is the application's user settings file; every
    // read and write of a setting is skipped without it.
    explicit VortelStandalonePluginHolder(juce::PropertySet* settingsToUse);
    ~VortelStandalonePluginHolder() override;

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels,
                                          int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // Creates the processor (replacing any previous one) as the standalone program's.
    virtual void createPlugin();
    // Stops playing, then deletes the processor.
    virtual void deletePlugin();

    // Hands the processor to the player, or detaches it (waiting for a block in progress).
    void startPlaying();
    void stopPlaying();

    // "filterState" in the settings: written on request, restored at start.
    void savePluginState();
    void reloadPluginState();

    // "audioSetup" and "shouldMuteInput": written when the holder is destroyed, read (and
    // the devices opened) at start.
    void saveAudioDeviceState();
    void reloadAudioDeviceState(bool enableAudioInput);

    // Asynchronous file choosers that save the processor state to a file or load it back.
    void askUserToSaveState();
    void askUserToLoadState();
    // What the save chooser does with the file it gives: the processor's state is written
    // there whole, or, on any failure (a full disk), the file keeps what it held and
    // "Error whilst saving" shows; the result tells whether the state was written. Message
    // thread.
    bool saveStateFile(const juce::File& file);
    // What the load chooser does with the file it gives: its bytes become the processor's
    // state. A file that cannot be read (not a regular file, larger than any state) or is
    // not a whole state changes nothing and shows "Error whilst loading"; the result tells
    // whether the state was loaded. Message thread.
    bool loadStateFile(const juce::File& file);

    // The file named by "lastStateFile", else the user's documents folder.
    juce::File getLastFile() const;
    void setLastFile(const juce::FileChooser& chooser);

    // Opens the "Audio/MIDI Settings" dialog, modal and asynchronous.
    void showAudioSettingsDialog();

    // The processor's main-bus channel counts (0 without a processor).
    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    juce::Value& getMuteInputValue() { return shouldMuteInput; }
    bool getProcessorHasPotentialFeedbackLoop() const { return processorHasPotentialFeedbackLoop; }

    // The holder of the standalone main window on the desktop; none in a plug-in host.
    static VortelStandalonePluginHolder* getInstance();

    // The settings file's text form of a state: the framework's MemoryBlock base-64 form
    // (the byte count, ".", then 6 bits per character). Decoding fails without a ".".
    static juce::String encodeState(const juce::MemoryBlock& state);
    static bool decodeState(const juce::String& text, juce::MemoryBlock& state);

    // The settings, whose values that are elements are read with
    // StandaloneSettingsFile::valueAsElement: the set's own getXmlValue parses with the
    // framework's parser, and scripts/check-boundary.sh fails on a call of it.
    juce::PropertySet* settings = nullptr;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;

private:
    void valueChanged(juce::Value& value) override;
    void init(bool enableAudioInput);

    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput{true};
    juce::Value shouldMuteInput;
    juce::AudioBuffer<float> silentInputBuffer;
    std::unique_ptr<juce::FileChooser> stateFileChooser;
    CallbackMaxSizeEnforcer maxSizeEnforcer{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelStandalonePluginHolder)
};
} // namespace vortel
