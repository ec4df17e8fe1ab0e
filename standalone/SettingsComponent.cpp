/*
 * Lays out the audio settings dialog. The device selector fills the component, and a mute-input
 * toggle row sits above it when the processor may feed back. The toggle shares the holder's
 * mute-input Value with the window content. The selector sets its own height when it lays itself
 * out. childBoundsChanged follows that by resizing this component, and isResizing keeps this
 * component's own layout from triggering it.
 */
#include "standalone/SettingsComponent.h"

namespace vortel
{
namespace
{
bool processorProducesMidi(const VortelStandalonePluginHolder& holder)
{
    return holder.processor != nullptr && holder.processor->producesMidi();
}
} // namespace

VortelStandalonePluginHolder::SettingsComponent::SettingsComponent(VortelStandalonePluginHolder& holder,
                                                                   juce::AudioDeviceManager& deviceManager,
                                                                   int maxInputChannels,
                                                                   int maxOutputChannels)
    : owner(holder),
      deviceSelector(deviceManager, 0, maxInputChannels, 0, maxOutputChannels, processorProducesMidi(holder))
{
    setOpaque(true);

    shouldMuteButton.setClickingTogglesState(true);
    // referTo ties the toggle's state to the holder's Value, so a click and a change made
    // elsewhere each show in the other.
    shouldMuteButton.getToggleStateValue().referTo(owner.getMuteInputValue());

    addAndMakeVisible(deviceSelector);

    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        addAndMakeVisible(shouldMuteButton);
        addAndMakeVisible(shouldMuteLabel);
        shouldMuteLabel.attachToComponent(&shouldMuteButton, true);
    }
}

void VortelStandalonePluginHolder::SettingsComponent::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void VortelStandalonePluginHolder::SettingsComponent::resized()
{
    const juce::ScopedValueSetter<bool> resizing(isResizing, true);
    auto r = getLocalBounds();

    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        const auto itemHeight = deviceSelector.getItemHeight();
        r.removeFromTop(itemHeight);
        // For example, with width 500 and itemHeight 24 the button gets x 175, y 12, width 300 and
        // height 24. The selector then starts at y 36.
        shouldMuteButton.setBounds(static_cast<int>(getWidth() * 0.35), itemHeight / 2,
                                   static_cast<int>(getWidth() * 0.6), itemHeight);
        r.removeFromTop(itemHeight / 2);
    }

    deviceSelector.setBounds(r);
}

void VortelStandalonePluginHolder::SettingsComponent::childBoundsChanged(juce::Component* child)
{
    // Bounds set by this component's own resized() are ignored. Otherwise the layout and the
    // resize would re-enter each other.
    if (!isResizing && child == &deviceSelector)
        setToRecommendedSize();
}

void VortelStandalonePluginHolder::SettingsComponent::setToRecommendedSize()
{
    auto height = deviceSelector.getHeight();
    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        const auto itemHeight = deviceSelector.getItemHeight();
        // The mute row takes one and a half item heights (24 gives 36), the same amount resized()
        // removes from the top.
        height += itemHeight + itemHeight / 2;
    }
    setSize(getWidth(), height);
}
} // namespace vortel
