#pragma once

// A small CLAP host of our own, without JUCE: it loads a module with dlopen, finds its
// entry and factory, and runs one plug-in through the calls and extensions a host uses,
// with its own run loop for the plug-in's descriptors and timers.
#include "ravo_clap_abi.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ravo::test
{
// A loaded CLAP module: dlopen, clap_entry, init; deinit and dlclose when destroyed.
class ClapModule
{
public:
    explicit ClapModule(const std::string& path);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    bool isLoaded() const noexcept { return factory != nullptr; }
    const std::string& getError() const noexcept { return error; }

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

private:
    void* handle = nullptr;
    std::string error;
};

// Any event the host sends or receives, stored whole.
union ClapEvent
{
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_param_value_t paramValue;
    clap_event_param_gesture_t gesture;
    clap_event_midi_t midi;
    clap_event_transport_t transport;
};

// One plug-in instance with the host around it. The thread that makes it is the host's
// main thread; process runs on it too and counts as the audio thread meanwhile. Like the
// strictest hosts, it fails the test when the plug-in registers a descriptor or a timer
// while init runs: a host learns of the plug-in's on_fd and on_timer only after init.
class ClapTestHost
{
public:
    // A host without a run loop offers neither timer-support nor posix-fd-support. With
    // `initialise` false the plug-in is created but init is never called.
    ClapTestHost(const ClapModule& module, const char* pluginId, bool offerRunLoop = true,
                 bool initialise = true);
    ~ClapTestHost();
    ClapTestHost(const ClapTestHost&) = delete;
    ClapTestHost& operator=(const ClapTestHost&) = delete;

    const clap_plugin_t* plugin = nullptr; // null when creation or init failed

    template <typename Extension> const Extension* extension(const char* id) const
    {
        return plugin != nullptr ? static_cast<const Extension*>(plugin->get_extension(plugin, id)) : nullptr;
    }

    bool activate(double sampleRate, std::uint32_t maxFrames);
    void deactivate();

    // Events for the next process or flush call, at a sample of that block.
    void noteOn(std::uint32_t time, int key, double velocity, int channel = 0);
    void noteOff(std::uint32_t time, int key, int channel = 0);
    void midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void paramValue(std::uint32_t time, clap_id id, double value);

    // The transport of the following process calls; none by default.
    void setTransport(const clap_event_transport_t* transport);

    // Renders one block of `frames` samples into `left` and `right` (resized), sending the
    // queued events; the plug-in's output events are kept in outputEvents.
    clap_process_status process(std::uint32_t frames, std::vector<float>& left, std::vector<float>& right);
    // Sends the queued parameter events outside processing.
    void flushParameters();
    std::vector<ClapEvent> outputEvents;

    // Parameter lookups through the params extension.
    clap_id parameterId(const std::string& name) const;
    double parameterValue(clap_id id) const;

    // The state through the state extension. `failAfterBytes` makes the input stream
    // report an error once that many bytes were read.
    bool saveState(std::vector<std::uint8_t>& bytes) const;
    bool loadState(const std::vector<std::uint8_t>& bytes, std::int64_t failAfterBytes = -1) const;
    // Loads from a stream that never ends; `bytesRead` tells how much the plug-in took.
    bool loadEndlessState(std::uint64_t& bytesRead) const;

    // Places the editor made by gui.create inside the host's X11 window and shows it.
    bool showEditorIn(unsigned long x11Window) const;

    // Calls on_main_thread when the plug-in asked for it; true when it did.
    bool runMainThreadCallback();

    // Runs the host's main loop for a while: the plug-in's ready descriptors and due
    // timers are called back, and on_main_thread when it asked for it.
    void runLoop(std::chrono::milliseconds duration);

    // Runs the host's main loop until `condition` holds, for at most `deadline`; returns
    // whether it held. Without a deadline given, waits as long as only a hung test would:
    // a window mapped or painted by a starved machine may take minutes.
    template <typename Condition>
    bool runLoopUntil(Condition&& condition, std::chrono::milliseconds deadline = hungTestLimit)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            runLoop(std::chrono::milliseconds(10));
        }
        return true;
    }

    // What the plug-in asked of the host.
    std::map<int, clap_posix_fd_flags_t> registeredFds;
    int registeredTimers = 0;
    int valueRescans = 0;
    int flushRequests = 0;
    int dirtyMarks = 0; // state.mark_dirty calls
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests;
    bool insideAudioThread = false;

private:
    struct Timer
    {
        std::uint32_t periodMs;
        std::chrono::steady_clock::time_point due;
    };

    clap_host_t host{};
    std::thread::id mainThread;
    bool offersRunLoop = true;
    bool active = false;
    bool insideInit = false;
    bool callbackRequested = false;
    std::vector<ClapEvent> inputEvents;
    std::unique_ptr<clap_event_transport_t> transport;
    std::map<clap_id, Timer> timers;
    clap_id nextTimerId = 1;

    friend struct ClapHostCallbacks;
};
} // namespace ravo::test
