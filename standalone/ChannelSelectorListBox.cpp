/*
 * Shows the current device's input or output channels as tick rows and switches them on the device
 * manager. refresh supplies the names, but each tick is read from the manager's current setup at
 * paint time. A click on the tick, a double-click or the return key calls flipEnablement. That
 * builds a new setup with one bit changed through flipBit and applies it at once. paintTickRow and
 * paintEmptyListText draw the rows and the empty-list text for whichever ListBox they are given.
 */
#include "standalone/AudioDeviceSettingsPanel.h"

#include <algorithm>

namespace vortel
{
namespace
{
using namespace deviceSettingsLayout;
constexpr float tickSizeRatio = 0.75f;
constexpr int textGap = 5;
constexpr float inactiveAlpha = 0.6f;
constexpr float textHeightRatio = 0.6f;
constexpr juce::uint32 emptyTextColour = 0xff808080;
} // namespace

void paintTickRow(juce::ListBox& list, juce::Graphics& g, const juce::String& name, int width, int height,
                  bool isActive)
{
    // The tick box's right edge sits one row height from the left, the same x that getTickX uses
    // for clicks. A 20-pixel row gives a 15-pixel box from x 5 to 20, starting at y 2.5. The name
    // then starts at x 25 in a 12-pixel font.
    const auto tickX = list.getRowHeight();
    const auto tickSize = static_cast<float>(height) * tickSizeRatio;
    list.getLookAndFeel().drawTickBox(g, list, static_cast<float>(tickX) - tickSize,
                                      (static_cast<float>(height) - tickSize) / 2.0f, tickSize, tickSize,
                                      isActive, true, true, false);

    auto colour = list.findColour(juce::ListBox::textColourId, true);
    if (!isActive)
        colour = colour.withMultipliedAlpha(inactiveAlpha);
    g.setColour(colour);
    g.setFont(static_cast<float>(height) * textHeightRatio);
    g.drawText(name, tickX + textGap, 0, width - tickX - textGap, height, juce::Justification::centredLeft,
               true);
}

void paintEmptyListText(juce::ListBox& list, juce::Graphics& g, const juce::String& text)
{
    g.setColour(juce::Colour(emptyTextColour));
    g.setFont(0.5f * static_cast<float>(list.getRowHeight()));
    g.drawText(text, 0, 0, list.getWidth(), list.getHeight() / 2, juce::Justification::centred, true);
}

AudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox(
    const AudioDeviceSetupDetails& setupDetails, Kind kind, const juce::String& emptyText)
    : juce::ListBox({}, nullptr), setup(setupDetails), type(kind), noItemsMessage(emptyText)
{
    refresh();
    setModel(this);
    // This 1-pixel outline is counted twice in getBestHeight, once for the top and once for the
    // bottom.
    setOutlineThickness(1);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    items.clear();
    if (auto* device = setup.manager->getCurrentAudioDevice())
        items = type == Kind::audioInput ? device->getInputChannelNames() : device->getOutputChannelNames();

    updateContent();
    repaint();
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows()
{
    return items.size();
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getTickX() const
{
    return getRowHeight();
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem(int row, juce::Graphics& g, int width,
                                                                        int height, bool)
{
    // The list can ask for rows past the last channel, for example when it is taller than its
    // content; those rows draw nothing.
    if (!juce::isPositiveAndBelow(row, items.size()))
        return;

    g.fillAll(findColour(juce::ListBox::backgroundColourId));

    // The setup is fetched on each row paint, so the ticks follow changes the manager makes
    // elsewhere, such as default channels after a device switch.
    const auto config = setup.manager->getAudioDeviceSetup();
    const auto isActive = type == Kind::audioInput ? config.inputChannels[row] : config.outputChannels[row];
    paintTickRow(*this, g, items[row], width, height, isActive);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    selectRow(row);
    // Only a click left of the tick's right edge switches the channel; a click elsewhere just
    // selects the row.
    if (e.x < getTickX())
        flipEnablement(row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemDoubleClicked(int row,
                                                                                const juce::MouseEvent&)
{
    flipEnablement(row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::returnKeyPressed(int row)
{
    flipEnablement(row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintOverChildren(juce::Graphics& g)
{
    juce::ListBox::paintOverChildren(g);
    if (items.isEmpty())
        paintEmptyListText(*this, g, noItemsMessage);
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getBestHeight(int maxHeight)
{
    const auto rowPixels = getRowHeight();
    // The row count is clamped to at least minimumRows and at most maxHeight / rowPixels. With
    // 22-pixel rows and maxHeight 100: 8 channels give 4 rows, so 90 pixels; 1 or 0 channels give
    // 2 rows, so 46 pixels.
    return rowPixels * juce::jlimit(minimumRows, std::max(minimumRows, maxHeight / rowPixels), getNumRows()) +
           getOutlineThickness() * 2;
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement(int row)
{
    if (!juce::isPositiveAndBelow(row, items.size()))
        return;

    // The default-channel flag is cleared so the manager uses the edited mask. The setup is
    // applied at once, and its returned error text is not shown.
    auto config = setup.manager->getAudioDeviceSetup();
    if (type == Kind::audioInput)
    {
        config.useDefaultInputChannels = false;
        flipBit(config.inputChannels, row, setup.minNumInputChannels, setup.maxNumInputChannels);
    }
    else
    {
        config.useDefaultOutputChannels = false;
        flipBit(config.outputChannels, row, setup.minNumOutputChannels, setup.maxNumOutputChannels);
    }

    setup.manager->setAudioDeviceSetup(config, true);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipBit(juce::BigInteger& chans, int index,
                                                               int minNumber, int maxNumber)
{
    const auto numActive = chans.countNumberOfSetBits();

    // A channel that is on is switched off only while more than minNumber are on. With a minimum
    // of 1 and only channel 3 on, the mask stays as it is.
    if (chans[index])
    {
        if (numActive > minNumber)
            chans.setBit(index, false);
        return;
    }

    if (numActive >= maxNumber)
    {
        const auto firstActive = chans.findNextSetBit(0);
        // With max 2 and channels {0, 2} on, setting 1 clears the lowest set bit (0), giving {1,
        // 2}. With {1, 2} on, setting 0 clears the highest (2), giving {0, 1}.
        chans.clearBit(index > firstActive ? firstActive : chans.getHighestBit());
    }
    chans.setBit(index, true);
}
} // namespace vortel
