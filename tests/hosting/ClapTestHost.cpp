/*
 * Loads a CLAP plug-in library, creates one plug-in instance against a host whose callbacks record
 * what the plug-in asks for, and drives that instance from a test: queued events, audio blocks,
 * parameter flushes, state save and load through chunked streams, and a simulated main-thread run
 * loop. ClapModule owns the library handle and the entry's init/deinit pair, and the plug-in's
 * code lives in that library, so a module must outlive every host built from it. Host callbacks
 * reach their ClapTestHost through host_data and report CLAP thread-rule breaks as gtest failures,
 * using the insideInit and insideAudioThread flags that the constructor and process set around
 * plug-in calls. Timers and descriptors the plug-in registers are kept in maps that runLoop waits
 * on and fires, and the destructor expects both to be empty once the plug-in is destroyed.
 */
#include "ClapTestHost.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace ravo::test
{
//==============================================================================
ClapModule::ClapModule(const std::string& path)
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text
    // rather than later in a test; RTLD_LOCAL keeps the plug-in's symbols out of the global
    // namespace.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = dlerror();
        return;
    }
    entry = static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry"));
    if (entry == nullptr)
    {
        error = "no clap_entry";
        return;
    }
    // Short-circuiting means init is called only when the version check passes. On refusal entry
    // is cleared so the destructor skips deinit for an entry that never initialised, while the
    // handle is still closed.
    if (!ravo_clap_version_is_compatible(entry->clap_version) || !entry->init(path.c_str()))
    {
        error = "entry refused to initialise";
        entry = nullptr;
        return;
    }
    // When the factory is missing, entry stays set, so deinit still runs for the successful init.
    factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        error = "no plug-in factory";
}

// Deinit runs before dlclose because the entry's code belongs to the library being unloaded.
ClapModule::~ClapModule()
{
    if (entry != nullptr)
        entry->deinit();
    if (handle != nullptr)
        dlclose(handle);
}

//==============================================================================
struct ClapHostCallbacks
{
    static ClapTestHost& from(const clap_host_t* host)
    {
        // The constructor sets host_data to the ClapTestHost itself, so every callback reaches the
        // instance that owns this clap_host_t.
        return *static_cast<ClapTestHost*>(host->host_data);
    }

    // CLAP's thread rules for the host's functions: a plug-in that breaks one fails the test.
    static void onMainThread(const clap_host_t* host, const char* function)
    {
        if (!isMainThread(host))
            ADD_FAILURE() << function << " called off the host's main thread";
    }
    static void offAudioThread(const clap_host_t* host, const char* function)
    {
        if (from(host).insideAudioThread)
            ADD_FAILURE() << function << " called on the audio thread";
    }
    static void outsideInit(const clap_host_t* host, const char* function)
    {
        if (from(host).insideInit)
            ADD_FAILURE() << function << " called inside init, before the host knows the plug-in's callbacks";
    }

    static void requestRestart(const clap_host_t*) {}
    static void requestProcess(const clap_host_t*) {}
    // The request is only recorded; runMainThreadCallback later consumes it on the test's thread.
    static void requestCallback(const clap_host_t* host) { from(host).callbackRequested = true; }

    static bool isMainThread(const clap_host_t* host)
    {
        // process runs on the test's own thread, so comparing thread ids alone would report the
        // main thread during process; the insideAudioThread flag makes a simulated audio call
        // count as off the main thread.
        return std::this_thread::get_id() == from(host).mainThread && !from(host).insideAudioThread;
    }
    static bool isAudioThread(const clap_host_t* host) { return from(host).insideAudioThread; }

    static void rescan(const clap_host_t* host, clap_param_rescan_flags flags)
    {
        onMainThread(host, "params.rescan");
        // Only rescans that include values are counted.
        if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
            ++from(host).valueRescans;
    }
    static void clear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
    static void requestFlush(const clap_host_t* host)
    {
        // request_flush may come from any thread except the audio thread, so that is the only
        // thread rule checked.
        offAudioThread(host, "params.request_flush");
        ++from(host).flushRequests;
    }

    static void markDirty(const clap_host_t* host)
    {
        onMainThread(host, "state.mark_dirty");
        ++from(host).dirtyMarks;
    }
    static void latencyChanged(const clap_host_t* host) { onMainThread(host, "latency.changed"); }

    static bool registerTimer(const clap_host_t* host, std::uint32_t periodMs, clap_id* id)
    {
        onMainThread(host, "timer-support.register_timer");
        outsideInit(host, "timer-support.register_timer");
        auto& self = from(host);
        *id = self.nextTimerId++;
        // A zero period is raised to 1 ms so each firing moves the due time forward and runLoop
        // cannot spin on one timer: register_timer(0) stores period 1 and due now + 1 ms.
        const auto period = std::max<std::uint32_t>(periodMs, 1);
        self.timers[*id] = {period, std::chrono::steady_clock::now() + std::chrono::milliseconds(period)};
        ++self.registeredTimers;
        return true;
    }
    static bool unregisterTimer(const clap_host_t* host, clap_id id)
    {
        // erase returns how many entries it removed, so an unknown or already removed id gives
        // false.
        return from(host).timers.erase(id) == 1;
    }

    static bool registerFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
    {
        onMainThread(host, "posix-fd-support.register_fd");
        outsideInit(host, "posix-fd-support.register_fd");
        // emplace reports false for an fd already registered, so a duplicate registration fails
        // and keeps the first flags.
        return from(host).registeredFds.emplace(fd, flags).second;
    }
    static bool modifyFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
    {
        auto& fds = from(host).registeredFds;
        const auto it = fds.find(fd);
        if (it == fds.end())
            return false;
        it->second = flags;
        return true;
    }
    static bool unregisterFd(const clap_host_t* host, int fd)
    {
        return from(host).registeredFds.erase(fd) == 1;
    }

    static void resizeHintsChanged(const clap_host_t*) {}
    static bool requestResize(const clap_host_t* host, std::uint32_t width, std::uint32_t height)
    {
        // Requests are only stored for tests to inspect and are always accepted.
        from(host).resizeRequests.emplace_back(width, height);
        return true;
    }
    static bool requestShow(const clap_host_t*) { return false; }
    static bool requestHide(const clap_host_t*) { return false; }
    static void guiClosed(const clap_host_t*, bool) {}

    // These tables are shared by all host instances; they hold function pointers only, and
    // per-host state is reached through host_data.
    static inline const clap_host_thread_check_t threadCheck{isMainThread, isAudioThread};
    static inline const clap_host_params_t params{rescan, clear, requestFlush};
    static inline const clap_host_state_t state{markDirty};
    static inline const clap_host_latency_t latency{latencyChanged};
    static inline const clap_host_timer_support_t timerSupport{registerTimer, unregisterTimer};
    static inline const clap_host_posix_fd_support_t fdSupport{registerFd, modifyFd, unregisterFd};
    static inline const clap_host_gui_t gui{resizeHintsChanged, requestResize, requestShow, requestHide,
                                            guiClosed};

    static const void* getExtension(const clap_host_t* host, const char* id)
    {
        const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
        // Timer and fd support are offered only when the host was built with offerRunLoop, so a
        // plug-in can be run both with and without them.
        const bool runLoop = from(host).offersRunLoop;
        if (is(CLAP_EXT_THREAD_CHECK))
            return &threadCheck;
        if (is(CLAP_EXT_PARAMS))
            return &params;
        if (is(CLAP_EXT_STATE))
            return &state;
        if (is(CLAP_EXT_LATENCY))
            return &latency;
        if (is(CLAP_EXT_TIMER_SUPPORT) && runLoop)
            return &timerSupport;
        if (is(CLAP_EXT_POSIX_FD_SUPPORT) && runLoop)
            return &fdSupport;
        if (is(CLAP_EXT_GUI))
            return &gui;
        return nullptr;
    }

    // Event lists over a vector of whole events.
    static std::uint32_t listSize(const clap_input_events_t* list)
    {
        // ctx points at one of the host's ClapEvent vectors, inputEvents or outputEvents.
        return static_cast<std::uint32_t>(static_cast<const std::vector<ClapEvent>*>(list->ctx)->size());
    }
    static const clap_event_header_t* listGet(const clap_input_events_t* list, std::uint32_t index)
    {
        const auto& events = *static_cast<const std::vector<ClapEvent>*>(list->ctx);
        // An index past the end yields nullptr instead of reading beyond the vector.
        return index < events.size() ? &events[index].header : nullptr;
    }
    static bool listPush(const clap_output_events_t* list, const clap_event_header_t* event)
    {
        // The event is copied by its declared size into a zeroed ClapEvent; one larger than
        // ClapEvent is refused with false rather than truncated.
        if (event == nullptr || event->size > sizeof(ClapEvent))
            return false;
        ClapEvent copy{};
        std::memcpy(&copy, event, event->size);
        static_cast<std::vector<ClapEvent>*>(list->ctx)->push_back(copy);
        return true;
    }
};

//==============================================================================
ClapTestHost::ClapTestHost(const ClapModule& module, const char* pluginId, bool offerRunLoop, bool initialise)
    : mainThread(std::this_thread::get_id()), offersRunLoop(offerRunLoop)
{
    host.clap_version = RAVO_CLAP_VERSION_INIT;
    host.host_data = this;
    host.name = "Ravo test host";
    host.vendor = "Quenlor";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = ClapHostCallbacks::getExtension;
    host.request_restart = ClapHostCallbacks::requestRestart;
    host.request_process = ClapHostCallbacks::requestProcess;
    host.request_callback = ClapHostCallbacks::requestCallback;

    if (!module.isLoaded())
        return;
    // A failed create leaves plugin null, and the host then holds no instance.
    const auto* created = module.factory->create_plugin(module.factory, &host, pluginId);
    if (created == nullptr)
        return;
    // insideInit brackets init so that timer or fd registration from inside init fails the test
    // through outsideInit.
    insideInit = true;
    // With initialise false, init is skipped and the created instance is kept as is.
    const bool initialised = !initialise || created->init(created);
    insideInit = false;
    if (!initialised)
    {
        // A failed init destroys the instance at once and leaves plugin null.
        created->destroy(created);
        return;
    }
    plugin = created;
}

ClapTestHost::~ClapTestHost()
{
    if (plugin == nullptr)
        return;
    // deactivate stops and deactivates first when active, so the plug-in is never destroyed while
    // active.
    deactivate();
    plugin->destroy(plugin);
    // Whatever the plug-in registered with this host, it takes back before it goes.
    EXPECT_TRUE(registeredFds.empty()) << "descriptors left registered after destroy";
    EXPECT_TRUE(timers.empty()) << "timers left registered after destroy";
}

bool ClapTestHost::activate(double sampleRate, std::uint32_t maxFrames)
{
    // The minimum frame count passed is 1, so any block size from 1 to maxFrames may follow.
    active = plugin->activate(plugin, sampleRate, 1, maxFrames);
    // start_processing runs only after a successful activation, and deactivate undoes both in
    // reverse order.
    if (active)
        plugin->start_processing(plugin);
    return active;
}

void ClapTestHost::deactivate()
{
    // A no-op when not active, so the destructor and a test may both call it.
    if (!active)
        return;
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    active = false;
}

void ClapTestHost::noteOn(std::uint32_t time, int key, double velocity, int channel)
{
    ClapEvent event{};
    event.note.header = {sizeof(clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
    // note_id -1 leaves the note without an id.
    event.note.note_id = -1;
    event.note.port_index = 0;
    event.note.channel = static_cast<std::int16_t>(channel);
    event.note.key = static_cast<std::int16_t>(key);
    event.note.velocity = velocity;
    inputEvents.push_back(event);
}

void ClapTestHost::noteOff(std::uint32_t time, int key, int channel)
{
    // A note-off is built as a note-on with velocity 0 and then retyped; the layouts are the same,
    // so noteOff(10, 60) queues NOTE_OFF at time 10 for key 60.
    noteOn(time, key, 0.0, channel);
    inputEvents.back().header.type = CLAP_EVENT_NOTE_OFF;
}

void ClapTestHost::midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    ClapEvent event{};
    event.midi.header = {sizeof(clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    event.midi.port_index = 0;
    event.midi.data[0] = status;
    event.midi.data[1] = data1;
    event.midi.data[2] = data2;
    inputEvents.push_back(event);
}

void ClapTestHost::paramValue(std::uint32_t time, clap_id id, double value)
{
    ClapEvent event{};
    event.paramValue.header = {sizeof(clap_event_param_value_t), time, CLAP_CORE_EVENT_SPACE_ID,
                               CLAP_EVENT_PARAM_VALUE, 0};
    event.paramValue.param_id = id;
    event.paramValue.cookie = nullptr;
    event.paramValue.note_id = -1;
    // -1 for port, channel and key makes the value apply to all of them rather than to one note.
    event.paramValue.port_index = -1;
    event.paramValue.channel = -1;
    event.paramValue.key = -1;
    event.paramValue.value = value;
    inputEvents.push_back(event);
}

void ClapTestHost::setTransport(const clap_event_transport_t* newTransport)
{
    // The transport is copied, so the caller's struct need not outlive this call; passing null
    // makes later blocks carry no transport.
    transport = newTransport != nullptr ? std::make_unique<clap_event_transport_t>(*newTransport) : nullptr;
}

clap_process_status ClapTestHost::process(std::uint32_t frames, std::vector<float>& left,
                                          std::vector<float>& right)
{
    // Both buffers are resized to frames and zeroed on each call, and no audio inputs are given.
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{};
    output.data32 = channels;
    output.channel_count = 2;

    // Input events go out in time order; the stable sort keeps events queued for the same sample
    // in the order they were added.
    std::stable_sort(inputEvents.begin(), inputEvents.end(),
                     [](const ClapEvent& a, const ClapEvent& b) { return a.header.time < b.header.time; });
    const clap_input_events_t in{&inputEvents, ClapHostCallbacks::listSize, ClapHostCallbacks::listGet};
    // Output events from the previous block are dropped, so outputEvents holds only this block's.
    outputEvents.clear();
    const clap_output_events_t out{&outputEvents, ClapHostCallbacks::listPush};

    clap_process_t block{};
    // steady_time -1 tells the plug-in no steady sample counter is available.
    block.steady_time = -1;
    block.frames_count = frames;
    block.transport = transport.get();
    block.audio_outputs = &output;
    block.audio_outputs_count = 1;
    block.in_events = &in;
    block.out_events = &out;

    // The flag is set only around the plug-in's process call so that the thread checks treat it as
    // the audio thread.
    insideAudioThread = true;
    const auto status = plugin->process(plugin, &block);
    insideAudioThread = false;
    // Queued input is consumed by one block; events for the next block must be queued again.
    inputEvents.clear();
    return status;
}

void ClapTestHost::flushParameters()
{
    // Queued input events go to params flush instead of process, with outputs collected into
    // outputEvents and input cleared afterwards.
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const clap_input_events_t in{&inputEvents, ClapHostCallbacks::listSize, ClapHostCallbacks::listGet};
    outputEvents.clear();
    const clap_output_events_t out{&outputEvents, ClapHostCallbacks::listPush};
    params->flush(plugin, &in, &out);
    inputEvents.clear();
}

clap_id ClapTestHost::parameterId(const std::string& name) const
{
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // The first parameter whose name matches wins; no match, or no params extension, gives
    // CLAP_INVALID_ID.
    for (std::uint32_t i = 0; params != nullptr && i < params->count(plugin); ++i)
    {
        clap_param_info_t info{};
        if (params->get_info(plugin, i, &info) && name == info.name)
            return info.id;
    }
    return CLAP_INVALID_ID;
}

double ClapTestHost::parameterValue(clap_id id) const
{
    // -1 is returned both on failure and for a stored value of -1, so callers cannot tell the two
    // apart.
    double value = -1.0;
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (params == nullptr || !params->get_value(plugin, id, &value))
        return -1.0;
    return value;
}

namespace
{
struct ByteStream
{
    // written is set only for saves and source only for loads.
    std::vector<std::uint8_t>* written = nullptr;
    const std::vector<std::uint8_t>* source = nullptr;
    size_t position = 0;
    // -1 disables failure; otherwise a read fails once position has reached this count.
    std::int64_t failAfter = -1;
    bool endless = false; // reads never end: every byte is a space

    static std::int64_t write(const clap_ostream_t* stream, const void* buffer, std::uint64_t size)
    {
        // A host may take less than offered: this one takes at most 1000 bytes a call.
        auto& self = *static_cast<ByteStream*>(stream->ctx);
        // A save of 2500 bytes therefore arrives in calls of 1000, 1000 and 500, and the plug-in
        // must loop until all is taken.
        const auto taken = std::min<std::uint64_t>(size, 1000);
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        self.written->insert(self.written->end(), bytes, bytes + taken);
        return static_cast<std::int64_t>(taken);
    }

    static std::int64_t read(const clap_istream_t* stream, void* buffer, std::uint64_t size)
    {
        auto& self = *static_cast<ByteStream*>(stream->ctx);
        // The limit is checked when a call starts, so a read may pass it: with failAfter 1000,
        // reads return 777 and 777, leaving position at 1554, and the third read returns -1;
        // failAfter 0 fails the first read.
        if (self.failAfter >= 0 && static_cast<std::int64_t>(self.position) >= self.failAfter)
            return -1;
        if (self.endless)
        {
            // Each call yields up to 4096 spaces and never reports the end of the stream.
            const auto count = std::min<std::uint64_t>(size, 4096);
            std::memset(buffer, ' ', count);
            self.position += count;
            return static_cast<std::int64_t>(count);
        }
        const auto available = static_cast<std::uint64_t>(self.source->size() - self.position);
        // At most 777 bytes per call; once the source is used up the read returns 0, marking the
        // end.
        const auto count = std::min<std::uint64_t>({size, available, 777});
        if (count == 0)
            return 0;
        std::memcpy(buffer, self.source->data() + self.position, count);
        self.position += count;
        return static_cast<std::int64_t>(count);
    }
};
} // namespace

bool ClapTestHost::saveState(std::vector<std::uint8_t>& bytes) const
{
    // The vector is cleared first so it holds only this save's bytes.
    bytes.clear();
    ByteStream stream;
    stream.written = &bytes;
    const clap_ostream_t out{&stream, ByteStream::write};
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    // false comes both from a missing state extension and from a failed save.
    return state != nullptr && state->save(plugin, &out);
}

bool ClapTestHost::loadState(const std::vector<std::uint8_t>& bytes, std::int64_t failAfterBytes) const
{
    ByteStream stream;
    stream.source = &bytes;
    stream.failAfter = failAfterBytes;
    const clap_istream_t in{&stream, ByteStream::read};
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    return state != nullptr && state->load(plugin, &in);
}

bool ClapTestHost::loadEndlessState(std::uint64_t& bytesRead) const
{
    ByteStream stream;
    stream.endless = true;
    const clap_istream_t in{&stream, ByteStream::read};
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    const bool loaded = state != nullptr && state->load(plugin, &in);
    // bytesRead reports how far the plug-in read before its load returned.
    bytesRead = stream.position;
    return loaded;
}

bool ClapTestHost::showEditorIn(unsigned long x11Window) const
{
    const auto* gui = extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (gui == nullptr)
        return false;
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = x11Window;
    // show is tried only after set_parent succeeds.
    return gui->set_parent(plugin, &window) && gui->show(plugin);
}

bool ClapTestHost::runMainThreadCallback()
{
    if (!callbackRequested)
        return false;
    // The flag is cleared before the callback, so a request made inside on_main_thread stays
    // pending for the next run.
    callbackRequested = false;
    plugin->on_main_thread(plugin);
    return true;
}

void ClapTestHost::runLoop(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    // Extensions are fetched once per run; a null one means its events are never delivered.
    const auto* fdExtension = extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
    const auto* timerExtension = extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    const auto end = Clock::now() + duration;

    while (Clock::now() < end)
    {
        // The wait ends at the earliest timer due time or at the end of the run, whichever comes
        // first.
        auto wake = end;
        for (const auto& [id, timer] : timers)
            wake = std::min(wake, timer.due);
        // An overdue timer gives a negative span, clamped to 0 so poll returns at once.
        const auto waitMs = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count());

        std::vector<pollfd> fds;
        for (const auto& [fd, flags] : registeredFds)
            fds.push_back({fd, static_cast<short>((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0), 0});
        poll(fds.data(), fds.size(), static_cast<int>(waitMs));

        // The count check skips fds unregistered by an earlier on_fd in the same pass; readiness
        // is always reported as CLAP_POSIX_FD_READ.
        for (const auto& ready : fds)
            if ((ready.revents & (POLLIN | POLLERR | POLLHUP)) != 0 && fdExtension != nullptr &&
                registeredFds.count(ready.fd) != 0)
                fdExtension->on_fd(plugin, ready.fd, CLAP_POSIX_FD_READ);

        const auto now = Clock::now();
        std::vector<clap_id> due;
        for (auto& [id, timer] : timers)
            if (timer.due <= now)
            {
                due.push_back(id);
                // The next due time counts from now, not from the old due time, so a late timer
                // fires once rather than catching up with repeated firings.
                timer.due = now + std::chrono::milliseconds(timer.periodMs);
            }
        // Due ids are gathered before any on_timer call, and each is checked again because a
        // callback may unregister timers while the list is walked.
        for (const auto id : due)
            if (timerExtension != nullptr && timers.count(id) != 0)
                timerExtension->on_timer(plugin, id);

        // At most one pending main-thread callback runs per pass of the loop.
        runMainThreadCallback();
    }
}
} // namespace ravo::test
