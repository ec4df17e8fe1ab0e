// The built program, run as a user would: on a private JACK server (dummy driver, a
// server name of its own so parallel runs never meet), on this test's virtual display,
// with a temporary home. Its output ports appear, a note played on its on-screen keyboard
// with a synthetic key press is recorded non-silent from JACK, and SIGTERM quits it
// through the normal path, so the settings file then holds the
// processor state and the window position. Every process started here is stopped by its
// id, and every wait is bounded, by a deadline generous enough for a sanitized build on a
// machine whose every core is busy.
#include "standalone/ChildProcess.h"
#include "standalone/JackServer.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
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
using ravo::test::ChildProcess;
using ravo::test::findProgram;
using ravo::test::waitFor;

// Only a hung test takes this long for any one step.
constexpr auto generous = std::chrono::milliseconds(ravo::test::hungTestLimitMs);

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
    // Forgets the loudest sample, then listens until the server has passed this many
    // frames through (however long a starved machine takes for them); false when it did
    // not within the limit.
    bool listenFor(std::uint64_t frames)
    {
        loudest.store(0.0f);
        const auto from = framesHeard.load();
        return waitFor([&] { return framesHeard.load() >= from + frames; }, generous);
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
        self.framesHeard.fetch_add(count);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* inputs[2]{};
    std::atomic<float> loudest{0.0f};
    std::atomic<std::uint64_t> framesHeard{0};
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
    ravo::test::JackServer server(jackd, "ravo-test-" + std::to_string(::getpid()), homePath + "/jackd.log");
    std::unique_ptr<JackRecorder> recorder;
    ASSERT_TRUE(server.waitUntilAnswering(generous,
                                          [&]
                                          {
                                              recorder = std::make_unique<JackRecorder>(server.serverName());
                                              return recorder->isOpen();
                                          }))
        << "the JACK server did not start:\n"
        << server.log();

    auto programEnvironment = server.environment();
    for (const auto& variable : {"HOME=" + homePath, "XDG_CONFIG_HOME=" + homePath + "/config",
                                 "XDG_DATA_HOME=" + homePath + "/data"})
        programEnvironment.push_back(variable);
    std::unique_ptr<ChildProcess> program;
    std::vector<std::string> ports;
    ASSERT_TRUE(server.openUntilAccepted(
                    [&]
                    {
                        program.reset();
                        program =
                            std::make_unique<ChildProcess>(std::vector<std::string>{RAVO_STANDALONE_EXE},
                                                           programEnvironment, homePath + "/ravo.log");
                    },
                    [&]
                    {
                        ports = recorder->outputPortsOf("RAVO");
                        return ports.size() >= 2 || !program->isRunning();
                    },
                    [](const auto& done) { return waitFor(done, generous); }) &&
                ports.size() == 2)
        << "the program's JACK outputs did not appear:\n"
        << readFile(homePath + "/ravo.log") << server.log();

    ASSERT_TRUE(waitFor([&] { return recorder->connectFrom(ports) || !program->isRunning(); }, generous) &&
                program->isRunning())
        << "the program's outputs could not be connected:\n"
        << readFile(homePath + "/ravo.log") << server.log();
    // Well above the background hiss (about -70 dBFS), well below a played note. Half a
    // second of audio at the server's rate, twice: the first may hold what came before
    // the connection.
    constexpr float audibleLevel = 0.01f;
    constexpr std::uint64_t halfASecond = ravo::test::JackServer::sampleRate / 2,
                            aTenth = ravo::test::JackServer::sampleRate / 10;
    ASSERT_TRUE(recorder->listenFor(halfASecond));
    ASSERT_TRUE(recorder->listenFor(halfASecond));
    EXPECT_LT(recorder->peak(), audibleLevel) << "silent before a key is played";

    // The on-screen keyboard, in the editor's design coordinates, scaled to the window.
    DisplayInput input;
    ASSERT_TRUE(input.isOpen());
    juce::Rectangle<int> window;
    ASSERT_TRUE(waitFor([&] { return input.findWindow("RAVO", window); }, generous));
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
            // A click handled late still sounds while the next one is waited for.
            return recorder->listenFor(halfASecond) && recorder->peak() > audibleLevel;
        },
        generous))
        << "no click on the keyboard sounded";
    EXPECT_TRUE(
        waitFor([&] { return recorder->listenFor(aTenth) && recorder->peak() < audibleLevel; }, generous))
        << "the clicked note did not die away";

    input.key(XK_a, true);
    EXPECT_TRUE(waitFor([&] { return recorder->peak() > audibleLevel; }, generous))
        << "the key press played nothing: peak " << recorder->peak();
    input.key(XK_a, false);

    ASSERT_TRUE(program->stop(SIGTERM, generous)) << "SIGTERM did not end the program";
    EXPECT_TRUE(program->exitedNormally()) << "status " << program->rawStatus() << "\n"
                                           << readFile(homePath + "/ravo.log");
    recorder = nullptr;
    EXPECT_TRUE(server.stop(generous));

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
