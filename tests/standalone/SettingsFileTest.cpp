// Where the program's settings file lives, and that a file the program cannot use is
// moved aside instead of stopping the program or being overwritten unseen.
#include "standalone/StandaloneSettingsFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

using vortel::StandaloneSettingsFile;

TEST(StandaloneSettingsFile, LivesInTheMakersFolderOfTheConfigurationFolder)
{
    const auto file = StandaloneSettingsFile::options("RAVO").getDefaultFile();
    EXPECT_EQ(file, juce::File(ravo::test::testHome() + "/config/Quenlor/RAVO.settings"));
}

namespace
{
struct SettingsFileCase
{
    const char* what;
    const char* contents; // nullptr: a folder in the file's place
    bool setAside;
};

void PrintTo(const SettingsFileCase& c, std::ostream* out)
{
    *out << c.what;
}
} // namespace

class StandaloneSettingsFileCheck : public ::testing::TestWithParam<SettingsFileCase>
{
};

TEST_P(StandaloneSettingsFileCheck, SetsAsideOnlyWhatCannotBeUsed)
{
    const auto& c = GetParam();
    const auto folder =
        juce::File(ravo::test::testHome()).getChildFile("settings-check").getNonexistentChildFile("case", "");
    const auto file = folder.getChildFile("RAVO.settings");
    ASSERT_TRUE(folder.createDirectory());
    if (c.contents != nullptr)
        ASSERT_TRUE(file.replaceWithData(c.contents, std::strlen(c.contents)));
    else
        ASSERT_TRUE(file.createDirectory());

    const auto aside = StandaloneSettingsFile::setAsideIfUnusable(file);

    if (c.setAside)
    {
        EXPECT_FALSE(file.exists()) << c.what;
        EXPECT_EQ(aside, folder.getChildFile("RAVO.settings.damaged")) << c.what;
        if (c.contents != nullptr)
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE(aside.loadFileAsData(kept));
            EXPECT_EQ(kept, juce::MemoryBlock(c.contents, std::strlen(c.contents)))
                << "the old file is kept as it was";
        }

        juce::PropertiesFile reopened(file, StandaloneSettingsFile::options("RAVO"));
        EXPECT_TRUE(reopened.isValidFile());
        EXPECT_TRUE(reopened.getAllProperties().size() == 0) << "the program starts on defaults";
    }
    else
    {
        EXPECT_EQ(aside, juce::File()) << c.what;
        EXPECT_TRUE(file.existsAsFile()) << c.what;
        // What is kept must open through the framework's loader as the program opens it.
        juce::PropertiesFile opened(file, StandaloneSettingsFile::options("RAVO"));
        EXPECT_TRUE(opened.isValidFile()) << c.what;
        EXPECT_GT(opened.getAllProperties().size(), 0) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandaloneSettingsFileCheck,
    ::testing::Values(
        SettingsFileCase{"current",
                         "<PROPERTIES><VALUE name=\"settingsFormat\" val=\"1\"/><VALUE name=\"windowX\" "
                         "val=\"5\"/></PROPERTIES>",
                         false},
        SettingsFileCase{"without a format", "<PROPERTIES><VALUE name=\"windowX\" val=\"5\"/></PROPERTIES>",
                         false},
        SettingsFileCase{"a value held as an element",
                         "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"JACK\">"
                         "<MIDIINPUT name=\"a\"/></DEVICESETUP></VALUE></PROPERTIES>",
                         false},
        SettingsFileCase{"truncated", "<PROPERTIES><VALUE name=\"windowX\" val=\"5\"/><VAL", true},
        SettingsFileCase{"binary junk", "\x01\x02PROP\xff\xfe", true},
        SettingsFileCase{"another product's root", "<SETTINGS/>", true},
        SettingsFileCase{"another format",
                         "<PROPERTIES><VALUE name=\"settingsFormat\" val=\"7\"/></PROPERTIES>", true},
        SettingsFileCase{"a folder in its place", nullptr, true},
        // The framework's own parser never returns from this one.
        SettingsFileCase{"a processing instruction inside the element",
                         "<PROPERTIES><?x ?>damaged </PROPERTIES>", true},
        // The framework's loader crashes on this one: it writes the value back out as text.
        SettingsFileCase{"an element after text inside a value",
                         "<PROPERTIES><VALUE name=\"audioSetup\"><A>text<B><C/></B></A></VALUE></PROPERTIES>",
                         true}),
    // The case's words run together, each capitalised: "a folder in its place" is
    // AFolderInItsPlace.
    [](const auto& info)
    {
        std::string name;
        bool wordStart = true;
        for (const char* c = info.param.what; *c != 0; ++c)
        {
            const auto letter = static_cast<unsigned char>(*c);
            if (std::isalnum(letter))
                name += static_cast<char>(wordStart ? std::toupper(letter) : letter);
            wordStart = *c == ' ';
        }
        return name;
    });

TEST(StandaloneSettingsFile, KeepsEarlierDamagedFiles)
{
    const auto folder = juce::File(ravo::test::testHome()).getChildFile("settings-twice");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("RAVO.settings");

    ASSERT_TRUE(file.replaceWithText("first"));
    const auto first = StandaloneSettingsFile::setAsideIfUnusable(file);
    ASSERT_TRUE(file.replaceWithText("second"));
    const auto second = StandaloneSettingsFile::setAsideIfUnusable(file);

    EXPECT_NE(first, second);
    EXPECT_EQ(first.loadFileAsString(), "first");
    EXPECT_EQ(second.loadFileAsString(), "second");
}
