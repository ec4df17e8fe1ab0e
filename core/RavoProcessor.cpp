#include "core/RavoProcessor.h"

#include "core/ProcessorSettings.h"
#include "core/RavoState.h"
#include "core/SoftClipper.h"

namespace
{
// How often the message thread looks for a controller learned on the audio thread.
constexpr int learnAnnouncerPeriodMs = 100;
} // namespace

RavoProcessor::RavoProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    hissNoise.setSeed(juce::Random().nextInt64());
    chorusNoise.setSeed(juce::Random().nextInt64());

    loadGlobalSettings();

    lookAndFeel = std::make_unique<vortel::VortelLookAndFeel>();
    lookAndFeel->setColour(juce::ComboBox::textColourId, juce::Colour(vortel::colours::comboBoxText));

    parameters.create(*this, [this](int hostIndex, const juce::String&, float value)
                      { onParameterChanged(hostIndex, value); });
    mapChangeRoutes();
    loadInitPreset();

    // No audio runs yet: the engine takes the values the parameters sent at once.
    applyPendingEngineChanges();

    notifications.startNotifications();
}

RavoProcessor::~RavoProcessor() = default;

bool RavoProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannels();
    return layouts.getMainInputChannels() == 0 && (out == 1 || out == 2);
}

void RavoProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host never passes a rate that is not positive; should one arrive, the engine's
    // construction rate stands in for it.
    if (!(sampleRate > 0.0))
        sampleRate = 44100.0;

    preparedSampleRate = sampleRate;
    preparedBlockSize = maximumExpectedSamplesPerBlock < 1 ? 256 : maximumExpectedSamplesPerBlock;
    setRateAndBufferSizeDetails(sampleRate, preparedBlockSize);
    reserveMidiScratch();

    parameters.prepareSmoothers(sampleRate);

    chorus.prepare(sampleRate, preparedBlockSize);
    chorus.configureForProduct(sampleRate);
    drive.prepare(sampleRate);
    echo.prepare(sampleRate);
    phaser.prepare(sampleRate);
    spring.prepare(sampleRate, preparedBlockSize);

    engine.engine.prepare(static_cast<float>(sampleRate));
    engine.engine.reset(true);
    chorusWet.reset(sampleRate, 0.01);

    applyPendingEngineChanges();
    pushParametersToEngine();
    reset();
    takeParametersChanged();
}

void RavoProcessor::releaseResources()
{
    engine.engine.reset(true);
}

void RavoProcessor::reset()
{
    phaser.reset();
    drive.reset();
    echo.reset();
    spring.reset();
    chorus.reset();
}

void RavoProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
}

void RavoProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    ravo::state::getStateInformation(*this, destData);
}

void RavoProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // The framework's formats have no way to report a refused block: it changes nothing.
    loadStateInformation(data, sizeInBytes);
}

bool RavoProcessor::loadStateInformation(const void* data, int sizeInBytes)
{
    return ravo::state::setStateInformation(*this, data, sizeInBytes);
}

void RavoProcessor::requestMidiLearning(int hostIndex)
{
    setMidiLearnParameterIndex(hostIndex);
    if (hostIndex >= 0 && !learnAnnouncer.isTimerRunning())
        learnAnnouncer.startTimer(learnAnnouncerPeriodMs);
}

void RavoProcessor::announceStateEdit()
{
    updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
}

void RavoProcessor::LearnAnnouncer::timerCallback()
{
    if (owner.controllerLearned.exchange(false, std::memory_order_relaxed))
        owner.announceStateEdit();
}

std::unique_ptr<juce::XmlElement> RavoProcessor::createStateXml()
{
    return ravo::state::createStateXml(*this);
}

void RavoProcessor::loadStateXml(const juce::XmlElement* element, bool isPreset)
{
    ravo::state::loadStateXml(*this, element, isPreset);
}

ravo::state::PresetSave RavoProcessor::savePreset(const juce::File& file)
{
    return ravo::state::savePreset(*this, file);
}

juce::Result RavoProcessor::loadPreset(const juce::File& file)
{
    return ravo::state::loadPreset(*this, file);
}

void RavoProcessor::loadInitPreset()
{
    ravo::state::loadInitPreset(*this);
}

void RavoProcessor::copyPresetToClipboard()
{
    ravo::state::copyPresetToClipboard(*this);
}

bool RavoProcessor::pastePresetFromClipboard()
{
    return ravo::state::pastePresetFromClipboard(*this);
}

void RavoProcessor::loadGlobalSettings()
{
    // A stored brightness or contrast goes to the shared pictures here, on this thread, so
    // that no editor ever opens with the unadjusted ones: remade at once when pictures are
    // held, applied by their first decode otherwise.
    if (ravo::settings::loadProcessorSettings(*this))
        sharedData->setBrightnessContrast(getBrightness(), getContrast());
}

vortel::CheckedFileWriter::Outcome RavoProcessor::saveWindowSettings()
{
    return ravo::settings::saveWindowSettings(*this);
}

bool RavoProcessor::getRememberedEffectEnable(int index) const noexcept
{
    if (index < 0 || index >= static_cast<int>(rememberedEffectEnables.size()))
        return false;
    return rememberedEffectEnables[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

void RavoProcessor::setRememberedEffectEnable(int index, bool on) noexcept
{
    if (index >= 0 && index < static_cast<int>(rememberedEffectEnables.size()))
        rememberedEffectEnables[static_cast<std::size_t>(index)].store(on, std::memory_order_relaxed);
}

void RavoProcessor::seedRandomGenerators(juce::int64 seed) noexcept
{
    // The voices' starting phases come from a generator that every engine built in the
    // process moves on; the first engine's phases stand for every seed.
    engine.engine.restartVoicesAsFirstBuilt();
    hissNoise.setSeed(seed);
    chorusNoise.setSeed(seed + 1);
    echo.setRandomSeed(seed + 2);
    phaser.setRandomSeed(seed + 5);
}
