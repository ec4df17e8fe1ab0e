#pragma once

#include "standalone/VortelSimpleDeviceManagerInputLevelMeter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vortel
{
// The layout the settings dialog's device selector and its audio panel share: the labels'
// share of the width on the left, then the controls'; list rows at most this high and
// lists at least this many rows tall; the item id of "none" in a device box.
namespace deviceSettingsLayout
{
constexpr int noDeviceId = -1;
constexpr int labelsWidthPercent = 35;
constexpr int controlsWidthPercent = 60;
constexpr int layoutHeight = 3000;
constexpr int maxListRowHeight = 22;
constexpr int minimumRows = 2;
} // namespace deviceSettingsLayout

// The device manager and the channel limits the settings dialog works within.
struct AudioDeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0;
    int maxNumInputChannels = 0;
    int minNumOutputChannels = 0;
    int maxNumOutputChannels = 0;
};

// The settings dialog's controls for one device type: output and input device, active
// channels, sample rate and buffer size, the test tone and the device's control panel.
// Each control exists only while it applies, and every change goes to the device manager
// at once.
class AudioDeviceSettingsPanel final : public juce::Component, private juce::ChangeListener
{
public:
    // The buffer sizes the size box may list; other sizes a device offers are left out.
    static constexpr int listedBufferSizes[] = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096};

    AudioDeviceSettingsPanel(juce::AudioIODeviceType& deviceType,
                             const AudioDeviceSetupDetails& setupDetails);
    ~AudioDeviceSettingsPanel() override;

    void resized() override;
    // Creates, updates or deletes every control to match the device manager.
    void updateAllControls();

    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateDropDown.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeDropDown.get(); }
    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceDropDown.get(); }
    juce::ListBox* getOutputChannelList() const noexcept;

    class ChannelSelectorListBox;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateControlPanelButton();
    void updateResetButton();
    void updateSampleRateComboBox(juce::AudioIODevice* device);
    void updateBufferSizeComboBox(juce::AudioIODevice* device);
    void addNamesToDeviceBox(juce::ComboBox& box, bool isInputs);
    void showCorrectDeviceName(juce::ComboBox* box, bool isInput);
    void showDeviceUIPanel();
    void resetDevice();
    void updateConfig(bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate,
                      bool updateBufferSize);
    int getItemHeight() const;

    juce::AudioIODeviceType& type;
    const AudioDeviceSetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown,
        bufferSizeDropDown;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel,
        inputChanLabel, outputChanLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<VortelSimpleDeviceManagerInputLevelMeter> inputLevelMeter;
    std::unique_ptr<juce::TextButton> showUIButton, resetDeviceButton;
    std::unique_ptr<ChannelSelectorListBox> inputChanList, outputChanList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioDeviceSettingsPanel)
};

// One row per input or output channel of the current device, ticked when the channel is
// active; a click on the tick, a double-click or the return key switches it.
class AudioDeviceSettingsPanel::ChannelSelectorListBox final : public juce::ListBox,
                                                               private juce::ListBoxModel
{
public:
    enum class Kind
    {
        audioInput,
        audioOutput
    };

    ChannelSelectorListBox(const AudioDeviceSetupDetails& setupDetails, Kind kind,
                           const juce::String& emptyText);

    // Re-reads the channel names of the current device.
    void refresh();
    int getBestHeight(int maxHeight);
    // The text for an empty list, drawn over the (empty) rows.
    void paintOverChildren(juce::Graphics& g) override;

    // Switches one channel within the limits, the way a click on its tick does.
    void flipEnablement(int row);

    // Flips one bit of a channel mask within (minimum, maximum) set bits: a set bit is
    // cleared only above the minimum; at the maximum, setting a bit first clears the
    // lowest set bit when the new one lies above it, else the highest.
    static void flipBit(juce::BigInteger& chans, int index, int minNumber, int maxNumber);

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    void returnKeyPressed(int row) override;
    int getTickX() const;

    const AudioDeviceSetupDetails setup;
    const Kind type;
    const juce::String noItemsMessage;
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChannelSelectorListBox)
};

// Draws one row of the dialog's tick lists: the tick box and the name, dimmed when off.
void paintTickRow(juce::ListBox& list, juce::Graphics& g, const juce::String& name, int width, int height,
                  bool isActive);
// Draws a tick list's text for "nothing to list", in grey in its upper half.
void paintEmptyListText(juce::ListBox& list, juce::Graphics& g, const juce::String& text);
} // namespace vortel
