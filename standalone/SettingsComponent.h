#pragma once

#include "gui/X11EventWaker.h"
#include "standalone/VortelAudioDeviceSelectorComponent.h"
#include "standalone/VortelStandalonePluginHolder.h"

namespace vortel
{
// The content of the "Audio/MIDI Settings" dialog: the device selector and, for a
// processor with audio inputs and outputs, the toggle that mutes the input.
class VortelStandalonePluginHolder::SettingsComponent final : public juce::Component
{
public:
    SettingsComponent(VortelStandalonePluginHolder& holder, juce::AudioDeviceManager& deviceManager,
                      int maxInputChannels, int maxOutputChannels);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged(juce::Component* child) override;

    // Keeps the width; the height becomes that of the selector (and the mute row).
    void setToRecommendedSize();

    VortelAudioDeviceSelectorComponent& getDeviceSelector() noexcept { return deviceSelector; }

private:
    VortelStandalonePluginHolder& owner;
    VortelAudioDeviceSelectorComponent deviceSelector;
    juce::Label shouldMuteLabel{"Feedback Loop:", "Feedback Loop:"};
    juce::ToggleButton shouldMuteButton{"Mute audio input"};
    bool isResizing = false;
    // The dialog grows with the device type's panel once the window manager has resized
    // its frame: the exposure of the grown strip, and the clicks on the dialog's menus, are
    // handled even when they arrive right after one of the framework's round trips. The
    // dialog shares the waker's one timer with the editor.
    X11EventWaker eventWaker{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsComponent)
};
} // namespace vortel
