// The built program, run as a user would: on a private JACK server (dummy driver, a
// server name of its own so parallel runs never meet), on this test's virtual display,
// with a temporary home. Its output ports appear, a note played on its on-screen keyboard
// with a synthetic key press is recorded non-silent from JACK, and SIGTERM quits it
// through the normal path, so the settings file then holds the
// processor state and the window position. Every process started here is stopped by its
// id, and every wait is bounded, by a deadline generous enough for a sanitized build on a
// machine whose every core is busy.
#include "standalone/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// After the framework's headers: Xlib defines macros that the framework's names would meet.
#include "standalone/DisplayQueries.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
using Clock = std::chrono::steady_clock;
using ravo::test::ChildProcess;
using ravo::test::findProgram;
using ravo::test::waitFor;

// A JACK client of the test: two inputs that follow the program's outputs and keep the
// loudest sample they have seen.
class JackRecorder
{
public:
    explicit JackRecorder(const std::string& serverName)
    {
        jack_status_t status{};
        client =
            jack_client_open("ravo-run-test", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                             &status, serverName.c_str());
        if (client == nullptr)
            return;
        for (int i = 0; i < 2; ++i)
            inputs[i] = jack_port_register(client, ("in_" + std::to_string(i + 1)).c_str(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &JackRecorder::process, this);
        jack_activate(client);
    }

    ~JackRecorder()
    {
        if (client != nullptr)
        {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }

    bool isOpen() const { return client != nullptr; }

    std::vector<std::string> outputPortsOf(const std::string& clientName) const
    {
        std::vector<std::string> names;
        if (const char** ports =
                jack_get_ports(client, ("^" + clientName + ":").c_str(), nullptr, JackPortIsOutput))
        {
            for (auto** port = ports; *port != nullptr; ++port)
                names.emplace_back(*port);
            jack_free(ports);
        }
        return names;
    }

    // Connects the sources to the inputs; true when every connection is there. The server
    // refuses to connect a port of a client that is not active yet, and a program's ports
    // exist before its client is activated.
    bool connectFrom(const std::vector<std::string>& sources)
    {
        bool ok = true;
        for (size_t i = 0; i < sources.size() && i < 2; ++i)
        {
            const int result = jack_connect(client, sources[i].c_str(), jack_port_name(inputs[i]));
            ok = ok && (result == 0 || result == EEXIST);
        }
        return ok;
    }

    float peak() const { return loudest.load(); }
    // Forgets the loudest sample, then listens for the given time.
    void resetPeakAfter(std::chrono::milliseconds listen)
    {
        loudest.store(0.0f);
        std::this_thread::sleep_for(listen);
    }

private:
    // JACK's process thread.
    static int process(jack_nframes_t count, void* arg)
    {
        auto& self = *static_cast<JackRecorder*>(arg);
        float loudestNow = self.loudest.load();
        for (auto* port : self.inputs)
        {
            const auto* samples = static_cast<const float*>(jack_port_get_buffer(port, count));
            for (jack_nframes_t i = 0; i < count; ++i)
                loudestNow = std::max(loudestNow, std::abs(samples[i]));
        }
        self.loudest.store(loudestNow);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* inputs[2]{};
    std::atomic<float> loudest{0.0f};
};

// The program's window and synthetic input from outside, as a window system's input
// would reach it (the XTEST extension of the virtual display).
class DisplayInput
{
public:
    DisplayInput() : display(XOpenDisplay(nullptr)) {}
    ~DisplayInput()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool isOpen() const { return display != nullptr; }

    // The window with this title: its position on the screen and its size.
    bool findWindow(const char* title, juce::Rectangle<int>& area)
    {
        return ravo::test::findWindow(display, title, area);
    }

    void click(juce::Point<int> where)
    {
        XTestFakeMotionEvent(display, -1, where.x, where.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    void key(KeySym symbol, bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, CurrentTime);
        XSync(display, False);
    }

private:
    Display* display;
};

std::string readFile(const std::string& path)
{
    return juce::File(path).loadFileAsString().toStdString();
}
} // namespace

TEST(StandaloneRun, PlaysThroughJackAndSavesItsStateOnSigterm)
{
    const auto jackd = findProgram("jackd");
    if (jackd.empty())
        GTEST_SKIP() << "jackd is not installed (scripts/setup.sh installs jackd2)";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through scripts/xvfb-run-test.sh";

    // A home of its own for the program, inside this test's temporary home.
    const auto home =
        juce::File(ravo::test::testHome()).getChildFile("standalone-run").getNonexistentSibling();
    ASSERT_TRUE(home.createDirectory());
    const auto homePath = home.getFullPathName().toStdString();
    const auto serverName = "ravo-test-" + std::to_string(::getpid());

    // A client timeout far above the default half second: on a busy machine the clients
    // answer the server's calls late, and the server would give up on them.
    const auto startServer = [&]
    {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{jackd, "-r", "-t", "10000", "-d", "dummy", "-r", "48000", "-p", "256"},
            std::vector<std::string>{"JACK_DEFAULT_SERVER=" + serverName, "JACK_NO_AUDIO_RESERVATION=1"},
            homePath + "/jackd.log");
    };
    auto server = startServer();

    // JACK allows only a few servers on one machine at a time, whoever runs them: a server
    // that could not start for that reason is started again until it can.
    std::unique_ptr<JackRecorder> recorder;
    ASSERT_TRUE(waitFor(
        [&]
        {
            if (!server->isRunning())
                server = startServer();
            recorder = std::make_unique<JackRecorder>(serverName);
            return recorder->isOpen();
        },
        std::chrono::seconds(120)))
        << "the JACK server did not start:\n"
        << readFile(homePath + "/jackd.log");

    const std::vector<std::string> programEnvironment{
        "HOME=" + homePath, "XDG_CONFIG_HOME=" + homePath + "/config", "XDG_DATA_HOME=" + homePath + "/data",
        "JACK_DEFAULT_SERVER=" + serverName, "JACK_NO_AUDIO_RESERVATION=1"};
    const auto startProgram = [&]
    {
        return std::make_unique<ChildProcess>(std::vector<std::string>{RAVO_STANDALONE_EXE},
                                              programEnvironment, homePath + "/ravo.log");
    };
    // The times the server has refused a client so far. Far past every core's share, the
    // server can take so long to add a client that the client has given up before the
    // server's first notice reaches it; the server then refuses it ("Cannot create new
    // client"). The program opens its device only when it starts, so after such a refusal
    // it is started again: the refusal is the server's, not the program's.
    const auto clientsRefused = [&]
    {
        const auto log = readFile(homePath + "/jackd.log");
        int refused = 0;
        for (auto at = log.find("Cannot create new client"); at != std::string::npos;
             at = log.find("Cannot create new client", at + 1))
            ++refused;
        return refused;
    };
    auto refusalsSeen = clientsRefused();
    auto program = startProgram();

    std::vector<std::string> ports;
    ASSERT_TRUE(waitFor(
                    [&]
                    {
                        if (const auto refused = clientsRefused(); refused > refusalsSeen)
                        {
                            refusalsSeen = refused;
                            program.reset();
                            program = startProgram();
                        }
                        ports = recorder->outputPortsOf("RAVO");
                        return ports.size() >= 2 || !program->isRunning();
                    },
                    std::chrono::seconds(240)) &&
                ports.size() == 2)
        << "the program's JACK outputs did not appear:\n"
        << readFile(homePath + "/ravo.log") << readFile(homePath + "/jackd.log");

    ASSERT_TRUE(waitFor([&] { return recorder->connectFrom(ports) || !program->isRunning(); },
                        std::chrono::seconds(120)) &&
                program->isRunning())
        << "the program's outputs could not be connected:\n"
        << readFile(homePath + "/ravo.log") << readFile(homePath + "/jackd.log");
    // Well above the background hiss (about -70 dBFS), well below a played note.
    constexpr float audibleLevel = 0.01f;
    recorder->resetPeakAfter(std::chrono::milliseconds(500));
    recorder->resetPeakAfter(std::chrono::milliseconds(500));
    EXPECT_LT(recorder->peak(), audibleLevel) << "silent before a key is played";

    // The on-screen keyboard, in the editor's design coordinates, scaled to the window.
    DisplayInput input;
    ASSERT_TRUE(input.isOpen());
    juce::Rectangle<int> window;
    ASSERT_TRUE(waitFor([&] { return input.findWindow("RAVO", window); }, std::chrono::seconds(60)));
    const auto scale = window.getWidth() / 1200.0;
    const auto keyboardPoint = [&](int x, int y) {
        return window.getPosition() +
               juce::Point<int>(juce::roundToInt(x * scale), juce::roundToInt(y * scale));
    };

    // A click on the keyboard's lowest white key gives it the keyboard focus (and plays
    // that key briefly); after the sound has died away, the computer key "a" plays the
    // mapped octave's C while it is held.
    // The window may be mapped before the program has laid out and drawn its keyboard:
    // until a click sounds, click again.
    ASSERT_TRUE(waitFor(
        [&]
        {
            input.click(keyboardPoint(317 + 10, 447 + 150));
            return waitFor([&] { return recorder->peak() > audibleLevel; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(180)))
        << "no click on the keyboard sounded";
    recorder->resetPeakAfter(std::chrono::milliseconds(200));
    EXPECT_TRUE(waitFor(
        [&]
        {
            recorder->resetPeakAfter(std::chrono::milliseconds(200));
            return recorder->peak() < audibleLevel;
        },
        std::chrono::seconds(60)))
        << "the clicked note did not die away";

    input.key(XK_a, true);
    EXPECT_TRUE(waitFor([&] { return recorder->peak() > audibleLevel; }, std::chrono::seconds(60)))
        << "the key press played nothing: peak " << recorder->peak();
    input.key(XK_a, false);

    ASSERT_TRUE(program->stop(SIGTERM, std::chrono::seconds(120))) << "SIGTERM did not end the program";
    EXPECT_TRUE(program->exitedNormally()) << "status " << program->rawStatus() << "\n"
                                           << readFile(homePath + "/ravo.log");
    recorder = nullptr;
    EXPECT_TRUE(server->stop(SIGTERM, std::chrono::seconds(60)));

    const auto settingsFile = home.getChildFile("config/Quenlor/RAVO.settings");
    ASSERT_TRUE(settingsFile.existsAsFile());
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings(settingsFile, options);

    juce::MemoryBlock state;
    EXPECT_TRUE(state.fromBase64Encoding(settings.getValue("filterState")));
    EXPECT_GT(state.getSize(), 100u) << "the processor state was saved on the way out";
    EXPECT_TRUE(settings.containsKey("windowX"));
    EXPECT_TRUE(settings.containsKey("windowY"));
    EXPECT_NE(settings.getIntValue("windowX", -100), -100);
    EXPECT_NE(settings.getIntValue("windowY", -100), -100);
    EXPECT_TRUE(settings.containsKey("shouldMuteInput"));
}
