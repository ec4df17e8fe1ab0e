#pragma once

#include "standalone/AudioDeviceSettingsPanel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vortel
{
// The settings dialog's column of controls: the device type, the panel of the current
// type, the enabled MIDI inputs and (when asked for) the MIDI output. It follows every
// change of the device manager and applies every choice at once. Message thread.
class VortelAudioDeviceSelectorComponent final : public juce::Component, private juce::ChangeListener
{
public:
    // Row height of the whole dialog, in pixels.
    static constexpr int itemHeightPixels = 24;

    VortelAudioDeviceSelectorComponent(juce::AudioDeviceManager& manager, int minInputChannels,
                                       int maxInputChannels, int minOutputChannels, int maxOutputChannels,
                                       bool showMidiOutputSelector);
    ~VortelAudioDeviceSelectorComponent() override;

    void resized() override;
    int getItemHeight() const noexcept { return itemHeight; }
    // Rebuilds the controls from the device manager.
    void updateAllControls();

    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return audioDeviceSettingsComp.get(); }
    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeDropDown.get(); }
    juce::ListBox& getMidiInputList() noexcept;

    class MidiInputSelectorComponentListBox;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void updateDeviceType();
    void updateMidiOutput();

    juce::AudioDeviceManager& deviceManager;
    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int itemHeight = itemHeightPixels;
    const int minOutputChannels, maxOutputChannels, minInputChannels, maxInputChannels;
    juce::Array<juce::MidiDeviceInfo> currentMidiOutputs;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputsList;
    std::unique_ptr<juce::ComboBox> midiOutputSelector;
    std::unique_ptr<juce::Label> midiInputsLabel, midiOutputLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelAudioDeviceSelectorComponent)
};

// The MIDI inputs, one row each, ticked when the device manager has the input enabled;
// a click on the tick, a double-click or the return key switches it. Message thread.
class VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox final : public juce::ListBox,
                                                                                    private juce::ListBoxModel
{
public:
    MidiInputSelectorComponentListBox(juce::AudioDeviceManager& manager, const juce::String& emptyText);

    // Re-reads the available MIDI inputs.
    void updateDevices();
    int getBestHeight(int preferredHeight);
    // The text for an empty list, drawn over the (empty) rows.
    void paintOverChildren(juce::Graphics& g) override;

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    void returnKeyPressed(int row) override;
    void flipEnablement(int row);

    juce::AudioDeviceManager& deviceManager;
    const juce::String noItemsMessage;
    juce::Array<juce::MidiDeviceInfo> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiInputSelectorComponentListBox)
};
} // namespace vortel
