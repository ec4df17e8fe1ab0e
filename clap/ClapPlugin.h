#pragma once

#include "ClapMessageLoop.h"
#include "ClapPlayHead.h"
#include "ravo_clap_abi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace ravo::clap
{
class ClapEditorHost;
class ClapParameters;

// One CLAP plug-in instance: the processor made by the plug-in entry, run through the
// CLAP calls with CLAP's thread rules. The host's main thread creates, initialises,
// activates, saves, loads and destroys it and drives the editor; the audio thread
// processes, resets and flushes parameters while active.
class ClapPlugin final : private juce::AudioProcessorListener
{
public:
    ClapPlugin(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~ClapPlugin() override;

    const clap_plugin_t* getClapPlugin() const noexcept { return &plugin; }

private:
    // The C entry points of the plug-in and its extensions.
    friend struct ClapCallbacks;

    static ClapPlugin& from(const clap_plugin_t* plugin) noexcept;

    // clap_plugin
    bool init();
    void destroy();
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    void reset();
    clap_process_status process(const clap_process_t& process);
    const void* getExtension(const char* id) const;
    void onMainThread();

    // Lets this instance's host drive the framework's message loop (main thread, after init).
    void allowHostRunLoop();

    // Slices of process.
    void renderUntil(std::uint32_t end);
    void addNoteEvent(const clap_event_note_t& note, std::uint32_t sample);
    void addMidiEvent(const clap_event_midi_t& midi, std::uint32_t sample);

    // Parameter flush outside processing. Main thread, inactive.
    void flushParameters(const clap_input_events_t* in, const clap_output_events_t* out);

    // State extension. Main thread.
    bool saveState(const clap_ostream_t& stream);
    bool loadState(const clap_istream_t& stream);

    // Runs `function` where the framework may be used: directly on the message thread,
    // else under the message-manager lock (a host without a run loop for us).
    template <typename Function> auto withMessageManager(Function&& function) -> decltype(function());

    // The processor's changes for the host: parameters (any thread), and the rest, which
    // the host hears about on its main thread through request_callback.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;
    void requestFlushFromHost();

    clap_plugin_t plugin{};
    const clap_host_t* host;

    // Host extensions, looked up in init.
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;

    // The framework stays initialised while any instance lives; the message loop is shared.
    juce::ScopedJuceInitialiser_GUI frameworkInitialiser;
    juce::SharedResourcePointer<ClapMessageLoop> messageLoop;
    HostRunLoop hostRunLoop;
    bool joinedMessageLoop = false;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameters> parameters;
    std::unique_ptr<ClapEditorHost> editorHost;

    // Set up by activate, used by process.
    double sampleRate = 0.0;
    std::uint32_t maximumFrames = 0;
    bool active = false;
    juce::AudioBuffer<float> scratch; // the output when the host's port is not stereo
    juce::MidiBuffer midi;
    ClapPlayHead playHead;

    // The block being processed: the two output channels and the samples done so far.
    float* outputs[2] = {nullptr, nullptr};
    std::uint32_t blockPosition = 0;

    // Changes waiting for the host's main thread.
    std::atomic<bool> latencyChanged{false}, stateChanged{false}, parameterTextsChanged{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClapPlugin)
};
} // namespace ravo::clap
