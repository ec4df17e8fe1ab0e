// The built program started on a settings file it must refuse, in a folder where that file
// cannot be moved aside (immutable, which stops even root): the program starts on default
// settings, without the refused file's values, quits normally, and leaves the file exactly
// as it was. Every process started here is stopped by its id, and every wait is bounded.
#include "standalone/ChildProcess.h"
#include "standalone/ImmutableFolder.h"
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
constexpr auto generous = std::chrono::milliseconds(ravo::test::hungTestLimitMs);
using ravo::test::ChildProcess;
using ravo::test::waitFor;

// A position away from the centre, where a start on defaults puts the window.
const juce::Point<int> storedPosition{123, 77};
const std::string storedPositionValues =
    "<VALUE name=\"windowX\" val=\"123\"/><VALUE name=\"windowY\" val=\"77\"/>";

std::string deeplyNested(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

struct UnusableSettings
{
    const char* name;
    std::string contents;
};

void PrintTo(const UnusableSettings& c, std::ostream* out)
{
    *out << c.name;
}
} // namespace

class StandaloneUnusableSettings : public ::testing::TestWithParam<UnusableSettings>
{
};

TEST_P(StandaloneUnusableSettings, StartsOnDefaultsAndLeavesTheFileItCannotMoveUntouched)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through scripts/xvfb-run-test.sh";

    const auto home =
        juce::File(ravo::test::testHome()).getChildFile("unusable-settings").getNonexistentSibling();
    const auto homePath = home.getFullPathName().toStdString();
    const auto settingsFile = home.getChildFile("config/Quenlor/RAVO.settings");
    ASSERT_TRUE(settingsFile.getParentDirectory().createDirectory());
    const auto& contents = GetParam().contents;
    ASSERT_TRUE(settingsFile.replaceWithData(contents.data(), contents.size()));

    // Made before the program starts, so that the program is stopped first.
    ravo::test::ImmutableFolder immutable(settingsFile.getParentDirectory().getFullPathName().toStdString());
    if (!immutable.whyNot().empty())
        GTEST_SKIP() << immutable.whyNot();

    const std::vector<std::string> environment{"HOME=" + homePath, "XDG_CONFIG_HOME=" + homePath + "/config",
                                               "XDG_DATA_HOME=" + homePath + "/data",
                                               "JACK_NO_START_SERVER=1"};
    const auto log = homePath + "/ravo.log";
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    ChildProcess program({RAVO_STANDALONE_EXE}, environment, log);

    juce::Rectangle<int> window;
    ASSERT_TRUE(
        waitFor([&] { return ravo::test::findWindow(display.get(), "RAVO", window) || !program.isRunning(); },
                generous) &&
        program.isRunning())
        << "status " << program.rawStatus() << "\n"
        << juce::File(log).loadFileAsString();
    EXPECT_NE(window.getPosition(), storedPosition) << "the refused file's values were used";

    ASSERT_TRUE(program.stop(SIGTERM, generous)) << "SIGTERM did not end the program";
    EXPECT_TRUE(program.exitedNormally()) << "status " << program.rawStatus() << "\n"
                                          << juce::File(log).loadFileAsString();

    juce::MemoryBlock after;
    ASSERT_TRUE(settingsFile.loadFileAsData(after));
    EXPECT_TRUE(after == juce::MemoryBlock(contents.data(), contents.size())) << "the file was changed";
    EXPECT_TRUE(juce::File(log).loadFileAsString().contains("could not be used, nor moved aside"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandaloneUnusableSettings,
    ::testing::Values(
        // The framework's recursive parser overflows the stack on this one.
        UnusableSettings{"DeeplyNested", "<PROPERTIES>" + storedPositionValues +
                                             "<VALUE name=\"audioSetup\">" + deeplyNested(100000) +
                                             "</VALUE></PROPERTIES>"},
        // The framework would read this one and place the window where it says.
        UnusableSettings{"AnotherFormat", "<PROPERTIES><VALUE name=\"settingsFormat\" val=\"7\"/>" +
                                              storedPositionValues + "</PROPERTIES>"}),
    [](const ::testing::TestParamInfo<UnusableSettings>& info) { return std::string(info.param.name); });
