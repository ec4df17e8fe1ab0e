#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The settings dialog's input level meter: polls the device manager's input level every
// 50 ms while showing and repaints when it moved noticeably. Message thread (the level
// itself is the device manager's, measured on the audio thread).
class VortelSimpleDeviceManagerInputLevelMeter final : public juce::Component, private juce::Timer
{
public:
    explicit VortelSimpleDeviceManagerInputLevelMeter(juce::AudioDeviceManager& manager);

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override;

    [[maybe_unused]] juce::AudioDeviceManager& deviceManager; // whose level getter this holds
    juce::AudioDeviceManager::LevelMeter::Ptr inputLevelGetter;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelSimpleDeviceManagerInputLevelMeter)
};
} // namespace vortel
