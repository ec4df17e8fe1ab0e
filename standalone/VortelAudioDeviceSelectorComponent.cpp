/*
 * A settings panel with an audio device type dropdown, the selected type's device panel, a MIDI
 * input list and an optional MIDI output dropdown. The constructor builds the controls and
 * registers with the device manager. Each change broadcast then runs updateAllControls, which
 * rebuilds the device panel only when the current type changed, refreshes both MIDI lists and lays
 * everything out again. resized() places the rows top to bottom and sets this component's height
 * to match, and the settings dialog follows that height. The nested list box is its own model and
 * flips a MIDI input's enablement through the manager.
 */
#include "standalone/VortelAudioDeviceSelectorComponent.h"

#include <algorithm>

namespace vortel
{
namespace
{
using namespace deviceSettingsLayout;
// maxMidiListRows caps the MIDI input list at eight item heights. selectedRowAlpha is the opacity
// of the selected row's highlight.
constexpr int topMargin = 15;
constexpr int maxMidiListRows = 8;
constexpr float selectedRowAlpha = 0.3f;
} // namespace

VortelAudioDeviceSelectorComponent::VortelAudioDeviceSelectorComponent(
    juce::AudioDeviceManager& manager, int minInputChannelsToUse, int maxInputChannelsToUse,
    int minOutputChannelsToUse, int maxOutputChannelsToUse, bool showMidiOutputSelector)
    : deviceManager(manager), minOutputChannels(minOutputChannelsToUse),
      maxOutputChannels(maxOutputChannelsToUse), minInputChannels(minInputChannelsToUse),
      maxInputChannels(maxInputChannelsToUse)
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    // With a single device type there is no dropdown, and updateAllControls always uses type index
    // 0.
    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();
        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown->addItem(types.getUnchecked(i)->getTypeName(), i + 1);

        addAndMakeVisible(deviceTypeDropDown.get());
        deviceTypeDropDown->onChange = [this] { updateDeviceType(); };

        deviceTypeDropDownLabel = std::make_unique<juce::Label>(juce::String(), "Audio device type:");
        deviceTypeDropDownLabel->setJustificationType(juce::Justification::centredRight);
        deviceTypeDropDownLabel->attachToComponent(deviceTypeDropDown.get(), true);
    }

    midiInputsList = std::make_unique<MidiInputSelectorComponentListBox>(
        deviceManager, "(" + juce::String("No MIDI inputs available") + ")");
    addAndMakeVisible(midiInputsList.get());

    midiInputsLabel = std::make_unique<juce::Label>(juce::String(), "Active MIDI inputs:");
    midiInputsLabel->setJustificationType(juce::Justification::topRight);
    midiInputsLabel->attachToComponent(midiInputsList.get(), true);

    if (showMidiOutputSelector)
    {
        midiOutputSelector = std::make_unique<juce::ComboBox>();
        addAndMakeVisible(midiOutputSelector.get());
        midiOutputSelector->onChange = [this] { updateMidiOutput(); };

        midiOutputLabel = std::make_unique<juce::Label>("lm", "MIDI Output:");
        midiOutputLabel->attachToComponent(midiOutputSelector.get(), true);
    }

    deviceManager.addChangeListener(this);
    // Controls are filled and laid out once, before the component is shown.
    updateAllControls();
}

VortelAudioDeviceSelectorComponent::~VortelAudioDeviceSelectorComponent()
{
    deviceManager.removeChangeListener(this);
}

juce::ListBox& VortelAudioDeviceSelectorComponent::getMidiInputList() noexcept
{
    return *midiInputsList;
}

void VortelAudioDeviceSelectorComponent::resized()
{
    const auto width = getWidth();
    const auto space = itemHeight / 4;
    // This is the column for controls, with the attached labels in the space to its left. With 35
    // and 60 percent, a width of 600 gives x 210 and width 360.
    juce::Rectangle<int> r(juce::roundToInt(width * labelsWidthPercent / 100.0), topMargin,
                           juce::roundToInt(width * controlsWidthPercent / 100.0), layoutHeight);

    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeDropDown->setBounds(r.removeFromTop(itemHeight));
        r.removeFromTop(space * 3);
    }

    if (audioDeviceSettingsComp != nullptr)
    {
        // The panel's own layout runs before its height is read, so its row gets the height that
        // layout leaves it.
        audioDeviceSettingsComp->resized();
        // Unlike the other rows, the device panel spans the full width.
        audioDeviceSettingsComp->setBounds(
            r.removeFromTop(audioDeviceSettingsComp->getHeight()).withX(0).withWidth(width));
        r.removeFromTop(space);
    }

    midiInputsList->setRowHeight(std::min(maxListRowHeight, itemHeight));
    // The list gets at most eight rows, and never more than the room left above a MIDI output row
    // and its gaps. getBestHeight still keeps its minimum row count. For example, with itemHeight
    // 24, height 400, r.y 200 and space 6 the cap is min(192, 170) = 170.
    midiInputsList->setBounds(r.removeFromTop(midiInputsList->getBestHeight(
        std::min(itemHeight * maxMidiListRows, getHeight() - r.getY() - space - itemHeight))));
    r.removeFromTop(space);

    if (midiOutputSelector != nullptr)
        midiOutputSelector->setBounds(r.removeFromTop(itemHeight));

    r.removeFromTop(itemHeight);
    // The height becomes the bottom of the last row plus one itemHeight, and the width is kept. A
    // changed height calls resized() again and reaches the parent's childBoundsChanged.
    setSize(width, r.getY());
}

// Message thread: any change of the device manager.
void VortelAudioDeviceSelectorComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void VortelAudioDeviceSelectorComponent::updateDeviceType()
{
    // An out-of-range index gives nullptr. For example, no selection gives id 0, index -1, and
    // nothing happens.
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown->getSelectedId() - 1])
    {
        // Dropping the panel first makes updateAllControls see a type change and build a new
        // panel, even if the broadcast has already run it.
        audioDeviceSettingsComp = nullptr;
        deviceManager.setCurrentAudioDeviceType(type->getTypeName(), true);
        updateAllControls();
    }
}

void VortelAudioDeviceSelectorComponent::updateMidiOutput()
{
    const auto selectedId = midiOutputSelector->getSelectedId();
    // "none" clears the default output. Other ids are indexes plus 1 into the list captured when
    // the menu was filled, so they are checked to lie in 1 to size.
    if (selectedId == noDeviceId)
        deviceManager.setDefaultMidiOutputDevice({});
    else if (juce::isPositiveAndNotGreaterThan(selectedId, currentMidiOutputs.size()))
        deviceManager.setDefaultMidiOutputDevice(currentMidiOutputs[selectedId - 1].identifier);
}

void VortelAudioDeviceSelectorComponent::updateAllControls()
{
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText(deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    const bool typeChanged = audioDeviceSettingsComp == nullptr ||
                             audioDeviceSettingsCompType != deviceManager.getCurrentAudioDeviceType();
    if (typeChanged)
    {
        audioDeviceSettingsCompType = deviceManager.getCurrentAudioDeviceType();
        audioDeviceSettingsComp = nullptr;

        // setText above selects the item whose text matches the current type. If none matches, the
        // index is -1 and no panel is built.
        const auto typeIndex = deviceTypeDropDown != nullptr ? deviceTypeDropDown->getSelectedId() - 1 : 0;
        if (auto* type = deviceManager.getAvailableDeviceTypes()[typeIndex])
        {
            AudioDeviceSetupDetails details;
            details.manager = &deviceManager;
            details.minNumInputChannels = minInputChannels;
            details.maxNumInputChannels = maxInputChannels;
            details.minNumOutputChannels = minOutputChannels;
            details.maxNumOutputChannels = maxOutputChannels;

            audioDeviceSettingsComp = std::make_unique<AudioDeviceSettingsPanel>(*type, details);
            addAndMakeVisible(audioDeviceSettingsComp.get());
            audioDeviceSettingsComp->updateAllControls();
        }
    }

    midiInputsList->updateDevices();
    midiInputsList->updateContent();
    midiInputsList->repaint();

    if (midiOutputSelector != nullptr)
    {
        midiOutputSelector->clear();
        // The outputs are fetched again on each update, so the ids in the menu always index this
        // same list.
        currentMidiOutputs = juce::MidiOutput::getAvailableDevices();

        midiOutputSelector->addItem(juce::String("<< ") + "none" + " >>", noDeviceId);
        midiOutputSelector->addSeparator();

        const auto& defaultOutput = deviceManager.getDefaultMidiOutputIdentifier();
        for (int i = 0; i < currentMidiOutputs.size(); ++i)
        {
            const auto& output = currentMidiOutputs.getReference(i);
            midiOutputSelector->addItem(output.name, i + 1);
            // An empty default identifier never matches, so with no default output no item is
            // selected.
            if (defaultOutput.isNotEmpty() && output.identifier == defaultOutput)
                midiOutputSelector->setSelectedId(i + 1, juce::dontSendNotification);
        }
    }

    resized();

    // A new panel moves every row below it and resizes the dialog around it: the whole
    // window is painted again, or rows drawn at their old places stay on screen.
    if (typeChanged)
        if (auto* window = getTopLevelComponent())
            window->repaint();
}

//==============================================================================
VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox(
    juce::AudioDeviceManager& manager, const juce::String& emptyText)
    : juce::ListBox({}, nullptr), deviceManager(manager), noItemsMessage(emptyText)
{
    updateDevices();
    setModel(this);
    setOutlineThickness(1);
}

void VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::updateDevices()
{
    // Only the list's data is refreshed here. The caller follows with updateContent and repaint so
    // the rows show it.
    items = juce::MidiInput::getAvailableDevices();
}

int VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getNumRows()
{
    return items.size();
}

void VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::paintListBoxItem(
    int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // The list may ask for rows beyond the items, which are left unpainted.
    if (!juce::isPositiveAndBelow(row, items.size()))
        return;

    if (rowIsSelected)
        g.fillAll(findColour(juce::TextEditor::highlightColourId).withMultipliedAlpha(selectedRowAlpha));

    const auto& item = items.getReference(row);
    paintTickRow(*this, g, item.name, width, height, deviceManager.isMidiInputDeviceEnabled(item.identifier));
}

void VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::listBoxItemClicked(
    int row, const juce::MouseEvent& e)
{
    selectRow(row);
    // Only a click within the first row-height of pixels, the tick area, flips the input. A click
    // elsewhere only selects the row.
    if (e.x < getRowHeight())
        flipEnablement(row);
}

void VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::listBoxItemDoubleClicked(
    int row, const juce::MouseEvent&)
{
    flipEnablement(row);
}

void VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::returnKeyPressed(int row)
{
    flipEnablement(row);
}

void VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::paintOverChildren(
    juce::Graphics& g)
{
    juce::ListBox::paintOverChildren(g);
    if (items.isEmpty())
        paintEmptyListText(*this, g, noItemsMessage);
}

int VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getBestHeight(int preferredHeight)
{
    const auto extra = getOutlineThickness() * 2;
    // The two outline edges are added to the rows' height. For example, with rowHeight 24, outline
    // 1, three devices and preferred 170 this gives min(74, 170) = 74, raised to minimumRows rows
    // plus 2 if that is larger.
    return std::max(getRowHeight() * minimumRows + extra,
                    std::min(getRowHeight() * getNumRows() + extra, preferredHeight));
}

void VortelAudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::flipEnablement(int row)
{
    if (!juce::isPositiveAndBelow(row, items.size()))
        return;

    const auto identifier = items.getReference(row).identifier;
    // The identifier is copied before the call, so the flip uses the device read at that moment
    // from items.
    deviceManager.setMidiInputDeviceEnabled(identifier, !deviceManager.isMidiInputDeviceEnabled(identifier));
}
} // namespace vortel
