// The built program started on settings files that used to stop it: a value whose text
// the framework's parser never finished reading, and a settings folder on a disk too full
// for the next save. It starts with the file's values, quits on SIGTERM, and keeps or
// writes its settings as a whole. Every process started here is stopped by its id, and
// every wait is bounded.
#include "standalone/ChildProcess.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneSettingsFile.h"
#include "support/FileWriteFaults.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

// After the framework's headers: Xlib defines macros that the framework's names would meet.
#include "standalone/DisplayQueries.h"
#include <X11/Xlib.h>

namespace
{
constexpr auto programWait = std::chrono::milliseconds(ravo::test::hungTestLimitMs);
using ravo::test::ChildProcess;
using ravo::test::waitFor;

// A position away from the centre, where a start on defaults puts the window.
const juce::Point<int> positionInFile{123, 77};

struct ProgramRun
{
    explicit ProgramRun(const char* name)
        : home(juce::File(ravo::test::testHome()).getChildFile(name).getNonexistentSibling()),
          settingsFile(home.getChildFile("config/Quenlor/RAVO.settings")), log(home.getChildFile("ravo.log"))
    {
        settingsFile.getParentDirectory().createDirectory();
    }

    std::vector<std::string> environment() const
    {
        const auto path = home.getFullPathName().toStdString();
        return {"HOME=" + path, "XDG_CONFIG_HOME=" + path + "/config", "XDG_DATA_HOME=" + path + "/data",
                "JACK_NO_START_SERVER=1"};
    }

    // Starts the program, waits for its window, then quits it with SIGTERM; the window's
    // position, or an empty rectangle when it never showed.
    ::testing::AssertionResult startAndQuit(juce::Rectangle<int>& window)
    {
        const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
        if (display == nullptr)
            return ::testing::AssertionFailure() << "no display: run through scripts/xvfb-run-test.sh";
        ChildProcess program({RAVO_STANDALONE_EXE}, environment(), log.getFullPathName().toStdString());
        if (!waitFor(
                [&] { return ravo::test::findWindow(display.get(), "RAVO", window) || !program.isRunning(); },
                programWait) ||
            !program.isRunning())
            return ::testing::AssertionFailure() << "no window; status " << program.rawStatus() << "\n"
                                                 << log.loadFileAsString();
        if (!program.stop(SIGTERM, programWait))
            return ::testing::AssertionFailure() << "SIGTERM did not end the program\n"
                                                 << log.loadFileAsString();
        if (!program.exitedNormally())
            return ::testing::AssertionFailure() << "status " << program.rawStatus() << "\n"
                                                 << log.loadFileAsString();
        return ::testing::AssertionSuccess();
    }

    juce::File home, settingsFile, log;
};

struct HostileValue
{
    const char* key;
    const char* name;
};

void PrintTo(const HostileValue& c, std::ostream* out)
{
    *out << c.name;
}
} // namespace

class StandaloneHostileSettingsValue : public ::testing::TestWithParam<HostileValue>
{
};

// The value is escaped XML holding a processing instruction followed by text: the program
// used to read it with the framework's parser, at start (the device setup) or at every save
// (each value, to find those that are XML), and that parser never returned.
TEST_P(StandaloneHostileSettingsValue, StartsWithTheFilesValuesQuitsAndSavesThem)
{
    ProgramRun run(GetParam().name);
    const juce::String value = "<a><?x?>t</a>";
    ASSERT_TRUE(run.settingsFile.replaceWithText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"" +
        juce::String(GetParam().key) +
        "\" val=\"&lt;a&gt;&lt;?x?&gt;t&lt;/a&gt;\"/>\n  <VALUE name=\"windowX\" val=\"123\"/>\n"
        "  <VALUE name=\"windowY\" val=\"77\"/>\n</PROPERTIES>\n"));

    juce::Rectangle<int> window;
    ASSERT_TRUE(run.startAndQuit(window));
    EXPECT_EQ(window.getPosition(), positionInFile) << "the file's values were not used";

    const vortel::StandaloneSettings saved(run.settingsFile);
    ASSERT_TRUE(saved.savesToFile()) << run.settingsFile.loadFileAsString();
    EXPECT_TRUE(saved.containsKey("filterState")) << "the quit's save is missing";
    EXPECT_EQ(saved.getIntValue("windowX"), positionInFile.x);
    if (juce::String(GetParam().key) == "lastStateFile")
        EXPECT_EQ(saved.getValue("lastStateFile"), value);
}

INSTANTIATE_TEST_SUITE_P(Keys, StandaloneHostileSettingsValue,
                         ::testing::Values(HostileValue{"audioSetup", "InTheDeviceSetup"},
                                           HostileValue{"lastStateFile", "InTheLastStateFile"}),
                         [](const ::testing::TestParamInfo<HostileValue>& info)
                         { return std::string(info.param.name); });

// On a real file system with one free page left, the save at quit fails part way: the
// settings file keeps the bytes it had, no temporary file is left beside it, and the
// program says so on its standard error.
TEST(StandaloneQuit, OnARealFullDiskKeepsTheOldSettingsAndSaysSo)
{
    ProgramRun run("full-disk");
    const auto folder = run.settingsFile.getParentDirectory();
    ravo::test::ScopedSmallFileSystem disk(folder, 256);
    if (!disk.mounted)
        GTEST_SKIP() << "no small file system to fill: " << disk.why;

    ASSERT_TRUE(run.settingsFile.replaceWithText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"settingsFormat\" val=\"1\"/>"
        "<VALUE name=\"windowX\" val=\"123\"/><VALUE name=\"windowY\" val=\"77\"/></PROPERTIES>\n"));
    juce::MemoryBlock before;
    ASSERT_TRUE(run.settingsFile.loadFileAsData(before));
    ASSERT_TRUE(disk.fillLeaving(4096));

    juce::Rectangle<int> window;
    ASSERT_TRUE(run.startAndQuit(window));
    EXPECT_EQ(window.getPosition(), positionInFile);

    juce::MemoryBlock after;
    ASSERT_TRUE(run.settingsFile.loadFileAsData(after));
    EXPECT_TRUE(after == before) << run.settingsFile.loadFileAsString().substring(0, 400);
    EXPECT_EQ(ravo::test::namesIn(folder).joinIntoString(" "), "RAVO.settings filler");
    EXPECT_TRUE(run.log.loadFileAsString().contains("the settings could not be saved"))
        << run.log.loadFileAsString();
}
