// A program that starts one of the framework's threads and then stops it the framework's
// way, so that a test can hold that thread (as a debugger or a starved machine does) while
// the stop waits for it. Run as `ravo_thread_stop_probe <case>`, one of the cases below.
//
// The framework measures a stop's limit with its millisecond counter (CLOCK_MONOTONIC).
// This program's clock can be moved forward on command, past any limit at once: a test
// then shows a stop still waiting past its old limit without waiting that long itself.
//
// Standard output: "thread <id>" once the thread to hold is idle, then "stopped" when the
// stop has returned and "ended" when the framework has shut down. Standard input, one
// command a line: "stop" starts the stop on the main thread; "jump" moves the clock an
// hour on and answers "jumped"; "sleeps" answers "sleeps <n>", the sleeps of the main
// thread since the last jump; "open" lets a thread parked in its device wait go on.
#include "support/MessagePump.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <alsa/asoundlib.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
// The clock the framework reads, moved on by the test, and the main thread's sleeps since
// it was last moved: a wait for a thread to stop sleeps 2 ms a turn.
struct MovedClock
{
    std::mutex lock;
    time_t offsetSeconds = 0;
    long mainThreadSleeps = 0;
};

// This and the other objects the command thread uses are never destroyed: that thread is
// still running when the program ends.
MovedClock& movedClock()
{
    static auto& clock = *new MovedClock;
    return clock;
}

thread_local bool onMainThread = false;

template <typename Function> Function nextDefinition(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Lines on standard output come from the main thread and the command thread.
void say(const std::string& line)
{
    static auto& lock = *new std::mutex;
    const std::lock_guard<std::mutex> guard(lock);
    std::cout << line << std::endl;
}

// A device wait that a thread stays in until the test opens it: the place a device that
// does not answer holds the audio thread, holding none of the framework's locks.
struct Park
{
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false, open = false;
    long parkedThread = 0;

    void enter()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!armed)
            return;
        parkedThread = ::syscall(SYS_gettid);
        changed.notify_all();
        changed.wait(guard, [this] { return open; });
    }

    long waitForParkedThread()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return parkedThread != 0; });
        return parkedThread;
    }

    void release()
    {
        const std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
};

Park& park()
{
    static auto& instance = *new Park;
    return instance;
}

// A pipe nobody writes to: the fake sequencer's input, never ready.
int silentInput()
{
    static const int fd = []
    {
        int ends[2];
        return ::pipe2(ends, O_CLOEXEC) == 0 ? ends[0] : -1;
    }();
    return fd;
}

int fakeSequencer = 0;
} // namespace

extern "C"
{
    int clock_gettime(clockid_t clock, struct timespec* time) noexcept
    {
        static const auto real = nextDefinition<int (*)(clockid_t, struct timespec*)>("clock_gettime");
        const auto result = real(clock, time);
        if (result == 0 && clock == CLOCK_MONOTONIC)
        {
            auto& moved = movedClock();
            const std::lock_guard<std::mutex> guard(moved.lock);
            time->tv_sec += moved.offsetSeconds;
        }
        return result;
    }

    int nanosleep(const struct timespec* duration, struct timespec* remaining)
    {
        static const auto real = nextDefinition<decltype(&nanosleep)>("nanosleep");
        if (onMainThread)
        {
            auto& moved = movedClock();
            const std::lock_guard<std::mutex> guard(moved.lock);
            ++moved.mainThreadSleeps;
        }
        return real(duration, remaining);
    }

    // ALSA's null device stands for the default one, so that a machine without a sound card
    // opens it; its audio thread parks in its first wait.
    int snd_pcm_open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode)
    {
        static const auto real = nextDefinition<decltype(&snd_pcm_open)>("snd_pcm_open");
        return real(pcm, std::strcmp(name, "default") == 0 ? "null" : name, stream, mode);
    }

    int snd_pcm_wait(snd_pcm_t* pcm, int timeout)
    {
        static const auto real = nextDefinition<decltype(&snd_pcm_wait)>("snd_pcm_wait");
        park().enter();
        return real(pcm, timeout);
    }

    // A sequencer of one client with ports that never receive anything, for a machine
    // without /dev/snd/seq: enough for the framework's MIDI input thread to run and wait.
    int snd_seq_open(snd_seq_t** handle, const char*, int, int)
    {
        *handle = reinterpret_cast<snd_seq_t*>(&fakeSequencer);
        return 0;
    }
    int snd_seq_close(snd_seq_t*)
    {
        return 0;
    }
    int snd_seq_nonblock(snd_seq_t*, int)
    {
        return 0;
    }
    int snd_seq_set_client_name(snd_seq_t*, const char*)
    {
        return 0;
    }
    int snd_seq_client_id(snd_seq_t*)
    {
        return 128;
    }
    int snd_seq_create_simple_port(snd_seq_t*, const char*, unsigned int, unsigned int)
    {
        return 0;
    }
    int snd_seq_delete_simple_port(snd_seq_t*, int)
    {
        return 0;
    }
    int snd_seq_poll_descriptors_count(snd_seq_t*, short)
    {
        return 1;
    }
    int snd_seq_poll_descriptors(snd_seq_t*, struct pollfd* descriptors, unsigned int space, short events)
    {
        if (space < 1)
            return 0;
        descriptors[0] = {silentInput(), events, 0};
        return 1;
    }
    int snd_seq_event_input_pending(snd_seq_t*, int)
    {
        return 0;
    }
    int snd_seq_event_input(snd_seq_t*, snd_seq_event_t**)
    {
        return -EAGAIN;
    }
}

namespace
{
// The ids of this process's threads, each with its name as /proc shows it.
std::map<long, std::string> threads()
{
    std::map<long, std::string> found;
    if (auto* tasks = ::opendir("/proc/self/task"))
    {
        while (auto* entry = ::readdir(tasks))
        {
            std::string comm;
            std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), comm);
            if (entry->d_name[0] != '.')
                found[std::atol(entry->d_name)] = comm;
        }
        ::closedir(tasks);
    }
    return found;
}

// Waits, running the message loop, until a thread that is not in before has started and
// is not the timer thread: the one that start() began. (A name of more than 15 bytes, such
// as the file dialog's "JUCE FileBrowser", is not given to a thread at all.)
long waitForThreadStartedSince(const std::map<long, std::string>& before)
{
    for (;;)
    {
        for (const auto& [id, name] : threads())
            if (before.count(id) == 0 && name != "JUCE Timer")
                return id;
        if (ravo::test::dispatchPendingMessages() == 0)
            juce::Thread::sleep(1);
    }
}

long waitForThreadNamed(const std::string& name)
{
    for (;;)
    {
        for (const auto& [id, comm] : threads())
            if (comm == name)
                return id;
        if (ravo::test::dispatchPendingMessages() == 0)
            juce::Thread::sleep(1);
    }
}

struct Idle final : juce::Timer
{
    void timerCallback() override {}
};

struct Quiet final : juce::MidiInputCallback
{
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage&) override {}
};

// One thread of the framework: started, then stopped as its owner stops it.
struct Case
{
    std::function<long()> start; // returns the id of the thread to hold
    std::function<void()> stop;
    bool stopShutsDown = false;
};

bool makeCase(const std::string& name, Case& result)
{
    // The timer thread, stopped by the framework's shutdown (a plug-in's last instance).
    if (name == "timer")
    {
        result.start = []
        {
            Idle idle;
            idle.startTimer(1000);
            return waitForThreadNamed("JUCE Timer");
        };
        result.stop = [] { juce::shutdownJuce_GUI(); };
        result.stopShutsDown = true;
        return true;
    }
    // The file dialog's folder-reading thread, stopped as the dialog closes.
    if (name == "file-browser")
    {
        static std::unique_ptr<juce::FileBrowserComponent> browser;
        static Idle idle;
        result.start = []
        {
            // Its timer starts the timer thread, which is not the one to hold.
            idle.startTimer(1000);
            waitForThreadNamed("JUCE Timer");
            idle.stopTimer();
            const auto before = threads();
            browser = std::make_unique<juce::FileBrowserComponent>(
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                juce::File::getSpecialLocation(juce::File::userHomeDirectory), nullptr, nullptr);
            return waitForThreadStartedSince(before);
        };
        result.stop = [] { browser.reset(); };
        return true;
    }
    if (name == "time-slice")
    {
        static std::unique_ptr<juce::TimeSliceThread> slices;
        result.start = []
        {
            slices = std::make_unique<juce::TimeSliceThread>("Probe slices");
            slices->startThread();
            return waitForThreadNamed("Probe slices");
        };
        result.stop = [] { slices.reset(); };
        return true;
    }
    // An ALSA device's audio thread, stopped as the device closes.
    if (name == "alsa-audio")
    {
        static std::unique_ptr<juce::AudioIODeviceType> type;
        static std::unique_ptr<juce::AudioIODevice> device;
        result.start = []() -> long
        {
            park().armed = true;
            type.reset(juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
            type->scanForDevices();
            const auto names = type->getDeviceNames(false);
            if (names.isEmpty())
                return 0;
            device.reset(type->createDevice(names[0], {}));
            juce::BigInteger outputs;
            outputs.setRange(0, 2, true);
            if (device == nullptr || device->open({}, outputs, 48000.0, 256).isNotEmpty())
                return 0;
            return park().waitForParkedThread();
        };
        result.stop = [] { device.reset(); };
        return true;
    }
    // The ALSA MIDI client's input thread, stopped as the client's last port goes.
    if (name == "alsa-midi-input")
    {
        static Quiet quiet;
        static std::unique_ptr<juce::MidiInput> input;
        result.start = []() -> long
        {
            input = juce::MidiInput::createNewDevice("Probe", &quiet);
            if (input == nullptr)
                return 0;
            input->start();
            return waitForThreadNamed("JUCE MIDI Input");
        };
        result.stop = [] { input.reset(); };
        return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    // Headless: no display is needed, and none of another program's may be taken.
    ::setenv("DISPLAY", ":65535", 0);
    onMainThread = true;
    Case probe;
    if (argc != 2 || !makeCase(argv[1], probe))
    {
        std::cerr
            << "usage: ravo_thread_stop_probe timer|file-browser|time-slice|alsa-audio|alsa-midi-input\n";
        return 2;
    }
    juce::initialiseJuce_GUI();

    const auto thread = probe.start();
    if (thread == 0)
    {
        std::cerr << "the thread did not start\n";
        return 3;
    }

    // Shared with the command thread, which outlives main: never destroyed, like the clock.
    struct StopRequest
    {
        std::mutex lock;
        std::condition_variable changed;
        bool asked = false;
    };
    auto& stop = *new StopRequest;
    std::thread commands(
        [&stop]
        {
            std::string command;
            while (std::getline(std::cin, command))
            {
                if (command == "stop")
                {
                    const std::lock_guard<std::mutex> guard(stop.lock);
                    stop.asked = true;
                    stop.changed.notify_all();
                }
                else if (command == "jump")
                {
                    {
                        auto& moved = movedClock();
                        const std::lock_guard<std::mutex> guard(moved.lock);
                        moved.offsetSeconds += 3600;
                        moved.mainThreadSleeps = 0;
                    }
                    say("jumped");
                }
                else if (command == "sleeps")
                {
                    auto& moved = movedClock();
                    const std::lock_guard<std::mutex> guard(moved.lock);
                    say("sleeps " + std::to_string(moved.mainThreadSleeps));
                }
                else if (command == "open")
                {
                    park().release();
                }
            }
        });
    commands.detach();

    say("thread " + std::to_string(thread));
    {
        std::unique_lock<std::mutex> guard(stop.lock);
        stop.changed.wait(guard, [&stop] { return stop.asked; });
    }
    probe.stop();
    say("stopped");
    if (!probe.stopShutsDown)
        juce::shutdownJuce_GUI();
    say("ended");
    return 0;
}
