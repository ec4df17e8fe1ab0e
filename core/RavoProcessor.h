#pragma once

#include "base/LinearSmoother.h"
#include "core/EngineChangeQueue.h"
#include "core/GlobalSettings.h"
#include "core/MidiLearnTable.h"
#include "core/PluginNotifications.h"
#include "core/RavoParameters.h"
#include "core/RavoState.h"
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

namespace ravo::state
{
struct StateAccess;
}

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
    bool hasEditor() const override { return true; }

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    // setStateInformation that tells whether the block was a complete, readable state of
    // ours and was applied; a block that was not changes nothing. Host or message thread.
    bool loadStateInformation(const void* data, int sizeInBytes);

    // Restarts the hiss, the chorus noise and the effects' random generators from seeds
    // derived from one number, and the voices at the phases of a process's first engine,
    // so that an offline render can be repeated exactly, whatever ran before in the
    // process. Silences the voices. Call while no block runs.
    void seedRandomGenerators(juce::int64 seed) noexcept;

    // State, presets and clipboard (message thread unless noted; see core/RavoState.h).
    std::unique_ptr<juce::XmlElement> createStateXml();
    void loadStateXml(const juce::XmlElement* element, bool isPreset);
    ravo::state::PresetSave savePreset(const juce::File& file);
    juce::Result loadPreset(const juce::File& file);
    void loadInitPreset();
    void copyPresetToClipboard();
    bool pastePresetFromClipboard();

    // Message thread: writes the window settings to the product settings file; the save's
    // result, with the file and the cause when it failed.
    vortel::CheckedFileWriter::Outcome saveWindowSettings();

    // The settings store of this processor. Message thread.
    vortel::GlobalSettings& getGlobalSettings() noexcept { return globalSettings; }

    // The 83 host parameters, by name and in host order. The pointers never change after
    // construction; the parameters themselves may be read and set from any thread.
    const RavoParameters& getRavoParameters() const noexcept { return parameters; }

    // The engine's pitch bend (-1 to 1) and modulation wheel (0 to 1), which incoming MIDI
    // writes on the audio thread and the editor's wheels on the message thread. Relaxed
    // atomics: any thread.
    float getPitchBend() const noexcept { return engine.engine.pitchBend.load(std::memory_order_relaxed); }
    void setPitchBend(float bend) noexcept { engine.engine.pitchBend.store(bend, std::memory_order_relaxed); }
    float getModWheel() const noexcept { return engine.engine.modWheel.load(std::memory_order_relaxed); }
    void setModWheel(float amount) noexcept
    {
        engine.engine.modWheel.store(amount, std::memory_order_relaxed);
    }

    // The effect order, written by the routing window and the state, read by the audio
    // thread at each block's effect stage. Any thread (the order is one atomic word).
    ModuleOrder& getModuleOrder() noexcept { return moduleOrder; }
    const ModuleOrder& getModuleOrder() const noexcept { return moduleOrder; }

    // MIDI learn: the host index of the parameter waiting for a controller (-1 for none),
    // and the controller bound to each parameter (-1 for none; a position outside the
    // table reads -1 and writes nothing). Any thread: the audio thread's block scan reads
    // and writes both through atomics.
    int getMidiLearnParameterIndex() const noexcept { return midiLearnParameterIndex.load(); }
    void setMidiLearnParameterIndex(int hostIndex) noexcept { midiLearnParameterIndex.store(hostIndex); }
    // The editor's learning request (message thread): sets the index, and the controller
    // that later answers it on the audio thread reaches the host as a state edit.
    void requestMidiLearning(int hostIndex);

    // Tells the host that the saved state changed through an edit that is no parameter
    // (the effect order, a learned or forgotten controller, the locks), so that it asks
    // to save the project. Message thread.
    void announceStateEdit();
    int getMidiLearnController(int hostIndex) const noexcept { return midiLearnControllers.get(hostIndex); }
    void setMidiLearnController(int hostIndex, int controller) noexcept
    {
        midiLearnControllers.set(hostIndex, controller);
    }

    // The editor's main panel page (0 to 2) and shown envelope (0 or 1), saved in the
    // state. Any thread.
    int getPanelPage() const noexcept { return panelPage.load(std::memory_order_relaxed); }
    void setPanelPage(int page) noexcept { panelPage.store(page, std::memory_order_relaxed); }
    int getEnvelopePage() const noexcept { return envelopePage.load(std::memory_order_relaxed); }
    void setEnvelopePage(int page) noexcept { envelopePage.store(page, std::memory_order_relaxed); }

    // The drive, phaser, echo and spring switches (in that order) remembered by the
    // editor's effects master button; not part of the state. Any thread; an index outside
    // 0 to 3 reads false and writes nothing.
    bool getRememberedEffectEnable(int index) const noexcept;
    void setRememberedEffectEnable(int index, bool on) noexcept;

    // Settings shown by the settings menu besides the base's: the hiss level (0 to 6, read
    // by the audio thread) and the stored gain boost, which only the settings file keeps.
    // Any thread.
    int getBackgroundNoise() const noexcept { return backgroundNoise.load(std::memory_order_relaxed); }
    void setBackgroundNoise(int level) noexcept { backgroundNoise.store(level, std::memory_order_relaxed); }
    int getGainBoost() const noexcept { return gainBoost.load(std::memory_order_relaxed); }
    void setGainBoost(int boost) noexcept { gainBoost.store(boost, std::memory_order_relaxed); }

    // The on-screen keyboard's state, merged into the MIDI of every running block. The
    // keyboard state guards itself; any thread.
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    // The notifications fetched at construction: records and unread count for the
    // editor's notifications button. Message thread (the records hand themselves over).
    vortel::PluginNotifications& getNotifications() noexcept { return notifications; }

    // The look-and-feel of this processor's editor, made at construction. Message thread.
    vortel::VortelLookAndFeel& getLookAndFeel() noexcept { return *lookAndFeel; }

    // This processor's share of the process-wide picture store; the store goes with the
    // last processor that holds it. Message thread.
    const std::shared_ptr<SharedData>& getSharedData() const noexcept { return sharedData; }

private:
    friend struct RavoProcessorTestAccess;
    // The state code starts the echo afresh with every loaded sound.
    friend struct ravo::state::StateAccess;

    // The change callback of every parameter, on the thread that changed it, with the
    // parameter's host index: queues the engine values of the parameters that are pushed
    // at the moment they change, and raises the parameters-changed flag for the push at the
    // start of the next block.
    void onParameterChanged(int hostIndex, float value);

    // Hands the engine the values the change callback queued, in the order they were
    // made. Runs on the audio thread at the start of each block and after its MIDI-learn
    // step, and outside processing (construction, prepareToPlay, a state load under the
    // callback lock), so only one thread at a time ever writes the engine.
    void applyPendingEngineChanges() noexcept;

    // Copies the sound parameters into the engine, the chorus and the effects, and the
    // power state of "Bypass". Audio thread, or prepareToPlay while no block runs.
    void pushParametersToEngine();

    // Reads the stored settings into this processor (construction).
    void loadGlobalSettings();

    // The 83 host parameters. Declared first: the change callback reads it while the
    // parameters are being created.
    RavoParameters parameters;

    // The settings store of this processor.
    vortel::GlobalSettings globalSettings;

    ModuleOrder moduleOrder;

    MidiLearnTable midiLearnControllers;
    std::atomic<int> midiLearnParameterIndex{-1};

    // Started at the end of construction; its destructor ends a running fetch.
    vortel::PluginNotifications notifications{"ravo"};

    std::atomic<int> panelPage{0};
    std::atomic<int> gainBoost{0};
    std::atomic<int> backgroundNoise{1};
    std::atomic<int> envelopePage{0};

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

    std::unique_ptr<vortel::VortelLookAndFeel> lookAndFeel;
    std::shared_ptr<SharedData> sharedData = getSharedDataInstance();
    juce::MidiKeyboardState keyboardState;

    // Raised whenever a key of keyboardState goes down or up, on whatever thread: which is
    // also whenever the on-screen keyboard leaves an event for the next block. A block
    // that brings no MIDI of its own while this is lowered leaves the keyboard state (and
    // its lock) alone: it would find nothing to merge and nothing to track.
    class KeyboardActivity final : private juce::MidiKeyboardState::Listener
    {
    public:
        explicit KeyboardActivity(juce::MidiKeyboardState& s) : state(s) { state.addListener(this); }
        ~KeyboardActivity() override { state.removeListener(this); }
        // Whether a key moved since the last call. Audio thread.
        bool take() noexcept
        {
            return raised.load(std::memory_order_relaxed) &&
                   raised.exchange(false, std::memory_order_acq_rel);
        }

    private:
        void handleNoteOn(juce::MidiKeyboardState*, int, int, float) override { raise(); }
        void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override { raise(); }
        void raise() noexcept { raised.store(true, std::memory_order_release); }

        juce::MidiKeyboardState& state;
        std::atomic<bool> raised{false};
    };
    KeyboardActivity keyboardActivity{keyboardState};
    std::array<std::atomic<bool>, 4> rememberedEffectEnables{};

    // The rate and block size of the last prepareToPlay.
    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 256;

    // The block road, in the order processBlock runs it.
    void updateSmootherTargets() noexcept;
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

    // Raised by every parameter change (the change callback, any thread) and lowered by
    // the block that hands the smoothers their targets: while it is down, every target
    // already holds its parameter's value and the hand-over would change nothing.
    std::atomic<bool> smootherTargetsStale{true};

    EngineChangeQueue engineChanges;
    std::atomic<std::uint32_t> overflowedRoutes{0}; // one bit per change route
    // For each host parameter, the change route that reads it, or -1.
    std::array<std::int8_t, RavoParameters::count> changeRouteOf{};

    // Raised by the audio thread when a learning request took a controller; the
    // announcer passes it on to the host as a state edit on the message thread.
    std::atomic<bool> controllerLearned{false};

    // Polls controllerLearned on the message thread, from the first learning request on.
    // Declared last: it stops before anything it reads goes.
    class LearnAnnouncer final : public juce::Timer
    {
    public:
        explicit LearnAnnouncer(RavoProcessor& p) : owner(p) {}
        void timerCallback() override;

    private:
        RavoProcessor& owner;
    };
    LearnAnnouncer learnAnnouncer{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RavoProcessor)
};
