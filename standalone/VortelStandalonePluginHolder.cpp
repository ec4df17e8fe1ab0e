/*
 * Runs the standalone program's processor on the audio device. The device manager calls the size
 * enforcer, which slices each block and passes the slices to the holder's own callback. That
 * callback may swap in silent input before the player runs the processor. Construction creates the
 * processor first, then registers the callbacks, opens the devices from the saved setup, restores
 * the saved state, and only then hands the processor to the player; destruction detaches and
 * deletes the processor before writing the device setup back and unregistering. State files and
 * the settings dialog run on the message thread through asynchronous choosers and dialogs, and
 * failures are shown in non-blocking warning boxes.
 */
#include "standalone/VortelStandalonePluginHolder.h"

#include "boundary/CheckedFileReader.h"
#include "boundary/CheckedFileWriter.h"
#include "boundary/SafeXml.h"
#include "core/RavoProcessor.h"
#include "standalone/SettingsComponent.h"
#include "standalone/StandaloneSettingsFile.h"
#include "standalone/VortelStandaloneFilterWindow.h"

#include <algorithm>

// Declared here so that createPlugin can call the plug-in's factory; the processor it returns is
// owned by the holder from then on.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vortel
{
namespace
{
// The rate and block size the processor is given in createPlugin, before any device has started.
constexpr double startSampleRate = 44100.0;
constexpr int startBlockSize = 512;
// The dialog content's first size, before setToRecommendedSize is applied.
constexpr int dialogWidth = 500;
constexpr int dialogHeight = 550;

// The settings key under which savePluginState and reloadPluginState keep the base-64 processor
// state.
const juce::Identifier filterStateKey{"filterState"};

// Asynchronous, so the caller, a file chooser's callback included, returns at once and does not
// wait on the user.
void showWarning(const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
}

// The channel count of the main bus's default layout on one side, used as the settings dialog's
// upper limit. It is 0 without a processor or without such a bus, and is never negative.
int mainBusDefaultChannels(const juce::AudioProcessor* processor, bool isInput)
{
    if (processor == nullptr)
        return 0;
    if (const auto* bus = processor->getBus(isInput, 0))
        return std::max(0, bus->getDefaultLayout().size());
    return 0;
}
} // namespace

//==============================================================================
void VortelStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceIOCallbackWithContext(
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
    int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // Only as many channels as were active when the device started have pointer slots; any further
    // channels the device passes are left out of every slice.
    const auto numIns = std::min(numInputChannels, static_cast<int>(storedInputChannels.size()));
    const auto numOuts = std::min(numOutputChannels, static_cast<int>(storedOutputChannels.size()));
    // No buffer size at start would give slices of no length: such blocks go whole.
    const auto sliceLimit = maximumSize > 0 ? maximumSize : numSamples;

    // Example: a 1200-sample block with a buffer size of 512 goes out as slices of 512, 512 and
    // 176. Each slice's pointers are the device's pointers moved on by the position.
    for (int position = 0; position < numSamples;)
    {
        const auto slice = std::min(sliceLimit, numSamples - position);
        for (int channel = 0; channel < numIns; ++channel)
            storedInputChannels[static_cast<size_t>(channel)] = inputChannelData[channel] + position;
        for (int channel = 0; channel < numOuts; ++channel)
            storedOutputChannels[static_cast<size_t>(channel)] = outputChannelData[channel] + position;

        // Every slice is given the same context as the whole block.
        inner.audioDeviceIOCallbackWithContext(storedInputChannels.data(), numIns,
                                               storedOutputChannels.data(), numOuts, slice, context);
        position += slice;
    }
}

void VortelStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceAboutToStart(
    juce::AudioIODevice* device)
{
    // The slice size and both pointer vectors are set here, outside any block, so the audio
    // callback never resizes them.
    maximumSize = device->getCurrentBufferSizeSamples();
    storedInputChannels.resize(static_cast<size_t>(device->getActiveInputChannels().countNumberOfSetBits()));
    storedOutputChannels.resize(
        static_cast<size_t>(device->getActiveOutputChannels().countNumberOfSetBits()));
    // The inner callback is started only after the enforcer holds its sizes.
    inner.audioDeviceAboutToStart(device);
}

void VortelStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceStopped()
{
    inner.audioDeviceStopped();
}

//==============================================================================
VortelStandalonePluginHolder::VortelStandalonePluginHolder(juce::PropertySet* settingsToUse)
    : settings(settingsToUse), shouldMuteInput(true)
{
    // The atomic muteInput also starts true, so the audio thread sees the input muted from the
    // first block; later changes reach the atomic through valueChanged.
    shouldMuteInput.addListener(this);
    shouldMuteInput = true;

    // The processor must exist before init, because its channel counts decide whether input is
    // opened and how many channels the device is asked for.
    createPlugin();
    init(getNumInputChannels() > 0);
}

VortelStandalonePluginHolder::~VortelStandalonePluginHolder()
{
    // The player lets go of the processor before the processor is deleted, so no block runs on a
    // destroyed processor; the device manager is still open when its state is saved.
    stopPlaying();
    processor = nullptr;
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback({}, &player);
    deviceManager.removeAudioCallback(&maxSizeEnforcer);
}

// The callbacks are registered before the devices open, so that the enforcer and the silent buffer
// are sized when the device starts. The saved state is restored before the player is given the
// processor.
void VortelStandalonePluginHolder::init(bool enableAudioInput)
{
    deviceManager.addAudioCallback(&maxSizeEnforcer);
    deviceManager.addMidiInputDeviceCallback({}, &player);
    reloadAudioDeviceState(enableAudioInput);
    reloadPluginState();
    startPlaying();
}

void VortelStandalonePluginHolder::createPlugin()
{
    // The wrapper type is set around the factory call so that the new processor is made as a
    // standalone one; it is then cleared, so later processors do not inherit it.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    processor.reset(createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    // Without a processor, every channel count reads 0 and the player has nothing to run.
    if (processor == nullptr)
        return;

    // Only the main buses stay enabled, which matches the main-bus counts used to open the device.
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails(startSampleRate, startBlockSize);
    // Input and output channels together mean the device's input could reach its output; the flag
    // is read through getProcessorHasPotentialFeedbackLoop.
    processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;
}

void VortelStandalonePluginHolder::deletePlugin()
{
    stopPlaying();
    processor = nullptr;
}

void VortelStandalonePluginHolder::startPlaying()
{
    player.setProcessor(processor.get());
}

void VortelStandalonePluginHolder::stopPlaying()
{
    player.setProcessor(nullptr);
}

int VortelStandalonePluginHolder::getNumInputChannels() const
{
    return processor != nullptr ? processor->getMainBusNumInputChannels() : 0;
}

int VortelStandalonePluginHolder::getNumOutputChannels() const
{
    return processor != nullptr ? processor->getMainBusNumOutputChannels() : 0;
}

//==============================================================================
juce::String VortelStandalonePluginHolder::encodeState(const juce::MemoryBlock& state)
{
    return state.toBase64Encoding();
}

bool VortelStandalonePluginHolder::decodeState(const juce::String& text, juce::MemoryBlock& state)
{
    return state.fromBase64Encoding(text);
}

void VortelStandalonePluginHolder::savePluginState()
{
    // Nothing is written when either the settings or the processor is missing.
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock state;
    processor->getStateInformation(state);
    settings->setValue(filterStateKey.toString(), encodeState(state));
}

void VortelStandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock state;
    // An empty or undecodable stored value, or one that decodes to no bytes, leaves the processor
    // in its construction state.
    if (decodeState(settings->getValue(filterStateKey.toString()), state) && state.getSize() > 0)
        processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

void VortelStandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    const auto xml = deviceManager.createStateXml();
    // The device manager's XML is stored as an element value, which reloadAudioDeviceState reads
    // back through the guarded reader.
    settings->setValue("audioSetup", xml.get());
    settings->setValue("shouldMuteInput", static_cast<bool>(shouldMuteInput.getValue()));
}

void VortelStandalonePluginHolder::reloadAudioDeviceState(bool enableAudioInput)
{
    std::unique_ptr<juce::XmlElement> savedState;
    if (settings != nullptr)
    {
        // Read by the guarded reader: the framework's parser loops for ever on some text.
        savedState = StandaloneSettingsFile::valueAsElement(settings->getValue("audioSetup"));
        shouldMuteInput.setValue(settings->getBoolValue("shouldMuteInput", true));
    }

    // Only a DEVICESETUP element is passed to initialise; anything else makes it start from the
    // defaults. With input disabled, 0 input channels are requested whatever the processor has.
    const auto* setup =
        savedState != nullptr && savedState->hasTagName("DEVICESETUP") ? savedState.get() : nullptr;
    // A device that cannot be opened at start is not reported: the default one is tried.
    [[maybe_unused]] const auto error = deviceManager.initialise(
        enableAudioInput ? getNumInputChannels() : 0, getNumOutputChannels(), setup, true, {}, nullptr);
}

//==============================================================================
juce::File VortelStandalonePluginHolder::getLastFile() const
{
    // An empty or relative stored path falls back to the documents folder. A stored absolute path
    // is returned without checking that the file still exists.
    juce::File file;
    if (settings != nullptr)
    {
        const auto path = settings->getValue("lastStateFile");
        if (juce::File::isAbsolutePath(path))
            file = juce::File(path);
    }

    if (file == juce::File())
        file = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return file;
}

void VortelStandalonePluginHolder::setLastFile(const juce::FileChooser& chooser)
{
    if (settings != nullptr)
        settings->setValue("lastStateFile", chooser.getResult().getFullPathName());
}

void VortelStandalonePluginHolder::askUserToSaveState()
{
    // The chooser is kept in a member because launchAsync returns at once; assigning a new chooser
    // destroys the previous one.
    stateFileChooser = std::make_unique<juce::FileChooser>("Save current state", getLastFile());
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                       juce::FileBrowserComponent::warnAboutOverwriting;

    stateFileChooser->launchAsync(flags,
                                  [this](const juce::FileChooser& chooser)
                                  {
                                      // An empty result means the chooser was dismissed, and then
                                      // neither the last file nor any state changes.
                                      if (chooser.getResult() == juce::File())
                                          return;

                                      setLastFile(chooser);
                                      saveStateFile(chooser.getResult());
                                  });
}

void VortelStandalonePluginHolder::askUserToLoadState()
{
    stateFileChooser = std::make_unique<juce::FileChooser>("Load a saved state", getLastFile());
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    stateFileChooser->launchAsync(flags,
                                  [this](const juce::FileChooser& chooser)
                                  {
                                      if (chooser.getResult() == juce::File())
                                          return;

                                      setLastFile(chooser);
                                      loadStateFile(chooser.getResult());
                                  });
}

bool VortelStandalonePluginHolder::saveStateFile(const juce::File& file)
{
    juce::MemoryBlock state;
    if (processor != nullptr)
        processor->getStateInformation(state);

    // inPlace is tested before failed, so a write reported as inPlace always returns true, with a
    // warning, whatever failed says.
    const auto written = CheckedFileWriter::write(file, state);
    if (written.inPlace)
    {
        // The file holds the state; only its folder could not be flushed to the disk.
        showWarning("State Saved Unsafely", written.getErrorMessage());
        return true;
    }
    if (written.failed())
    {
        showWarning("Error whilst saving", "Couldn't write to the specified file!");
        return false;
    }
    return true;
}

bool VortelStandalonePluginHolder::loadStateFile(const juce::File& file)
{
    // Read without waiting on what is not a regular file (a FIFO would hold the message
    // thread for ever) and only up to the largest state, so that a device or a huge file is
    // refused at once.
    juce::MemoryBlock data;
    // Any read failure returns here, before the processor is touched.
    if (CheckedFileReader::read(file, maximumStateBinaryBytes, data).failed())
    {
        showWarning("Error whilst loading", "Couldn't read from the specified file!");
        return false;
    }

    // A file that holds no whole state of ours (another program's file, one cut short, an
    // empty one) leaves the sound as it was, and the user hears so.
    bool loaded = false;
    // Only a RavoProcessor can take a file's bytes; with any other processor, or with none, the
    // file is reported as not a saved state. The result of loadStateInformation decides whether
    // the bytes held a whole state.
    if (auto* ravo = dynamic_cast<RavoProcessor*>(processor.get()))
        loaded = ravo->loadStateInformation(data.getData(), static_cast<int>(data.getSize()));
    if (!loaded)
        showWarning("Error whilst loading", "The specified file is not a saved state!");
    return loaded;
}

//==============================================================================
void VortelStandalonePluginHolder::showAudioSettingsDialog()
{
    // The dialog offers at most the default layout's channel count on each side.
    const auto maxInputs = mainBusDefaultChannels(processor.get(), true);
    const auto maxOutputs = mainBusDefaultChannels(processor.get(), false);

    auto content = std::make_unique<SettingsComponent>(*this, deviceManager, maxInputs, maxOutputs);
    content->setSize(dialogWidth, dialogHeight);
    content->setToRecommendedSize();

    juce::DialogWindow::LaunchOptions options;
    options.dialogBackgroundColour =
        content->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    // The dialog window takes ownership, so the unique_ptr releases the content rather than
    // deleting it.
    options.content.setOwned(content.release());
    options.dialogTitle = "Audio/MIDI Settings";
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

//==============================================================================
void VortelStandalonePluginHolder::valueChanged(juce::Value& value)
{
    // Written on the message thread; the audio callback only reads the atomic.
    muteInput.store(static_cast<bool>(value.getValue()));
}

void VortelStandalonePluginHolder::audioDeviceIOCallbackWithContext(
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
    int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // The mute is checked once per block, so a change takes effect from the next block.
    if (muteInput.load())
    {
        // The silent buffer is as long as the device's buffer; a longer block (from a
        // device that reported no buffer size) gets no input channels at all.
        silentInputBuffer.clear();
        // Example: a silent buffer of 512 samples and a 1024-sample block from a device that
        // reported no buffer size at start gives fits as false, and the processor gets no input
        // channels.
        const auto fits = numSamples <= silentInputBuffer.getNumSamples();
        inputChannelData = silentInputBuffer.getArrayOfReadPointers();
        // The count is also capped at the silent buffer's channel count, so no pointer beyond its
        // channels is handed on.
        numInputChannels = fits ? std::min(numInputChannels, silentInputBuffer.getNumChannels()) : 0;
    }

    player.audioDeviceIOCallbackWithContext(inputChannelData, numInputChannels, outputChannelData,
                                            numOutputChannels, numSamples, context);
}

void VortelStandalonePluginHolder::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    // Sized to the active inputs and the current buffer size before the device runs, so the audio
    // callback never allocates.
    silentInputBuffer.setSize(device->getActiveInputChannels().countNumberOfSetBits(),
                              device->getCurrentBufferSizeSamples());
    silentInputBuffer.clear();

    player.audioDeviceAboutToStart(device);
    // The MIDI output is attached only after the player is prepared, and it is detached before the
    // player stops.
    player.setMidiOutput(deviceManager.getDefaultMidiOutput());
}

void VortelStandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput(nullptr);
    player.audioDeviceStopped();
    // The buffer is released and holds nothing until the next start.
    silentInputBuffer.setSize(0, 0);
}

//==============================================================================
VortelStandalonePluginHolder* VortelStandalonePluginHolder::getInstance()
{
    // Outside the standalone wrapper there is no main window to search.
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();
    // The first desktop component that is the standalone window supplies the holder; any other
    // desktop components are passed over.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<VortelStandaloneFilterWindow*>(desktop.getComponent(i)))
            return window->getPluginHolder();

    return nullptr;
}
} // namespace vortel
