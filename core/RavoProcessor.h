#pragma once

#include "base/LinearSmoother.h"
#include "core/EngineChangeQueue.h"
#include "core/GlobalSettings.h"
#include "core/MidiLearnTable.h"
#include "core/RavoParameters.h"
#include "core/SharedData.h"
#include "core/SynthEngineAdapter.h"
#include "core/VortelProcessor.h"
#include "effects/BbdChorus.h"
#include "effects/Drive.h"
#include "effects/Echo.h"
#include "effects/ModuleOrder.h"
#include "effects/Phaser.h"
#include "effects/PinkNoise.h"
#include "effects/SpringReverb.h"
#include "gui/VortelLookAndFeel.h"

#include <array>
#include <atomic>
#include <cstdint>

// The one audio processor of every deliverable: owns the voice engine, the chorus, the
// hiss, the four effects, the 83 host parameters and the MIDI-learn table.
class RavoProcessor final : public VortelProcessor
{
public:
    RavoProcessor();
    ~RavoProcessor() override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return false; }

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Restarts the hiss, the chorus noise and the effects' random generators from seeds
    // derived from one number, so that an offline render can be repeated exactly. Call
    // while no block runs.
    void seedRandomGenerators(juce::int64 seed) noexcept;

    // The 83 host parameters, by name and in host order. Declared first: the change
    // callback reads it while the parameters are being created.
    RavoParameters parameters;

    // The change callback of every parameter, on the thread that changed it, with the
    // parameter's host index: queues the engine values of the parameters that are pushed
    // at the moment they change, and raises parametersChanged for the push at the start of
    // the next block.
    void onParameterChanged(int hostIndex, float value);

    // Hands the engine the values the change callback queued, in the order they were
    // made. Runs on the audio thread at the start of each block and after its MIDI-learn
    // step, and outside processing (construction, prepareToPlay, a state load under the
    // callback lock), so only one thread at a time ever writes the engine.
    void applyPendingEngineChanges() noexcept;

    // Copies the sound parameters into the engine, the chorus and the effects, and the
    // power state of "Bypass". Audio thread, or prepareToPlay while no block runs.
    void pushParametersToEngine();

    // State, presets and clipboard (message thread unless noted; see core/RavoState.h).
    std::unique_ptr<juce::XmlElement> createStateXml();
    void loadStateXml(const juce::XmlElement* element, bool isPreset);
    juce::String savePreset(const juce::File& file);
    void loadPreset(const juce::File& file);
    void loadInitPreset();
    void copyPresetToClipboard();
    void pastePresetFromClipboard();

    // Settings: the load at construction and the save of the window settings.
    void loadGlobalSettings();
    bool saveWindowSettings();

    // The settings store of this processor.
    GlobalSettings globalSettings;

    // Effect order written by the routing window and the state, read by the audio thread.
    ModuleOrder moduleOrder;

    // MIDI learn: the controller bound to each parameter, and the host index of the
    // parameter waiting for a controller (-1 when none). Written on the message thread,
    // read and written by the audio thread's block scan.
    MidiLearnTable midiLearnControllers;
    std::atomic<int> midiLearnParameterIndex{-1};

    // Editor-facing fields.
    int panelPage = 0;
    int gainBoost = 0;
    std::atomic<int> backgroundNoise{1};
    int envelopePage = 0;

    // Everything that makes sound, in construction order.
    SynthEngineAdapter engine;
    BbdChorus chorus;
    LinearSmoother chorusWet;
    PinkNoise hissNoise, chorusNoise;
    Drive drive;
    Echo echo;
    SpringReverb spring;
    Phaser phaser;

    // The effect order one block runs, copied from moduleOrder at its effect stage.
    std::array<int, ModuleOrder::numSlots> activeModuleOrder{0, 1, 2, 3};

    // The look-and-feel of this processor's editor, made once the settings are loaded.
    std::unique_ptr<vortel::VortelLookAndFeel> lookAndFeel;

    // This processor's share of the process-wide picture store; the store goes with the
    // last processor that holds it.
    std::shared_ptr<SharedData> sharedData = getSharedDataInstance();

    // The on-screen keyboard's state, merged into the MIDI of every running block.
    juce::MidiKeyboardState keyboardState;

    // The drive, phaser, echo and spring switches remembered by the editor's effects
    // master button; not part of the state.
    std::array<bool, 4> rememberedEffectEnables{};

private:
    // The block road, in the order processBlock runs it.
    void followHostPosition();
    void addHiss(float* left, int numSamples) noexcept;
    void runStereoStages(float* left, float* right, int numSamples) noexcept;
    void runChorus(float* left, float* right, int numSamples) noexcept;
    void runEffects(float* left, float* right, int numSamples) noexcept;

    // The parameter push's parts for the chorus and for the four effects.
    void pushChorusSettings();
    void pushEffectSettings();

    // Engine values sent by the change callback. Whatever thread changes a parameter
    // (the editor, host automation, a state load, MIDI learn on the audio thread), its
    // engine values go into one queue in arrival order, and only the places listed at
    // applyPendingEngineChanges take them out, so voice and note state are touched by one
    // thread at a time and a later value is never overtaken by an earlier one. While no
    // block runs (a stopped device) changes wait in the queue; one that finds it full marks
    // its route instead, and the next application sends every marked route from the
    // parameters' values at that moment: the intermediate values are skipped, the latest
    // is not lost.
    void mapChangeRoutes() noexcept;

    static constexpr int monoScratchSize = 256;
    std::array<float, monoScratchSize> monoScratch{};

    EngineChangeQueue engineChanges;
    std::atomic<std::uint32_t> overflowedRoutes{0}; // one bit per change route
    // For each host parameter, the change route that reads it, or -1.
    std::array<std::int8_t, RavoParameters::count> changeRouteOf{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RavoProcessor)
};
