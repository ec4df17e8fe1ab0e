// The standalone program's settings as it keeps them: in the framework's properties form,
// read and written by our own code only, each save whole or not at all, and a save that
// fails at quit said on standard error with the old file kept as it was.
#include "standalone/StandaloneSettings.h"
#include "boundary/CheckedFileWriter.h"
#include "standalone/StandaloneSettingsFile.h"
#include "standalone/VortelStandaloneFilterApp.h"
#include "support/GuiTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

using vortel::StandaloneSettings;
using vortel::StandaloneSettingsFile;
using Fault = vortel::CheckedFileWriter::Fault;

namespace
{
juce::File freshFolder(const char* name)
{
    const auto folder =
        juce::File(ravo::test::testHome()).getChildFile(name).getNonexistentChildFile("case", "");
    folder.createDirectory();
    return folder;
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// Whether a value reads back as it was stored: the same element where it holds one, the
// same text where it does not.
bool readsTheSame(const juce::String& stored, const juce::String& read)
{
    const auto before = StandaloneSettingsFile::valueAsElement(stored);
    const auto after = StandaloneSettingsFile::valueAsElement(read);
    if (before == nullptr || after == nullptr)
        return before == nullptr && after == nullptr && stored == read;
    return before->isEquivalentTo(after.get(), false);
}

// The writer's test switch, switched off again however the test ends.
struct FailingWrites
{
    FailingWrites(juce::int64 bytes, Fault fault)
    {
        vortel::CheckedFileWriter::forTestsFailAfter(bytes, fault);
    }
    ~FailingWrites() { vortel::CheckedFileWriter::forTestsFailAfter(-1); }
};

// What the code run while it lives writes to standard error.
struct CapturedStandardError
{
    CapturedStandardError() : previous(std::cerr.rdbuf(text.rdbuf())) {}
    ~CapturedStandardError() { std::cerr.rdbuf(previous); }
    std::ostringstream text;
    std::streambuf* previous;
};

void setDeviceSetup(juce::PropertySet& settings)
{
    juce::XmlElement setup("DEVICESETUP");
    setup.setAttribute("deviceType", "ALSA");
    setup.setAttribute("audioOutputDeviceName", "Out & <about>");
    setup.createNewChildElement("MIDIINPUT")->setAttribute("name", "Keys \"one\"");
    settings.setValue("audioSetup", &setup);
}
} // namespace

// A file the framework's properties file wrote reads with the same values, and the same
// values saved give the very bytes the framework writes, which it reads back the same.
TEST(StandaloneSettings, KeepsTheFrameworksPropertiesFormByteForByte)
{
    const auto folder = freshFolder("settings-form");
    const auto theirs = folder.getChildFile("theirs.settings");
    const auto ours = folder.getChildFile("ours.settings");

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    {
        juce::PropertiesFile framework(theirs, options);
        framework.setValue(StandaloneSettingsFile::formatKey, StandaloneSettingsFile::formatVersion);
        framework.setValue("windowX", 123);
        framework.setValue("shouldMuteInput", true);
        framework.setValue("filterState", "3.gI1X");
        framework.setValue("lastStateFile", "/home/a < b & \"c\"/é.state");
        setDeviceSetup(framework);
        ASSERT_TRUE(framework.save());
    }

    juce::PropertiesFile framework(theirs, options);
    {
        StandaloneSettings settings(theirs);
        ASSERT_TRUE(settings.savesToFile());
        EXPECT_TRUE(settings.getAllProperties() == framework.getAllProperties());

        StandaloneSettings copy(ours);
        copy.getAllProperties().addArray(settings.getAllProperties());
        copy.setValue("windowX", 124);
        copy.setValue("windowX", 123);
        ASSERT_TRUE(copy.saveIfNeeded().wasOk());
    }
    EXPECT_TRUE(bytesOf(ours) == bytesOf(theirs)) << ours.loadFileAsString();
    const auto root = juce::parseXML(ours);
    ASSERT_NE(root, nullptr);
    const auto* setup = root->getChildByAttribute("name", "audioSetup");
    ASSERT_NE(setup, nullptr);
    EXPECT_NE(setup->getChildByName("DEVICESETUP"), nullptr) << "an element is kept as an element";
    EXPECT_TRUE(juce::PropertiesFile(ours, options).getAllProperties() == framework.getAllProperties());
}

// Values that are no element the guarded reader takes, among them text on which the
// framework's parser loops for ever or recurses without limit, are kept and read back as
// they were stored; and a file with more than the framework's 8 kB before its root is read
// whole, and saved again with its values.
TEST(StandaloneSettings, ReadsBackEveryValueItSaved)
{
    std::string nested;
    for (int i = 0; i < 400; ++i)
        nested += "<a>";
    for (int i = 0; i < 400; ++i)
        nested += "</a>";

    const juce::String values[] = {
        "<a><?x?>t</a>",
        "<a>t<?x?>u</a>",
        "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>",
        juce::String(nested),
        "<a>text<b/></a>",
        "<DEVICESETUP deviceType=\"ALSA\"/> and text after it",
        "<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"k\"/></DEVICESETUP>",
        "< not markup",
        "",
    };

    const auto folder = freshFolder("settings-values");
    const auto file = folder.getChildFile("RAVO.settings");
    {
        StandaloneSettings settings(file);
        for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
            settings.setValue("value" + juce::String(i), values[i]);
        ASSERT_TRUE(settings.saveIfNeeded().wasOk());
    }
    const StandaloneSettings reopened(file);
    ASSERT_TRUE(reopened.savesToFile());
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
        EXPECT_TRUE(readsTheSame(values[i], reopened.getValue("value" + juce::String(i))))
            << values[i].substring(0, 80) << " read back as " << reopened.getValue("value" + juce::String(i));

    const auto commented = folder.getChildFile("commented.settings");
    const auto comment = "<!--" + juce::String::repeatedString("long comment ", 1000) + "-->\n";
    ASSERT_TRUE(commented.replaceWithText(comment + "<PROPERTIES><VALUE name=\"settingsFormat\" val=\"1\"/>"
                                                    "<VALUE name=\"windowX\" val=\"123\"/></PROPERTIES>\n"));
    ASSERT_GT(comment.length(), 8192);
    {
        StandaloneSettings settings(commented);
        EXPECT_EQ(settings.getIntValue("windowX"), 123);
        settings.setValue("windowY", 77);
        ASSERT_TRUE(settings.saveIfNeeded().wasOk());
    }
    const StandaloneSettings saved(commented);
    EXPECT_EQ(saved.getIntValue("windowX"), 123);
    EXPECT_EQ(saved.getIntValue("windowY"), 77);
}

// A change reaches the file on its own, a few seconds after it was made.
TEST(StandaloneSettings, SavesAChangeAfterADelay)
{
    const auto file = freshFolder("settings-delay").getChildFile("RAVO.settings");
    StandaloneSettings settings(file);
    settings.setValue("windowX", 321);
    EXPECT_FALSE(file.exists()) << "saved at once";
    EXPECT_TRUE(ravo::test::dispatchMessagesUntil(
        [&] { return StandaloneSettings(file).getIntValue("windowX") == 321; }, ravo::test::hungTestLimitMs));
    EXPECT_FALSE(settings.needsToBeSaved());
}

// A save that fails at any byte, in any way a disk fails, leaves the old file as it was,
// no temporary file beside it, and the change unsaved, to be written by the next save.
TEST(StandaloneSettings, AFailedSaveKeepsTheOldFileAndTheChange)
{
    const auto folder = freshFolder("settings-failing");
    const auto file = folder.getChildFile("RAVO.settings");
    {
        StandaloneSettings settings(file);
        settings.setValue("windowX", 1);
        settings.setValue("filterState", juce::String::repeatedString("x", 20000));
        ASSERT_TRUE(settings.saveIfNeeded().wasOk());
    }
    const auto before = bytesOf(file);

    // The switch fails a write() that starts at or after the byte given; a short write stops
    // part way at it.
    const std::pair<Fault, juce::int64> failures[] = {
        {Fault::shortWrite, 100}, {Fault::shortWrite, 4096}, {Fault::noSpace, 0},
        {Fault::ioError, 0},      {Fault::syncError, 100},
    };
    for (const auto& [fault, failAt] : failures)
    {
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at byte " +
                     std::to_string(failAt));
        StandaloneSettings settings(file);
        settings.setValue("windowX", 2);
        {
            FailingWrites failing(failAt, fault);
            const auto saved = settings.saveIfNeeded();
            EXPECT_TRUE(saved.failed());
            EXPECT_TRUE(saved.getErrorMessage().contains(file.getFullPathName())) << saved.getErrorMessage();
        }
        EXPECT_TRUE(bytesOf(file) == before);
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
        EXPECT_TRUE(settings.needsToBeSaved());
    }

    StandaloneSettings settings(file);
    settings.setValue("windowX", 2);
    ASSERT_TRUE(settings.saveIfNeeded().wasOk());
    EXPECT_EQ(StandaloneSettings(file).getIntValue("windowX"), 2);
}

// A save killed part way leaves its temporary file beside the settings; the next save
// removes it.
TEST(StandaloneSettings, ASaveRemovesTheTemporaryFileOfAKilledOne)
{
    const auto folder = freshFolder("settings-killed");
    const auto file = folder.getChildFile("RAVO.settings");
    const auto left = folder.getChildFile(
        ".RAVO.settings" + juce::String(vortel::CheckedFileWriter::temporaryMarker) + "3f2a9c0d11e4b7a5");
    ASSERT_TRUE(left.replaceWithText("<PROPERTIES><VALUE name=\"windowX\" va"));

    StandaloneSettings settings(file);
    settings.setValue("windowX", 5);
    ASSERT_TRUE(settings.saveIfNeeded().wasOk());
    EXPECT_FALSE(left.exists());
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

// The program quitting on a failing disk: the window and the holder store their values and
// the save of the settings fails. Before the rename, the settings file keeps the bytes it
// had; after it (the folder not flushed), the new file is in place. Either way the program
// says what became of the file on standard error.
TEST(StandaloneQuit, OnAFailingDiskSaysWhatTheSettingsFileHolds)
{
    const struct
    {
        const char* name;
        Fault fault;
        juce::int64 failAt;
        bool oldFileKept;
        const char* said;
    } cases[] = {
        {"fullDisk", Fault::shortWrite, 100, true,
         "the settings could not be saved, and the settings file keeps those saved before"},
        {"folderNotFlushed", Fault::folderSyncError, 0, false,
         "the settings were saved, but a power loss could still undo the save"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = StandaloneSettingsFile::defaultFile("RAVO");
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(
            file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE "
                                 "name=\"settingsFormat\" val=\"1\"/><VALUE name=\"windowX\" val=\"123\"/>"
                                 "<VALUE name=\"windowY\" val=\"77\"/></PROPERTIES>\n"));
        const auto before = bytesOf(file);

        CapturedStandardError standardError;
        {
            FailingWrites failing(c.failAt, c.fault);
            vortel::VortelStandaloneFilterApp app;
            app.initialise({});
            ASSERT_NE(app.getMainWindow(), nullptr);
            ravo::test::dispatchPendingMessages();
            app.getMainWindow()->getPluginHolder()->savePluginState();
            app.shutdown();
        }

        EXPECT_EQ(bytesOf(file) == before, c.oldFileKept) << file.loadFileAsString();
        EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"),
                  1);
        const auto said = standardError.text.str();
        const auto expected = std::string(c.said) + ": \"" + file.getFullPathName().toStdString() + "\"";
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        file.getParentDirectory().deleteRecursively();
    }
}
