/*
 * Builds the settings dialog's controls for one audio device type and keeps them in step with the
 * device manager. The controls sit in a column inside the device selector that contains the panel.
 * updateAllControls runs each update method in turn, and it runs again on every change message
 * from the manager. Each control's onChange or onClick goes through updateConfig or a button
 * action, which writes a new setup straight to the manager. Boxes are refilled without
 * notification, so rebuilding them never calls updateConfig.
 */
#include "standalone/AudioDeviceSettingsPanel.h"

#include "standalone/VortelAudioDeviceSelectorComponent.h"

#include <algorithm>

namespace vortel
{
namespace
{
using namespace deviceSettingsLayout;
// Used for the millisecond figures in the buffer-size box when the device reports a sample rate of
// 0.
constexpr double fallbackSampleRate = 48000.0;
// The most height a channel list asks for in the layout; with 22-pixel rows that is 4 rows (100 /
// 22).
constexpr int bestListHeight = 100;
constexpr int bottomMargin = 4;

// The label is right-justified and attached on the left of its control, so it follows the control
// when that moves. The caller owns the label.
std::unique_ptr<juce::Label> makeLabel(const juce::String& text, juce::Component& attachedTo)
{
    auto label = std::make_unique<juce::Label>(juce::String(), text);
    label->setJustificationType(juce::Justification::centredRight);
    label->attachToComponent(&attachedTo, true);
    return label;
}
} // namespace

// The device list is scanned once, here. No control exists until updateAllControls runs, whether
// the owner calls it or the manager's first change message does. setup.manager must point at a
// manager that outlives the panel, because the destructor also uses it.
AudioDeviceSettingsPanel::AudioDeviceSettingsPanel(juce::AudioIODeviceType& deviceType,
                                                   const AudioDeviceSetupDetails& setupDetails)
    : type(deviceType), setup(setupDetails)
{
    type.scanForDevices();
    setup.manager->addChangeListener(this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    setup.manager->removeChangeListener(this);
}

juce::ListBox* AudioDeviceSettingsPanel::getOutputChannelList() const noexcept
{
    return outputChanList.get();
}

int AudioDeviceSettingsPanel::getItemHeight() const
{
    // Outside a selector the panel falls back to the selector's default row height.
    if (const auto* selector = findParentComponentOfClass<VortelAudioDeviceSelectorComponent>())
        return selector->getItemHeight();
    return VortelAudioDeviceSelectorComponent::itemHeightPixels;
}

// Message thread: any change of the device manager.
void AudioDeviceSettingsPanel::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void AudioDeviceSettingsPanel::resized()
{
    const auto* selector = findParentComponentOfClass<VortelAudioDeviceSelectorComponent>();
    // Outside a selector there is no row height to lay out with, so the controls keep their
    // current bounds.
    if (selector == nullptr)
        return;

    const auto h = selector->getItemHeight();
    const auto space = h / 4;
    // This rectangle is the control column. For example, a panel 400 pixels wide gives x 140 and
    // width 240. Its height only bounds the stacking; the panel's real height comes from where the
    // stack ends.
    juce::Rectangle<int> r(juce::roundToInt(getWidth() * labelsWidthPercent / 100.0), 0,
                           juce::roundToInt(getWidth() * controlsWidthPercent / 100.0), layoutHeight);

    if (outputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop(h);
        if (testButton != nullptr)
        {
            testButton->changeWidthToFitText(h);
            testButton->setBounds(row.removeFromRight(testButton->getWidth()));
            row.removeFromRight(space);
        }
        outputDeviceDropDown->setBounds(row);
        r.removeFromTop(space);
    }

    if (inputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop(h);
        // The level meter takes the test button's width so the two right-hand items line up. With
        // no test button it takes a sixth of the row.
        inputLevelMeter->setBounds(
            row.removeFromRight(testButton != nullptr ? testButton->getWidth() : row.getWidth() / 6));
        row.removeFromRight(space);
        inputDeviceDropDown->setBounds(row);
        r.removeFromTop(space);
    }

    // Each list gets rows at most maxListRowHeight high and a height from getBestHeight. Its label
    // is placed in the left column, centred on the whole list rather than on its top row.
    auto placeChannelList = [&](ChannelSelectorListBox* list, juce::Label* label)
    {
        if (list == nullptr)
            return;
        list->setRowHeight(std::min(maxListRowHeight, h));
        list->setBounds(r.removeFromTop(list->getBestHeight(bestListHeight)));
        if (label != nullptr)
            label->setBounds(0, list->getBounds().getCentreY() - h / 2, r.getX(), h);
        r.removeFromTop(space);
    };
    placeChannelList(outputChanList.get(), outputChanLabel.get());
    placeChannelList(inputChanList.get(), inputChanLabel.get());

    r.removeFromTop(space * 2);

    if (sampleRateDropDown != nullptr)
    {
        sampleRateDropDown->setVisible(true);
        sampleRateDropDown->setBounds(r.removeFromTop(h));
        r.removeFromTop(space);
    }

    if (bufferSizeDropDown != nullptr)
    {
        bufferSizeDropDown->setVisible(true);
        bufferSizeDropDown->setBounds(r.removeFromTop(h));
        r.removeFromTop(space);
    }

    r.removeFromTop(space);

    // The control-panel and reset buttons share one row, placed left to right, each as wide as its
    // text.
    if (showUIButton != nullptr || resetDeviceButton != nullptr)
    {
        auto buttons = r.removeFromTop(h);
        if (showUIButton != nullptr)
        {
            showUIButton->setVisible(true);
            showUIButton->changeWidthToFitText(h);
            showUIButton->setBounds(buttons.removeFromLeft(showUIButton->getWidth()));
            buttons.removeFromLeft(space);
        }
        if (resetDeviceButton != nullptr)
        {
            resetDeviceButton->setVisible(true);
            resetDeviceButton->changeWidthToFitText(h);
            resetDeviceButton->setBounds(buttons.removeFromLeft(resetDeviceButton->getWidth()));
        }
        r.removeFromTop(space);
    }

    // The stack's bottom becomes the panel's height. If that changes the height, setSize calls
    // resized again. That pass depends only on the width, so it lays out the same stack and leaves
    // the size as it is, and goes no deeper.
    setSize(getWidth(), r.getY());
}

void AudioDeviceSettingsPanel::updateAllControls()
{
    // The device boxes and buttons come first, since they need only the device type and whether a
    // device is open. The channel lists and the rate and size boxes below also need the open
    // device.
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* currentDevice = setup.manager->getCurrentAudioDevice())
    {
        // A channel list appears only when there is a choice to make. With minNumOutputChannels 2,
        // a stereo device (2 names) gets no list, while an 8-channel device does. An existing list
        // is refreshed, not rebuilt.
        if (setup.maxNumOutputChannels > 0 &&
            setup.minNumOutputChannels < currentDevice->getOutputChannelNames().size())
        {
            if (outputChanList == nullptr)
            {
                outputChanList = std::make_unique<ChannelSelectorListBox>(
                    setup, ChannelSelectorListBox::Kind::audioOutput, "(no audio output channels found)");
                addAndMakeVisible(outputChanList.get());
                outputChanLabel = makeLabel("Active output channels:", *outputChanList);
            }
            outputChanList->refresh();
        }
        else
        {
            outputChanLabel = nullptr;
            outputChanList = nullptr;
        }

        if (setup.maxNumInputChannels > 0 &&
            setup.minNumInputChannels < currentDevice->getInputChannelNames().size())
        {
            if (inputChanList == nullptr)
            {
                inputChanList = std::make_unique<ChannelSelectorListBox>(
                    setup, ChannelSelectorListBox::Kind::audioInput, "(no audio input channels found)");
                addAndMakeVisible(inputChanList.get());
                inputChanLabel = makeLabel("Active input channels:", *inputChanList);
            }
            inputChanList->refresh();
        }
        else
        {
            inputChanLabel = nullptr;
            inputChanList = nullptr;
        }

        updateSampleRateComboBox(currentDevice);
        updateBufferSizeComboBox(currentDevice);
    }
    else
    {
        // With no device open, every control that reads the device is deleted, and both device
        // boxes show "none" without calling updateConfig.
        inputChanLabel = nullptr;
        outputChanLabel = nullptr;
        sampleRateLabel = nullptr;
        bufferSizeLabel = nullptr;
        inputChanList = nullptr;
        outputChanList = nullptr;
        sampleRateDropDown = nullptr;
        bufferSizeDropDown = nullptr;

        if (outputDeviceDropDown != nullptr)
            outputDeviceDropDown->setSelectedId(noDeviceId, juce::dontSendNotification);
        if (inputDeviceDropDown != nullptr)
            inputDeviceDropDown->setSelectedId(noDeviceId, juce::dontSendNotification);
    }

    // New children take on the look and feel before layout. The panel then asks for the lowest
    // child's bottom plus bottomMargin; for example, a lowest bottom of 250 asks for 254.
    sendLookAndFeelChange();
    resized();

    int lowest = 0;
    for (auto* child : getChildren())
        lowest = std::max(lowest, child->getBottom());
    setSize(getWidth(), lowest + bottomMargin);
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // This box appears when output channels are allowed, or whenever the type opens one device for
    // both directions; in that case it is labelled "Device:". The test button exists only when
    // output channels are allowed.
    if (setup.maxNumOutputChannels > 0 || !type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = std::make_unique<juce::ComboBox>();
            outputDeviceDropDown->onChange = [this] { updateConfig(true, false, false, false); };
            addAndMakeVisible(outputDeviceDropDown.get());
            outputDeviceLabel =
                makeLabel(type.hasSeparateInputsAndOutputs() ? "Output:" : "Device:", *outputDeviceDropDown);

            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<juce::TextButton>("Test", "Plays a test tone");
                addAndMakeVisible(testButton.get());
                testButton->onClick = [this] { setup.manager->playTestSound(); };
            }
        }

        // The names are refilled on every update because the device list can change. The selection
        // is then set from the open device.
        addNamesToDeviceBox(*outputDeviceDropDown, false);
    }

    showCorrectDeviceName(outputDeviceDropDown.get(), false);
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = std::make_unique<juce::ComboBox>();
            inputDeviceDropDown->onChange = [this] { updateConfig(false, true, false, false); };
            addAndMakeVisible(inputDeviceDropDown.get());
            inputDeviceLabel = makeLabel("Input:", *inputDeviceDropDown);

            inputLevelMeter = std::make_unique<VortelSimpleDeviceManagerInputLevelMeter>(*setup.manager);
            addAndMakeVisible(inputLevelMeter.get());
        }

        addNamesToDeviceBox(*inputDeviceDropDown, true);
    }

    showCorrectDeviceName(inputDeviceDropDown.get(), true);
}

// Item ids are the device index plus 1, because a ComboBox id of 0 means nothing is selected; the
// third device gets id 3. "none" takes noDeviceId (-1), which updateConfig turns into an empty
// device name.
void AudioDeviceSettingsPanel::addNamesToDeviceBox(juce::ComboBox& box, bool isInputs)
{
    const auto devices = type.getDeviceNames(isInputs);
    box.clear(juce::dontSendNotification);
    for (int i = 0; i < devices.size(); ++i)
        box.addItem(devices[i], i + 1);

    box.addItem(juce::String("<< ") + "none" + " >>", noDeviceId);
    box.setSelectedId(noDeviceId, juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::showCorrectDeviceName(juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    // getIndexOfDevice gives a negative index when the open device is not one of this type's
    // devices, and that maps to "none". Index 0 maps to id 1.
    const auto index = type.getIndexOfDevice(setup.manager->getCurrentAudioDevice(), isInput);
    box->setSelectedId(index < 0 ? noDeviceId : index + 1, juce::dontSendNotification);

    // The test tone is offered only while the output box shows a device.
    if (testButton != nullptr && !isInput)
        testButton->setEnabled(index >= 0);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    auto* currentDevice = setup.manager->getCurrentAudioDevice();
    // The button is deleted and rebuilt on every call, so a device without a control panel loses
    // it.
    showUIButton = nullptr;

    if (currentDevice != nullptr && currentDevice->hasControlPanel())
    {
        showUIButton =
            std::make_unique<juce::TextButton>("Control Panel", "Opens the device's own control panel");
        addAndMakeVisible(showUIButton.get());
        showUIButton->onClick = [this] { showDeviceUIPanel(); };
    }

    resized();
}

void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* currentDevice = setup.manager->getCurrentAudioDevice();
    // The reset button shares the control-panel condition. Once made it is kept, and a relayout
    // happens only when it is created.
    if (currentDevice != nullptr && currentDevice->hasControlPanel())
    {
        if (resetDeviceButton == nullptr)
        {
            resetDeviceButton = std::make_unique<juce::TextButton>(
                "Reset Device",
                "Resets the audio interface - sometimes needed after changing a device's properties in its "
                "custom control panel");
            addAndMakeVisible(resetDeviceButton.get());
            resetDeviceButton->onClick = [this] { resetDevice(); };
            resized();
        }
        return;
    }

    resetDeviceButton = nullptr;
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox(juce::AudioIODevice* device)
{
    if (sampleRateDropDown == nullptr)
    {
        sampleRateDropDown = std::make_unique<juce::ComboBox>();
        addAndMakeVisible(sampleRateDropDown.get());
        sampleRateLabel = makeLabel("Sample rate:", *sampleRateDropDown);
    }
    else
    {
        // An existing box is emptied and its callback detached while it is refilled. The callback
        // is attached again only after the current rate is shown.
        sampleRateDropDown->clear(juce::dontSendNotification);
        sampleRateDropDown->onChange = nullptr;
    }

    const auto rateText = [](double rate) { return juce::String(juce::roundToInt(rate)) + " Hz"; };
    for (const auto rate : device->getAvailableSampleRates())
    {
        // The id is the rounded rate: 44100.0 gives id 44100 and the text "44100 Hz". A rate that
        // rounds to 0 is skipped, since 0 cannot be an item id. updateConfig reads the id back as
        // the rate.
        const auto id = juce::roundToInt(rate);
        if (id != 0)
            sampleRateDropDown->addItem(rateText(rate), id);
    }

    sampleRateDropDown->setText(rateText(device->getCurrentSampleRate()), juce::dontSendNotification);
    sampleRateDropDown->onChange = [this] { updateConfig(false, false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox(juce::AudioIODevice* device)
{
    if (bufferSizeDropDown == nullptr)
    {
        bufferSizeDropDown = std::make_unique<juce::ComboBox>();
        addAndMakeVisible(bufferSizeDropDown.get());
        bufferSizeLabel = makeLabel("Audio buffer size:", *bufferSizeDropDown);
    }
    else
    {
        bufferSizeDropDown->clear(juce::dontSendNotification);
        bufferSizeDropDown->onChange = nullptr;
    }

    // This rate feeds only the millisecond figure: 256 samples at 48000 Hz reads "256 samples (5.3
    // ms)".
    auto rate = device->getCurrentSampleRate();
    if (rate == 0.0)
        rate = fallbackSampleRate;

    for (const auto size : device->getAvailableBufferSizes())
    {
        // Sizes the device offers outside listedBufferSizes, such as 480, are skipped.
        if (std::find(std::begin(listedBufferSizes), std::end(listedBufferSizes), size) ==
            std::end(listedBufferSizes))
            continue;
        bufferSizeDropDown->addItem(
            juce::String(size) + " samples (" + juce::String(size * 1000.0 / rate, 1) + " ms)", size);
    }

    // The item id is the size itself, so the current size selects its item directly and
    // updateConfig reads the id back as the size.
    bufferSizeDropDown->setSelectedId(device->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->onChange = [this] { updateConfig(false, false, false, true); };
}

void AudioDeviceSettingsPanel::showDeviceUIPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr)
        return;

    // While the device's own panel is up, this opaque desktop component holds the modal state for
    // the length of the call. It goes away when the function returns.
    juce::Component modalWindow;
    modalWindow.setOpaque(true);
    modalWindow.addToDesktop(0);
    modalWindow.enterModalState();

    // When showControlPanel reports true, the device is closed and reopened to take up the new
    // settings, and the dialog is brought back to the front.
    if (device->showControlPanel())
    {
        setup.manager->closeAudioDevice();
        setup.manager->restartLastAudioDevice();
        getTopLevelComponent()->toFront(true);
    }
}

void AudioDeviceSettingsPanel::resetDevice()
{
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

void AudioDeviceSettingsPanel::updateConfig(bool updateOutputDevice, bool updateInputDevice,
                                            bool updateSampleRate, bool updateBufferSize)
{
    // The new setup starts from the manager's current one, so only the chosen field changes. Every
    // caller passes exactly one true flag, and a device change is checked first.
    auto config = setup.manager->getAudioDeviceSetup();
    juce::String error;

    if (updateOutputDevice || updateInputDevice)
    {
        // A negative id is the "none" item. It becomes an empty name, which asks for no device in
        // that direction.
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName =
                outputDeviceDropDown->getSelectedId() < 0 ? juce::String() : outputDeviceDropDown->getText();
        if (inputDeviceDropDown != nullptr)
            config.inputDeviceName =
                inputDeviceDropDown->getSelectedId() < 0 ? juce::String() : inputDeviceDropDown->getText();
        if (!type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // The side whose device was switched starts again from that device's default channels.
        if (updateInputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        error = setup.manager->setAudioDeviceSetup(config, true);

        // The boxes are then set from the device that is really open, which can differ from the
        // choice when opening fails.
        showCorrectDeviceName(inputDeviceDropDown.get(), true);
        showCorrectDeviceName(outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (updateSampleRate)
    {
        // An id of 0 means the box shows no item from its list, so nothing is written.
        if (sampleRateDropDown->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup(config, true);
        }
    }
    else if (updateBufferSize)
    {
        if (bufferSizeDropDown->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup(config, true);
        }
    }

    // An error from any branch is shown in an asynchronous alert, so the message thread is not
    // blocked.
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                               "Error when trying to open audio device!", error);
}
} // namespace vortel
