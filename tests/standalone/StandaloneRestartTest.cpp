// The built program started three times in a row on this test's virtual display, with and
// without a window manager: each start shows one window, already at its real size, exactly
// where the last one was closed, and the saved position does not move from run to run.
// Every process started here is stopped by its id, and every wait is bounded.
#include "standalone/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// After the framework's headers: Xlib defines macros that the framework's names would meet.
#include "standalone/DisplayQueries.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto generous = std::chrono::milliseconds(ravo::test::hungTestLimitMs);
using ravo::test::ChildProcess;
using ravo::test::findProgram;
using ravo::test::waitFor;

// The display as a window manager's neighbour sees it: every window mapped on it, and the
// program's window found by its title wherever a window manager has put it.
class DisplayWatch
{
public:
    DisplayWatch() : display(XOpenDisplay(nullptr))
    {
        if (display != nullptr)
            XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    }
    ~DisplayWatch()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool isOpen() const { return display != nullptr; }

    bool hasWindowManager() { return ravo::test::hasWindowManager(display); }

    // The sizes of the windows mapped since the last call, but for the window manager's own
    // check window: openbox maps it (1 by 1, off the screen) when it pleases, which on a busy
    // machine can be after it has announced itself.
    std::vector<juce::Rectangle<int>> takeMappedWindows()
    {
        const auto managersWindow = ravo::test::windowManagerCheckWindow(display);
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            XWindowAttributes attributes{};
            if (event.type == MapNotify && event.xmap.window != managersWindow &&
                XGetWindowAttributes(display, event.xmap.window, &attributes) != 0)
                mapped.push_back({attributes.x, attributes.y, attributes.width, attributes.height});
        }
        return std::exchange(mapped, {});
    }

    // The viewable window with this title, its position on the screen and its size.
    bool findWindow(const char* title, juce::Rectangle<int>& area)
    {
        return ravo::test::findWindow(display, title, area);
    }

private:
    Display* display;
    std::vector<juce::Rectangle<int>> mapped;
};

} // namespace

class StandaloneRestart : public ::testing::TestWithParam<bool>
{
};

TEST_P(StandaloneRestart, ReopensExactlyWhereItWasClosedWithNoWindowBeforeTheRealOne)
{
    const bool withWindowManager = GetParam();
    const auto openbox = findProgram("openbox");
    if (withWindowManager && openbox.empty())
        GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through scripts/xvfb-run-test.sh";

    const auto home = juce::File(ravo::test::testHome()).getChildFile("restart").getNonexistentSibling();
    ASSERT_TRUE(home.createDirectory());
    const auto homePath = home.getFullPathName().toStdString();
    const std::vector<std::string> environment{"HOME=" + homePath, "XDG_CONFIG_HOME=" + homePath + "/config",
                                               "XDG_DATA_HOME=" + homePath + "/data",
                                               "JACK_NO_START_SERVER=1"};

    // Closed last time away from the centre, where a start without a saved position would put it.
    const juce::Point<int> closedAt{123, 77};
    const auto settingsFile = home.getChildFile("config/Quenlor/RAVO.settings");
    ASSERT_TRUE(settingsFile.getParentDirectory().createDirectory());
    ASSERT_TRUE(settingsFile.replaceWithText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"settingsFormat\" val=\"1\"/>"
        "<VALUE name=\"windowX\" val=\"123\"/><VALUE name=\"windowY\" val=\"77\"/></PROPERTIES>\n"));

    DisplayWatch watch;
    ASSERT_TRUE(watch.isOpen());
    std::unique_ptr<ChildProcess> windowManager;
    if (withWindowManager)
    {
        windowManager = std::make_unique<ChildProcess>(std::vector<std::string>{openbox}, environment,
                                                       homePath + "/openbox.log");
        ASSERT_TRUE(waitFor([&] { return watch.hasWindowManager(); }, generous)) << "openbox did not start";
    }
    watch.takeMappedWindows();

    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE("start " + std::to_string(run + 1));
        ChildProcess program({RAVO_STANDALONE_EXE}, environment, homePath + "/ravo.log");

        juce::Rectangle<int> window;
        ASSERT_TRUE(
            waitFor([&] { return watch.findWindow("RAVO", window) || !program.isRunning(); }, generous) &&
            program.isRunning())
            << juce::File(homePath + "/ravo.log").loadFileAsString();
        EXPECT_EQ(window.getPosition(), closedAt);

        // Only the real window was shown: whatever was mapped (the window, or the frame a
        // window manager put around it) has the window's size.
        for (const auto& mapped : watch.takeMappedWindows())
            EXPECT_EQ(mapped.getWidth(), window.getWidth())
                << "a window of " << mapped.toString() << " was shown";

        ASSERT_TRUE(program.stop(SIGTERM, generous)) << "SIGTERM did not end the program";
        EXPECT_TRUE(program.exitedNormally());

        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings(settingsFile, options);
        EXPECT_EQ(settings.getIntValue("windowX", -100), closedAt.x);
        EXPECT_EQ(settings.getIntValue("windowY", -100), closedAt.y);
    }

    if (windowManager != nullptr)
        EXPECT_TRUE(windowManager->stop(SIGTERM, generous));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, StandaloneRestart, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "WithOpenbox" : "WithoutAWindowManager"; });
