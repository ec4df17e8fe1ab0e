// Where the program's settings file lives, and that a file the program cannot use is
// moved aside instead of stopping the program or being overwritten unseen, or left as it
// is where it cannot be moved.
#include "standalone/ImmutableFolder.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneSettingsFile.h"
#include "support/HostileXml.h"
#include "support/StandaloneXmlReader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using vortel::StandaloneSettingsFile;

TEST(StandaloneSettingsFile, LivesInTheMakersFolderOfTheConfigurationFolder)
{
    const auto file = StandaloneSettingsFile::defaultFile("RAVO");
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

// More before the root than the framework's loader looks at (8 kB), which then read nothing.
const std::string longCommentBeforeTheRoot =
    "<!--" + std::string(9000, 'c') + "-->\n<PROPERTIES><VALUE name=\"windowX\" val=\"5\"/></PROPERTIES>";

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

    const auto found = StandaloneSettingsFile::setAsideIfUnusable(file);
    const auto& aside = found.movedTo;
    EXPECT_FALSE(found.leftInPlace) << c.what;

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

        vortel::StandaloneSettings reopened(file);
        EXPECT_TRUE(reopened.savesToFile());
        EXPECT_TRUE(reopened.getAllProperties().size() == 0) << "the program starts on defaults";
    }
    else
    {
        EXPECT_EQ(aside, juce::File()) << c.what;
        EXPECT_TRUE(file.existsAsFile()) << c.what;
        // What is kept opens as the program opens it.
        vortel::StandaloneSettings opened(file);
        EXPECT_TRUE(opened.savesToFile()) << c.what;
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
        SettingsFileCase{"a long comment before the root", longCommentBeforeTheRoot.c_str(), false},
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

// A file holding more than any of ours (attributes, names, tags, references) is refused
// before the framework parses it; the largest of ours, and one that is only large, are used.
TEST(StandaloneSettingsFile, RefusesShapesBeyondOurFilesAndUsesTheLargestOfOurs)
{
    const auto folder = juce::File(ravo::test::testHome()).getChildFile("settings-shapes");
    const auto reader = ravo::test::standaloneXmlReader(folder);
    for (const auto& shape : ravo::test::hostileXmlShapes(reader.rootTag, reader.marker, reader.sizeCap))
        EXPECT_EQ(reader.prepare(shape.text)(), !shape.refused) << shape.name;

    RavoProcessor processor;
    const auto largest = folder.getChildFile("largest.settings");
    ravo::test::writeLargestStandaloneSettings(processor, largest);
    EXPECT_TRUE(reader.prepare(largest.loadFileAsString())());
    const vortel::StandaloneSettings opened(largest);
    EXPECT_EQ(opened.getValue("lastStateFile"), ravo::test::longestPath());
}

TEST(StandaloneSettingsFile, KeepsEarlierDamagedFiles)
{
    const auto folder = juce::File(ravo::test::testHome()).getChildFile("settings-twice");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("RAVO.settings");

    for (const auto* contents : {"first", "second", "third"})
    {
        ASSERT_TRUE(file.replaceWithText(contents));
        ASSERT_NE(StandaloneSettingsFile::setAsideIfUnusable(file).movedTo, juce::File());
    }

    // The names the README gives.
    EXPECT_EQ(folder.getChildFile("RAVO.settings.damaged").loadFileAsString(), "first");
    EXPECT_EQ(folder.getChildFile("RAVO.settings2.damaged").loadFileAsString(), "second");
    EXPECT_EQ(folder.getChildFile("RAVO.settings3.damaged").loadFileAsString(), "third");
}

// A name held by anything, a link to nothing included, is passed over and kept as it is.
TEST(StandaloneSettingsFile, SetsAsideNeverOverAnythingAtAName)
{
    const auto folder =
        juce::File(ravo::test::testHome()).getChildFile("settings-" + juce::Uuid().toDashedString());
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("RAVO.settings");
    const auto dangling = folder.getChildFile("RAVO.settings.damaged");
    ASSERT_EQ(::symlink("/nowhere/at/all", dangling.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE(file.replaceWithText("damaged"));

    EXPECT_EQ(StandaloneSettingsFile::setAsideIfUnusable(file).movedTo,
              folder.getChildFile("RAVO.settings2.damaged"));
    EXPECT_TRUE(dangling.isSymbolicLink());
    EXPECT_EQ(folder.getChildFile("RAVO.settings2.damaged").loadFileAsString(), "damaged");
    folder.deleteRecursively();
}

namespace
{
// A settings file nested as deep as the framework's recursive parser cannot survive.
std::string deeplyNestedSettings(int levels)
{
    std::string text = "<PROPERTIES><VALUE name=\"audioSetup\">";
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text + "</VALUE></PROPERTIES>";
}

// A fingerprint of the file's bytes (FNV-1a), read in slices so that a large file is not
// held whole.
juce::uint64 digestOf(const juce::File& file)
{
    juce::uint64 hash = 14695981039346656037ull;
    juce::FileInputStream in(file);
    std::vector<juce::uint8> slice(1 << 20);
    for (int got; in.openedOk() && (got = in.read(slice.data(), static_cast<int>(slice.size()))) > 0;)
        for (int i = 0; i < got; ++i)
            hash = (hash ^ slice[static_cast<size_t>(i)]) * 1099511628211ull;
    return hash;
}
} // namespace

// An unusable file in a folder where it cannot be moved is reported as left in place, and
// kept as it was, so that the program runs on settings held in memory. The framework's
// parser would overflow its stack on the deeply nested file and take tens of seconds over
// the large one: the check refuses both before they reach it.
TEST(StandaloneSettingsFile, ReportsAnUnusableFileItCannotMoveAndLeavesItUntouched)
{
    const auto folder = juce::File(ravo::test::testHome()).getChildFile("settings-immutable");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("RAVO.settings");

    struct Case
    {
        const char* what;
        std::string contents;
        off_t sparseSize; // above 0: a file of this many zero bytes that take no room on disk
        bool usable;
    };
    const Case cases[] = {
        {"100,000 nesting levels", deeplyNestedSettings(100000), 0, false},
        {"200 MB", {}, off_t{200} << 20, false},
        {"another format", "<PROPERTIES><VALUE name=\"settingsFormat\" val=\"7\"/></PROPERTIES>", 0, false},
        {"usable", "<PROPERTIES><VALUE name=\"windowX\" val=\"5\"/></PROPERTIES>", 0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.deleteFile());
        if (c.sparseSize > 0)
            ASSERT_TRUE(file.create() && ::truncate(file.getFullPathName().toRawUTF8(), c.sparseSize) == 0);
        else
            ASSERT_TRUE(file.replaceWithData(c.contents.data(), c.contents.size()));
        const auto before = digestOf(file);
        const auto sizeBefore = file.getSize();

        StandaloneSettingsFile::Outcome found;
        {
            ravo::test::ImmutableFolder immutable(folder.getFullPathName().toStdString());
            if (!immutable.whyNot().empty())
                GTEST_SKIP() << immutable.whyNot();
            found = StandaloneSettingsFile::setAsideIfUnusable(file);
        }

        EXPECT_EQ(found.movedTo, juce::File());
        EXPECT_EQ(found.leftInPlace, !c.usable);
        EXPECT_EQ(file.getSize(), sizeBefore);
        EXPECT_EQ(digestOf(file), before);
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    }
}
