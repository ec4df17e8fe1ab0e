/*
 * Connects a framework audio processor to the CLAP plug-in ABI. The static functions of
 * ClapCallbacks are what the host calls, through the plug-in struct and the extension tables; each
 * one finds the ClapPlugin through plugin_data and forwards the call to it. init makes the
 * processor, its parameter table and the play head, and activate sizes the buffers and prepares
 * the processor. process splits each host block at parameter and transport events, renders each
 * slice with the MIDI gathered for it, and writes the plug-in's own parameter changes as output
 * events. The processor's listener callbacks only mark parameters or set flags; a host flush or
 * onMainThread passes them on to the host.
 */
#include "ClapPlugin.h"

#include "ClapEditorHost.h"
#include "ClapParameters.h"
#include "boundary/SafeXml.h"
#include "core/RavoProcessor.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace ravo::clap
{
namespace
{
// Which CLAP call the current thread is in: a change the processor reports from inside
// process is written to that call's output events, one reported from inside a state
// load is the loaded state itself, which the host reads back with a rescan.
thread_local bool insideProcess = false;
// Both flags are thread_local, so a state load on the main thread does not mute changes that the
// audio thread reports, nor the other way round.
thread_local bool insideStateLoad = false;

// Room for the MIDI of a busy block, reserved at activation so process never allocates.
constexpr int midiBufferBytes = 16384;
// loadState reads the host's stream in chunks of this size.
constexpr size_t stateChunkBytes = 65536;
constexpr int numMidiChannels = 16;
// Controller numbers for the control-change messages that addNoteEvent sends for a wildcard key:
// all notes off for a note-off, all sound off for a choke.
constexpr std::uint8_t allNotesOffController = 123;
constexpr std::uint8_t allSoundOffController = 120;

template <typename Extension> const Extension* hostExtension(const clap_host_t* host, const char* id)
{
    // A host without the query, or without the extension, gives null, so every host extension
    // pointer below may be null and is checked before each use.
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return static_cast<const Extension*>(host->get_extension(host, id));
}

// As the framework's VST3 wrapper turns a note velocity into a MIDI velocity, so both
// modules play the same notes alike; but a CLAP note-on is always a note-on, even at a
// velocity that rounds to 0, which MIDI would read as a note-off.
std::uint8_t midiVelocity(double velocity, bool isNoteOn)
{
    // A non-finite velocity counts as 0, and values beyond 0..1 clamp to 0..127. A velocity of
    // 0.002 scales to 0.254 and rounds to 0; a note-on is raised to 1, while a note-off keeps 0.
    const auto scaled = std::isfinite(velocity) ? static_cast<float>(velocity) * 127.0f : 0.0f;
    const auto rounded = juce::roundToInt(juce::jlimit(0.0f, 127.0f, scaled));
    return static_cast<std::uint8_t>(isNoteOn ? std::max(1, rounded) : rounded);
}
} // namespace

//==============================================================================
struct ClapCallbacks
{
    static bool init(const clap_plugin_t* p) { return ClapPlugin::from(p).init(); }
    static void destroy(const clap_plugin_t* p) { ClapPlugin::from(p).destroy(); }
    static bool activate(const clap_plugin_t* p, double rate, std::uint32_t minFrames,
                         std::uint32_t maxFrames)
    {
        return ClapPlugin::from(p).activate(rate, minFrames, maxFrames);
    }
    static void deactivate(const clap_plugin_t* p) { ClapPlugin::from(p).deactivate(); }
    // There is nothing to start or stop: activate has already prepared the processor, and process
    // checks only the active flag.
    static bool startProcessing(const clap_plugin_t*) { return true; }
    static void stopProcessing(const clap_plugin_t*) {}
    static void reset(const clap_plugin_t* p) { ClapPlugin::from(p).reset(); }
    static clap_process_status process(const clap_plugin_t* p, const clap_process_t* process)
    {
        // A null process struct is an error, and the plug-in is not touched.
        return process != nullptr ? ClapPlugin::from(p).process(*process) : CLAP_PROCESS_ERROR;
    }
    static const void* getExtension(const clap_plugin_t* p, const char* id)
    {
        return id != nullptr ? ClapPlugin::from(p).getExtension(id) : nullptr;
    }
    static void onMainThread(const clap_plugin_t* p) { ClapPlugin::from(p).onMainThread(); }

    // audio-ports: one stereo output, no input.
    static std::uint32_t audioPortCount(const clap_plugin_t*, bool isInput) { return isInput ? 0 : 1; }
    static bool audioPortInfo(const clap_plugin_t*, std::uint32_t index, bool isInput,
                              clap_audio_port_info_t* info)
    {
        // Only output port 0 exists; any other query fails, leaving info as it was.
        if (isInput || index != 0 || info == nullptr)
            return false;
        *info = clap_audio_port_info_t{};
        info->id = 0;
        // The copy stops one byte short of the buffer's end, and that byte was zeroed above, so
        // the name stays terminated.
        std::strncpy(info->name, "Output", CLAP_NAME_SIZE - 1);
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        // There is no input port to pair with, so no in-place processing is offered.
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    }

    // note-ports: one input taking CLAP notes and MIDI.
    static std::uint32_t notePortCount(const clap_plugin_t*, bool isInput) { return isInput ? 1 : 0; }
    static bool notePortInfo(const clap_plugin_t*, std::uint32_t index, bool isInput,
                             clap_note_port_info_t* info)
    {
        if (!isInput || index != 0 || info == nullptr)
            return false;
        *info = clap_note_port_info_t{};
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
        std::strncpy(info->name, "MIDI Input", CLAP_NAME_SIZE - 1);
        return true;
    }

    // params: nothing to describe until init has made the processor.
    static ClapParameters* parametersOf(const clap_plugin_t* p)
    {
        // Null before init and after destroy, so every params call below checks it and fails, or
        // counts 0, while it is null.
        return ClapPlugin::from(p).parameters.get();
    }
    static std::uint32_t paramCount(const clap_plugin_t* p)
    {
        const auto* parameters = parametersOf(p);
        return parameters != nullptr ? parameters->count() : 0;
    }
    static bool paramInfo(const clap_plugin_t* p, std::uint32_t index, clap_param_info_t* info)
    {
        const auto* parameters = parametersOf(p);
        return info != nullptr && parameters != nullptr && parameters->getInfo(index, *info);
    }
    static bool paramValue(const clap_plugin_t* p, clap_id id, double* value)
    {
        const auto* parameters = parametersOf(p);
        return value != nullptr && parameters != nullptr && parameters->getValue(id, *value);
    }
    static bool paramValueToText(const clap_plugin_t* p, clap_id id, double value, char* text,
                                 std::uint32_t capacity)
    {
        const auto* parameters = parametersOf(p);
        return parameters != nullptr && parameters->valueToText(id, value, text, capacity);
    }
    static bool paramTextToValue(const clap_plugin_t* p, clap_id id, const char* text, double* value)
    {
        const auto* parameters = parametersOf(p);
        return value != nullptr && parameters != nullptr && parameters->textToValue(id, text, *value);
    }
    static void paramFlush(const clap_plugin_t* p, const clap_input_events_t* in,
                           const clap_output_events_t* out)
    {
        // Before init there are no parameters, so the flush neither applies host values nor writes
        // any events.
        if (parametersOf(p) != nullptr)
            ClapPlugin::from(p).flushParameters(in, out);
    }

    // state
    static bool stateSave(const clap_plugin_t* p, const clap_ostream_t* stream)
    {
        auto& self = ClapPlugin::from(p);
        // Saving or loading fails before init, when there is no processor whose state could be
        // read or written.
        return stream != nullptr && self.processor != nullptr && self.saveState(*stream);
    }
    static bool stateLoad(const clap_plugin_t* p, const clap_istream_t* stream)
    {
        auto& self = ClapPlugin::from(p);
        return stream != nullptr && self.processor != nullptr && self.loadState(*stream);
    }

    // latency and tail
    static std::uint32_t latency(const clap_plugin_t* p)
    {
        const auto* processor = ClapPlugin::from(p).processor.get();
        // A negative latency from the processor is reported as 0.
        return processor != nullptr ? static_cast<std::uint32_t>(std::max(0, processor->getLatencySamples()))
                                    : 0;
    }
    static std::uint32_t tail(const clap_plugin_t* p)
    {
        auto& self = ClapPlugin::from(p);
        if (self.processor == nullptr)
            return 0;
        // Tail in seconds times the rate: 0.5 s at 48000 Hz is 24000 samples. An infinite tail, or
        // one of INT32_MAX samples or more, reports INT32_MAX; a negative one reports 0, and ceil
        // turns 10.2 into 11.
        const double samples = self.processor->getTailLengthSeconds() * self.sampleRate;
        if (!std::isfinite(samples) || samples >= static_cast<double>(INT32_MAX))
            return static_cast<std::uint32_t>(INT32_MAX);
        return static_cast<std::uint32_t>(std::ceil(std::max(0.0, samples)));
    }

    // timer-support and posix-fd-support: the framework's message loop.
    static void onTimer(const clap_plugin_t* p, clap_id id)
    {
        auto& self = ClapPlugin::from(p);
        // The timer goes to the shared message loop together with this instance's run-loop record.
        self.messageLoop->onTimer(self.hostRunLoop, id);
    }
    static void onFd(const clap_plugin_t*, int fd, clap_posix_fd_flags_t) { ClapMessageLoop::onFd(fd); }

    // gui: the editor embedded in an X11 window of the host.
    static bool guiIsApiSupported(const clap_plugin_t*, const char* api, bool isFloating)
    {
        return ClapEditorHost::isApiSupported(api, isFloating);
    }
    static bool guiPreferredApi(const clap_plugin_t*, const char** api, bool* isFloating)
    {
        // The only window the editor asks for is an embedded X11 one.
        if (api == nullptr || isFloating == nullptr)
            return false;
        *api = CLAP_WINDOW_API_X11;
        *isFloating = false;
        return true;
    }
    static bool guiCreate(const clap_plugin_t* p, const char* api, bool isFloating)
    {
        auto& self = ClapPlugin::from(p);
        if (!ClapEditorHost::isApiSupported(api, isFloating) || self.processor == nullptr)
            return false;
        // The editor's window needs the loop running, even before the host's first call back.
        self.allowHostRunLoop();
        return self.withMessageManager(
            [&self]
            {
                // An editor host left from an earlier create is reused; one whose create failed is
                // dropped, so the next guiCreate starts afresh.
                if (self.editorHost == nullptr)
                    self.editorHost =
                        std::make_unique<ClapEditorHost>(*self.processor, self.host, self.hostGui);
                if (self.editorHost->create())
                    return true;
                self.editorHost.reset();
                return false;
            });
    }
    static void guiDestroy(const clap_plugin_t* p)
    {
        auto& self = ClapPlugin::from(p);
        // The editor is torn down under the message manager, just as it is made.
        if (self.editorHost != nullptr)
            self.withMessageManager([&self] { self.editorHost.reset(); });
    }
    // The editor follows the display's scale as the framework reads it from X11.
    static bool guiSetScale(const clap_plugin_t*, double) { return false; }
    template <typename Function> static bool withEditor(const clap_plugin_t* p, Function&& function)
    {
        // The gui calls come on the host's main thread, which alone makes and drops the editor.
        auto& self = ClapPlugin::from(p);
        // With no editor, that is before guiCreate or after guiDestroy, each of these calls fails
        // without taking the message manager lock.
        return self.editorHost != nullptr &&
               self.withMessageManager([&self, &function] { return function(*self.editorHost); });
    }
    static bool guiGetSize(const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height)
    {
        return width != nullptr && height != nullptr &&
               withEditor(p, [=](ClapEditorHost& e) { return e.getSize(*width, *height); });
    }
    static bool guiCanResize(const clap_plugin_t* p)
    {
        return withEditor(p, [](ClapEditorHost& e) { return e.canResize(); });
    }
    static bool guiResizeHints(const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
    {
        return hints != nullptr && withEditor(p, [=](ClapEditorHost& e) { return e.getResizeHints(*hints); });
    }
    static bool guiAdjustSize(const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height)
    {
        return width != nullptr && height != nullptr &&
               withEditor(p, [=](ClapEditorHost& e) { return e.adjustSize(*width, *height); });
    }
    static bool guiSetSize(const clap_plugin_t* p, std::uint32_t width, std::uint32_t height)
    {
        return withEditor(p, [=](ClapEditorHost& e) { return e.setSize(width, height); });
    }
    static bool guiSetParent(const clap_plugin_t* p, const clap_window_t* window)
    {
        return window != nullptr && withEditor(p, [=](ClapEditorHost& e) { return e.setParent(*window); });
    }
    // Neither a transient parent nor a suggested title is used; setting the transient reports
    // failure.
    static bool guiSetTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
    static void guiSuggestTitle(const clap_plugin_t*, const char*) {}
    static bool guiShow(const clap_plugin_t* p)
    {
        return withEditor(p, [](ClapEditorHost& e) { return e.show(); });
    }
    static bool guiHide(const clap_plugin_t* p)
    {
        return withEditor(p, [](ClapEditorHost& e) { return e.hide(); });
    }

    // The tables are static, so their addresses stay valid for as long as the module is loaded,
    // and all instances share them.
    static inline const clap_plugin_audio_ports_t audioPorts{audioPortCount, audioPortInfo};
    static inline const clap_plugin_note_ports_t notePorts{notePortCount, notePortInfo};
    static inline const clap_plugin_params_t params{paramCount,       paramInfo,        paramValue,
                                                    paramValueToText, paramTextToValue, paramFlush};
    static inline const clap_plugin_state_t state{stateSave, stateLoad};
    static inline const clap_plugin_latency_t latencyExtension{latency};
    static inline const clap_plugin_tail_t tailExtension{tail};
    static inline const clap_plugin_timer_support_t timerSupport{onTimer};
    static inline const clap_plugin_posix_fd_support_t fdSupport{onFd};
    // Aggregate initialisation: the functions must stand in the field order of clap_plugin_gui_t.
    static inline const clap_plugin_gui_t gui{
        guiIsApiSupported, guiPreferredApi, guiCreate,       guiDestroy,    guiSetScale,
        guiGetSize,        guiCanResize,    guiResizeHints,  guiAdjustSize, guiSetSize,
        guiSetParent,      guiSetTransient, guiSuggestTitle, guiShow,       guiHide};
};

//==============================================================================
ClapPlugin::ClapPlugin(const clap_host_t* clapHost, const clap_plugin_descriptor_t* descriptor)
    : host(clapHost)
{
    plugin.desc = descriptor;
    // from() recovers this object from the pointer that the host passes back to each callback.
    plugin.plugin_data = this;
    plugin.init = ClapCallbacks::init;
    plugin.destroy = ClapCallbacks::destroy;
    plugin.activate = ClapCallbacks::activate;
    plugin.deactivate = ClapCallbacks::deactivate;
    plugin.start_processing = ClapCallbacks::startProcessing;
    plugin.stop_processing = ClapCallbacks::stopProcessing;
    plugin.reset = ClapCallbacks::reset;
    plugin.process = ClapCallbacks::process;
    plugin.get_extension = ClapCallbacks::getExtension;
    plugin.on_main_thread = ClapCallbacks::onMainThread;
}

ClapPlugin::~ClapPlugin() = default;

ClapPlugin& ClapPlugin::from(const clap_plugin_t* p) noexcept
{
    // Precondition: p is a plug-in struct that this constructor filled in.
    return *static_cast<ClapPlugin*>(p->plugin_data);
}

template <typename Function> auto ClapPlugin::withMessageManager(Function&& function) -> decltype(function())
{
    // On the message thread the function runs directly; on any other thread MessageManagerLock
    // blocks until it holds the message thread, and it releases it on return.
    if (ClapMessageLoop::isMessageThread())
        return function();
    const juce::MessageManagerLock lock;
    return function();
}

bool ClapPlugin::init()
{
    // A second init succeeds without making a second processor.
    if (processor != nullptr)
        return true;

    hostParams = hostExtension<clap_host_params_t>(host, CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state_t>(host, CLAP_EXT_STATE);
    hostLatency = hostExtension<clap_host_latency_t>(host, CLAP_EXT_LATENCY);
    hostGui = hostExtension<clap_host_gui_t>(host, CLAP_EXT_GUI);
    hostThreadCheck = hostExtension<clap_host_thread_check_t>(host, CLAP_EXT_THREAD_CHECK);
    // The run-loop record carries the host and its fd and timer extensions, which the message loop
    // uses to drive itself through the host.
    hostRunLoop.host = host;
    hostRunLoop.fdSupport = hostExtension<clap_host_posix_fd_support_t>(host, CLAP_EXT_POSIX_FD_SUPPORT);
    hostRunLoop.timerSupport = hostExtension<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);

    jassert(hostThreadCheck == nullptr || hostThreadCheck->is_main_thread(host));
    messageLoop->addInstance(hostRunLoop);
    // destroy leaves the message loop only once this has been set.
    joinedMessageLoop = true;
    // The host hears of our descriptors and timer on its first call back after init.
    if (hostRunLoop.canDrive())
        host->request_callback(host);

    withMessageManager(
        [this]
        {
            // The CLAP layer is none of the framework's wrappers: the processor sees an
            // undefined wrapper type.
            juce::PluginHostType::jucePlugInClientCurrentWrapperType =
                juce::AudioProcessor::wrapperType_Undefined;
            juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
            processor.reset(createPluginFilter());
        });
    // A null processor fails init; the loop membership stays until destroy takes it back.
    if (processor == nullptr)
        return false;

    // The play head is set before any processing so the processor reads the host's transport from
    // the first block on.
    processor->setPlayHead(&playHead);
    parameters = std::make_unique<ClapParameters>(*processor);
    // The listener is added last, once the parameter table exists; the callbacks still check it
    // for null.
    processor->addListener(this);
    return true;
}

void ClapPlugin::destroy()
{
    // A plug-in destroyed without init has nothing of the framework's to take down.
    if (processor != nullptr || editorHost != nullptr)
        withMessageManager(
            [this]
            {
                editorHost.reset();
                if (processor != nullptr)
                {
                    processor->removeListener(this);
                    // releaseResources pairs with the prepareToPlay of activate, so it runs only
                    // while still active.
                    if (active)
                        processor->releaseResources();
                }
                processor.reset();
                parameters.reset();
            });
    if (joinedMessageLoop)
        messageLoop->removeInstance(hostRunLoop);
    // The object owns itself, so nothing may touch it after this line.
    delete this;
}

bool ClapPlugin::activate(double rate, std::uint32_t, std::uint32_t maxFrames)
{
    // Rejects a rate that is not positive (a NaN fails the test too), a zero maximum, and a
    // maximum too large for the int sizes the framework takes.
    if (processor == nullptr || !(rate > 0.0) || maxFrames == 0 ||
        maxFrames > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        return false;

    sampleRate = rate;
    maximumFrames = maxFrames;
    // The scratch pair, sized for the largest block, is the render target when the host's port is
    // not stereo.
    scratch.setSize(2, static_cast<int>(maxFrames));
    // The MIDI buffer is reserved here so that process does not allocate.
    midi.ensureSize(midiBufferBytes);

    processor->setProcessingPrecision(juce::AudioProcessor::singlePrecision);
    processor->setRateAndBufferSizeDetails(rate, static_cast<int>(maxFrames));
    processor->prepareToPlay(rate, static_cast<int>(maxFrames));
    // The flag gates process and reset, and it decides between a restart and a latency notice in
    // onMainThread.
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    if (!active)
        return;
    processor->releaseResources();
    active = false;
}

void ClapPlugin::reset()
{
    // Under the callback lock, as process: a state load on the main thread holds it while
    // it clears the same effect buffers.
    if (processor == nullptr || !active)
        return;
    // Holding the callback lock keeps the audio thread out while the processor clears its buffers.
    const juce::ScopedLock lock(processor->getCallbackLock());
    processor->reset();
}

clap_process_status ClapPlugin::process(const clap_process_t& block)
{
    // The setter restores the flag on every return, including the early error below.
    const juce::ScopedValueSetter<bool> processing(insideProcess, true);
    const auto frames = block.frames_count;
    // A block larger than the maximum given to activate would overrun the scratch buffers, so it
    // is an error.
    if (!active || frames > maximumFrames)
        return CLAP_PROCESS_ERROR;

    // The processor renders into the host's first two channels, or into our own pair when
    // the host's port is not stereo.
    const auto* port = block.audio_outputs_count > 0 ? block.audio_outputs : nullptr;
    const bool direct = port != nullptr && port->data32 != nullptr && port->channel_count >= 2;
    outputs[0] = direct ? port->data32[0] : scratch.getWritePointer(0);
    outputs[1] = direct ? port->data32[1] : scratch.getWritePointer(1);

    // The processor's callback lock, as the framework's wrappers hold it: a state save or
    // load takes it to keep the block out while it works.
    const juce::ScopedLock lock(processor->getCallbackLock());
    midi.clear();
    blockPosition = 0;
    // The block's own transport holds from sample 0; a transport event later in the block replaces
    // it from that event's time on.
    playHead.setTransport(block.transport, sampleRate, 0);

    // Notes wait in the MIDI buffer at their sample; a parameter or transport change ends
    // the slice before it, so it takes effect at its own sample.
    const auto* in = block.in_events;
    const std::uint32_t count = in != nullptr && in->size != nullptr ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const auto* event = in->get(in, i);
        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        // Events are clamped into the block: with 256 frames, an event at 300 ends a slice at 256,
        // and a note there goes to sample 255, the last one that can hold it. With 0 frames, notes
        // go to sample 0.
        const auto time = std::min(event->time, frames);
        const auto noteTime = frames > 0 ? std::min(time, frames - 1) : 0;

        switch (event->type)
        {
        case CLAP_EVENT_PARAM_VALUE:
            // The slice before the event renders with the old value; the new one applies from its
            // own sample on.
            renderUntil(time);
            parameters->applyHostValue(*reinterpret_cast<const clap_event_param_value_t*>(event));
            break;
        case CLAP_EVENT_TRANSPORT:
            renderUntil(time);
            playHead.setTransport(reinterpret_cast<const clap_event_transport_t*>(event), sampleRate, time);
            break;
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
            addNoteEvent(*reinterpret_cast<const clap_event_note_t*>(event), noteTime);
            break;
        case CLAP_EVENT_MIDI:
            addMidiEvent(*reinterpret_cast<const clap_event_midi_t*>(event), noteTime);
            break;
        default:
            break;
        }
    }
    // The rest of the block renders after the last event.
    renderUntil(frames);

    if (direct)
    {
        // The processor writes only two channels, so any further channels of the port are cleared.
        for (std::uint32_t ch = 2; ch < port->channel_count; ++ch)
            if (port->data32[ch] != nullptr)
                juce::FloatVectorOperations::clear(port->data32[ch], static_cast<int>(frames));
    }
    else if (port != nullptr && port->data32 != nullptr && port->channel_count == 1)
    {
        // A mono port gets the left channel, which was rendered into the scratch pair.
        juce::FloatVectorOperations::copy(port->data32[0], outputs[0], static_cast<int>(frames));
    }

    // Changes the processor reported during this block leave as this block's output events.
    parameters->writePendingChanges(block.out_events);
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::renderUntil(std::uint32_t end)
{
    // An empty slice renders nothing: two events at the same sample give one render, not two.
    if (end <= blockPosition)
        return;

    // The slice points into the output channels at the current position, so the processor writes
    // straight into them.
    float* channels[2] = {outputs[0] + blockPosition, outputs[1] + blockPosition};
    juce::AudioBuffer<float> slice(channels, 2, static_cast<int>(end - blockPosition));
    // A suspended processor gives silence for the slice, and the slice's MIDI is cleared below
    // without being played.
    if (processor->isSuspended())
    {
        slice.clear();
    }
    else
    {
        // The play head first moves to the slice start, so the processor reads the position of the
        // sample it renders from.
        playHead.moveTo(blockPosition);
        processor->processBlock(slice, midi);
    }
    // Clearing after each slice keeps each note's offset relative to the slice that plays it.
    midi.clear();
    blockPosition = end;
}

void ClapPlugin::addNoteEvent(const clap_event_note_t& note, std::uint32_t sample)
{
    if (note.channel < -1 || note.channel >= numMidiChannels || note.key < -1 || note.key > 127)
        return;
    // The offset counts from the current slice start; a sample before it plays at the slice's
    // first sample.
    const int offset = static_cast<int>(sample >= blockPosition ? sample - blockPosition : 0);
    // Channel -1 is a wildcard: the event goes to all 16 channels.
    const int firstChannel = note.channel < 0 ? 0 : note.channel;
    const int lastChannel = note.channel < 0 ? numMidiChannels - 1 : note.channel;
    const bool isOn = note.header.type == CLAP_EVENT_NOTE_ON;
    const bool isChoke = note.header.type == CLAP_EVENT_NOTE_CHOKE;

    for (int channel = firstChannel; channel <= lastChannel; ++channel)
    {
        std::uint8_t bytes[3];
        if (note.key < 0)
        {
            // A wildcard key ends every note of the channel; a note cannot start on one.
            if (isOn)
                return;
            // A control-change status byte on this channel.
            bytes[0] = static_cast<std::uint8_t>(0xb0 | channel);
            bytes[1] = isChoke ? allSoundOffController : allNotesOffController;
            bytes[2] = 0;
        }
        else
        {
            // A note-on or note-off status byte on this channel; a choke sends a note-off with
            // velocity 0.
            bytes[0] = static_cast<std::uint8_t>((isOn ? 0x90 : 0x80) | channel);
            bytes[1] = static_cast<std::uint8_t>(note.key);
            bytes[2] = isChoke ? 0 : midiVelocity(note.velocity, isOn);
        }
        midi.addEvent(bytes, 3, offset);
    }
}

void ClapPlugin::addMidiEvent(const clap_event_midi_t& event, std::uint32_t sample)
{
    // Channel messages only; system messages have no meaning for the synthesizer.
    if (event.data[0] < 0x80 || event.data[0] >= 0xf0)
        return;
    // The length follows the status byte: 3 bytes for a note message, 2 for a program change or
    // channel pressure.
    const int length = juce::MidiMessage::getMessageLengthFromFirstByte(event.data[0]);
    const int offset = static_cast<int>(sample >= blockPosition ? sample - blockPosition : 0);
    midi.addEvent(event.data, length, offset);
}

void ClapPlugin::flushParameters(const clap_input_events_t* in, const clap_output_events_t* out)
{
    // A flush applies the host's values first, then reports the plug-in's own pending changes.
    const std::uint32_t count = in != nullptr && in->size != nullptr ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const auto* event = in->get(in, i);
        if (event != nullptr && event->space_id == CLAP_CORE_EVENT_SPACE_ID &&
            event->type == CLAP_EVENT_PARAM_VALUE)
            parameters->applyHostValue(*reinterpret_cast<const clap_event_param_value_t*>(event));
    }
    parameters->writePendingChanges(out);
}

bool ClapPlugin::saveState(const clap_ostream_t& stream)
{
    juce::MemoryBlock data;
    // The processor's state is read under the message manager, as the framework's other calls are.
    withMessageManager([this, &data] { processor->getStateInformation(data); });

    const auto* bytes = static_cast<const char*>(data.getData());
    auto remaining = static_cast<std::uint64_t>(data.getSize());
    while (remaining > 0)
    {
        // The host may take fewer bytes than offered, so the loop writes until all are gone; 0 or
        // a negative count is a failure.
        const auto written = stream.write(&stream, bytes, remaining);
        if (written <= 0)
            return false;
        bytes += written;
        remaining -= static_cast<std::uint64_t>(written);
    }
    return true;
}

bool ClapPlugin::loadState(const clap_istream_t& stream)
{
    // Read no further than the largest block the state reader takes, and one byte more to
    // know a stream that goes on past it: that one is refused without reading the rest.
    juce::MemoryOutputStream collected;
    std::vector<char> chunk(stateChunkBytes);
    for (;;)
    {
        // When the limit is L and L - 10 bytes are held, at most 11 more are asked for, so one
        // byte past the limit is enough to see that the stream is too long.
        const auto wanted =
            std::min(chunk.size(), vortel::maximumStateBinaryBytes + 1 - collected.getDataSize());
        const auto read = stream.read(&stream, chunk.data(), wanted);
        // A negative count, or more bytes than asked for, is refused.
        if (read < 0 || static_cast<std::uint64_t>(read) > wanted)
            return false;
        if (read == 0)
            break;
        collected.write(chunk.data(), static_cast<size_t>(read));
        if (collected.getDataSize() > vortel::maximumStateBinaryBytes)
            return false;
    }
    // An empty stream is refused, and the size must fit the int that the framework's state calls
    // take.
    if (collected.getDataSize() == 0 || collected.getDataSize() > static_cast<size_t>(INT32_MAX))
        return false;

    // A block that is not a whole state of ours changes nothing, and the host hears so.
    const bool loaded = withMessageManager(
        [this, &collected]
        {
            const juce::ScopedValueSetter<bool> loading(insideStateLoad, true);
            const auto* data = collected.getData();
            const auto size = static_cast<int>(collected.getDataSize());
            // RavoProcessor reports whether the state was whole; any other processor takes it, and
            // the load counts as done.
            if (auto* ravo = dynamic_cast<RavoProcessor*>(processor.get()))
                return ravo->loadStateInformation(data, size);
            processor->setStateInformation(data, size);
            return true;
        });
    if (!loaded)
        return false;
    // The listener callbacks were muted during the load, so the host rereads every value instead.
    if (hostParams != nullptr)
        hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

void ClapPlugin::allowHostRunLoop()
{
    // Registration is allowed once; mayRegister tells when it already has been.
    if (joinedMessageLoop && !hostRunLoop.mayRegister)
        messageLoop->allowRegistration(hostRunLoop);
}

const void* ClapPlugin::getExtension(const char* id) const
{
    // strcmp needs a non-null id, which the getExtension callback makes sure of.
    const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
    if (is(CLAP_EXT_AUDIO_PORTS))
        return &ClapCallbacks::audioPorts;
    if (is(CLAP_EXT_NOTE_PORTS))
        return &ClapCallbacks::notePorts;
    if (is(CLAP_EXT_PARAMS))
        return &ClapCallbacks::params;
    if (is(CLAP_EXT_STATE))
        return &ClapCallbacks::state;
    if (is(CLAP_EXT_LATENCY))
        return &ClapCallbacks::latencyExtension;
    if (is(CLAP_EXT_TAIL))
        return &ClapCallbacks::tailExtension;
    if (is(CLAP_EXT_TIMER_SUPPORT))
        return &ClapCallbacks::timerSupport;
    if (is(CLAP_EXT_POSIX_FD_SUPPORT))
        return &ClapCallbacks::fdSupport;
    // The gui extension is offered only after init, and only when the processor has an editor.
    if (is(CLAP_EXT_GUI) && processor != nullptr && processor->hasEditor())
        return &ClapCallbacks::gui;
    return nullptr;
}

void ClapPlugin::onMainThread()
{
    allowHostRunLoop();
    // exchange clears each flag as it reads it, so several changes before one callback are
    // reported once.
    if (latencyChanged.exchange(false))
    {
        // The latency may only change while inactive: an active plug-in asks for a restart.
        if (active)
            host->request_restart(host);
        else if (hostLatency != nullptr)
            hostLatency->changed(host);
    }
    if (parameterTextsChanged.exchange(false) && hostParams != nullptr)
        hostParams->rescan(host, CLAP_PARAM_RESCAN_TEXT);
    if (stateChanged.exchange(false) && hostState != nullptr)
        hostState->mark_dirty(host);
}

void ClapPlugin::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float)
{
    // Changes made by a state load are skipped; the rescan in loadState covers them.
    if (insideStateLoad || parameters == nullptr)
        return;
    parameters->markValueChanged(index);
    // Outside process, the host is asked for a flush to collect the change.
    requestFlushFromHost();
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (insideStateLoad || parameters == nullptr)
        return;
    parameters->markGestureBegin(index);
    requestFlushFromHost();
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (insideStateLoad || parameters == nullptr)
        return;
    parameters->markGestureEnd(index);
    requestFlushFromHost();
}

void ClapPlugin::requestFlushFromHost()
{
    // Inside process the changes leave with this block's output events.
    if (!insideProcess && hostParams != nullptr)
        hostParams->request_flush(host);
}

void ClapPlugin::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    // A state load's own changes are not reported as new changes.
    if (insideStateLoad)
        return;
    if (details.latencyChanged)
        latencyChanged = true;
    if (details.parameterInfoChanged)
        parameterTextsChanged = true;
    if (details.nonParameterStateChanged)
        stateChanged = true;
    // Asks the host to call onMainThread, which reports the flags set above.
    if (details.latencyChanged || details.parameterInfoChanged || details.nonParameterStateChanged)
        host->request_callback(host);
}
} // namespace ravo::clap
