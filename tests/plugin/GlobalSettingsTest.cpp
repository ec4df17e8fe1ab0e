// The settings files: folder layout, defaults and limits, the file format, the sorted
// attributes and the folder rule.
#include "core/GlobalSettings.h"
#include "boundary/SafeXml.h"
#include "core/RavoProcessor.h"
#include "plugin/StateTestSupport.h"
#include "support/FileWriteFaults.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using ravo::test::ScopedDataFolder;

// Creates the parent folder first, because replaceWithText does not make missing folders. The
// ASSERT_TRUE only returns from this helper, so a test that calls it goes on after a failed write
// and fails later on what it reads.
void writeText(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(text, false, false, nullptr));
}

// Returns the attribute names of the file's root element in the order the parser holds them, which
// the sorting tests compare against. A file that does not parse gives an empty array.
juce::StringArray attributeNamesOf(const juce::File& file)
{
    juce::StringArray names;
    if (auto xml = juce::XmlDocument::parse(file))
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            names.add(xml->getAttributeName(i));
    return names;
}

// On an empty data folder, building the processor makes both settings files with zero bytes, along
// with the presets folder. Every getter then returns its coded default. "QN-pn1" is absent, so
// getGlobalBool returns the fallback true that was passed in.
TEST(GlobalSettings, FreshMachineGetsBothFilesEmptyAndEveryDefault)
{
    ScopedDataFolder data;
    RavoProcessor processor;

    EXPECT_TRUE(data.globalFile().existsAsFile());
    EXPECT_TRUE(data.productFile().existsAsFile());
    EXPECT_EQ(data.globalFile().getSize(), 0);
    EXPECT_EQ(data.productFile().getSize(), 0);

    EXPECT_EQ(processor.getWindowSize(), 1.0);
    EXPECT_EQ(processor.getMidiChannel(), -1);
    EXPECT_EQ(processor.getGainBoost(), 0);
    EXPECT_FALSE(processor.isSoftClipOn());
    EXPECT_EQ(processor.getBackgroundNoise(), 1);
    EXPECT_EQ(processor.getBrightness(), 0.0f);
    EXPECT_EQ(processor.getContrast(), 0.0f);
    EXPECT_FALSE(processor.isLeftHandedMouse());
    EXPECT_FALSE(processor.isGuiAccelerated());

    vortel::GlobalSettings store;
    EXPECT_TRUE(store.getGlobalBool("QN-pn1", true));
    EXPECT_EQ(store.getSettingsFolder(), data.settingsFolder());
    EXPECT_EQ(store.getPresetsFolder(), data.presetsFolder());
    EXPECT_EQ(store.getNotificationsCacheFile(), data.makerFolder().getChildFile("Temp/News/RAVO.qnn"));
    EXPECT_TRUE(data.presetsFolder().isDirectory());
}

// Holds one product file's attributes and the values the processor should then report. The name is
// printed by PrintTo and becomes the test's name through PrintToStringParamName, so it must hold
// only letters, digits and underscores.
struct StoredSettingsCase
{
    const char* name;
    const char* attributes;
    double windowSize;
    float brightness, contrast;
    int midiChannel, backgroundNoise;
    bool softClip;

    friend void PrintTo(const StoredSettingsCase& c, std::ostream* out) { *out << c.name; }
};

class StoredSettings : public ::testing::TestWithParam<StoredSettingsCase>
{
};

TEST_P(StoredSettings, LoadIntoTheProcessorWithinTheirLimits)
{
    // The attributes are written under a RAVO_GLOBAL_SETTINGS root behind a declaration ending in
    // \r\n. The processor reads them while it is built, so each case needs only the getters.
    const auto& c = GetParam();
    ScopedDataFolder data;
    writeText(data.productFile(),
              juce::String("<?xml version=\"1.0\"?>\r\n<RAVO_GLOBAL_SETTINGS ") + c.attributes + "/>");
    RavoProcessor processor;

    EXPECT_EQ(processor.getWindowSize(), c.windowSize);
    EXPECT_EQ(processor.getBrightness(), c.brightness);
    EXPECT_EQ(processor.getContrast(), c.contrast);
    EXPECT_EQ(processor.getMidiChannel(), c.midiChannel);
    EXPECT_EQ(processor.getBackgroundNoise(), c.backgroundNoise);
    EXPECT_EQ(processor.isSoftClipOn(), c.softClip);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSettings,
    ::testing::Values(
        StoredSettingsCase{"SizeAndPictureAboveTheirLimits",
                           R"(WindowSize="3" Brightness="0.8" Contrast="-0.9")", 2.0, 0.5f, -0.5f, -1, 1,
                           false},
        StoredSettingsCase{"SizeBelowItsLimit", R"(WindowSize="0.1" Brightness="-0.25" SoftClip="1")", 0.5,
                           -0.25f, 0.0f, -1, 1, true},
        StoredSettingsCase{"ChannelAndNoiseSet",
                           R"(WindowSize="1.5" MIDIchannel="16" BackgroundNoise="0" SoftClip="0")", 1.5, 0.0f,
                           0.0f, 16, 0, false},
        StoredSettingsCase{"WordsForSwitches", R"(SoftClip="false" MIDIchannel="1" BackgroundNoise="6")", 1.0,
                           0.0f, 0.0f, 1, 6, false},
        StoredSettingsCase{"FractionalChannel", R"(SoftClip="yes" MIDIchannel="3.9")", 1.0, 0.0f, 0.0f, 3, 1,
                           true},
        // Numbers no program of ours writes fall back to what the program can use.
        StoredSettingsCase{"UnusableNumbers",
                           R"(WindowSize="nan" Brightness="inf" MIDIchannel="17" BackgroundNoise="99")", 1.0,
                           0.0f, 0.0f, -1, 6, false},
        StoredSettingsCase{"ChannelAndNoiseBelowTheirLimits",
                           R"(MIDIchannel="0" BackgroundNoise="-3" Contrast="-inf")", 1.0, 0.0f, 0.0f, -1, 0,
                           false},
        StoredSettingsCase{"HugeNumbers",
                           R"(MIDIchannel="99999999999999999999" BackgroundNoise="-99999999999999999999")",
                           1.0, 0.0f, 0.0f, -1, 0, false}),
    ::testing::PrintToStringParamName());

// The maker-wide file has the root QUENLOR_GLOBAL_SETTINGS. Both "1" and "t" read as true, and "0"
// reads as false even against the fallback true.
TEST(GlobalSettings, MakerWideSwitchesReadAsBooleans)
{
    ScopedDataFolder data;
    writeText(data.globalFile(),
              R"(<QUENLOR_GLOBAL_SETTINGS QN-LHMouse="1" QN-AccelerateGUI="t" QN-pn1="0"/>)");
    RavoProcessor processor;
    EXPECT_TRUE(processor.isLeftHandedMouse());
    EXPECT_TRUE(processor.isGuiAccelerated());
    vortel::GlobalSettings store;
    EXPECT_FALSE(store.getGlobalBool("QN-pn1", true));
}

TEST(GlobalSettings, SaveWindowSettingsWritesTheSevenKeysSortedInTheFileFormat)
{
    ScopedDataFolder data;
    RavoProcessor processor;
    // A size of 3.0 is stored as 2.0, the same upper limit that the loading cases show.
    processor.setWindowSize(3.0);
    processor.setMidiChannel(4);
    processor.setGainBoost(2);
    processor.setSoftClip(true);
    processor.setBackgroundNoise(3);
    processor.setBrightness(0.25f);
    processor.setContrast(-0.125f);
    ASSERT_TRUE(processor.saveWindowSettings());

    const auto text = data.productFile().loadFileAsString();
    // Stripping every \r\n pair must leave no bare \n, so every line ends with \r\n.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n')) << "every line ends with \\r\\n";
    EXPECT_TRUE(text.contains("<RAVO_GLOBAL_SETTINGS"));

    // A second save of the same store sorts the keys that the first one appended.
    processor.saveWindowSettings();
    // The seven names come out in alphabetical order once the second save has run.
    EXPECT_EQ(attributeNamesOf(data.productFile()),
              juce::StringArray({"BackgroundNoise", "Brightness", "Contrast", "GainBoost", "MIDIchannel",
                                 "SoftClip", "WindowSize"}));

    vortel::GlobalSettings store;
    // The window size reads back as 2.0, not the 3.0 that was set, because it was limited before
    // it was saved.
    EXPECT_EQ(store.getProductDouble("WindowSize", 0.0), 2.0);
    EXPECT_EQ(store.getProductInt("MIDIchannel", 0), 4);
    EXPECT_EQ(store.getProductInt("GainBoost", 0), 2);
    EXPECT_TRUE(store.getProductBool("SoftClip"));
    EXPECT_EQ(store.getProductInt("BackgroundNoise", 0), 3);
    EXPECT_EQ(store.getProductDouble("Brightness", 0.0), 0.25);
    EXPECT_EQ(store.getProductDouble("Contrast", 0.0), -0.125);
}

TEST(GlobalSettings, LoadSortsAttributesIgnoringCaseKeepsTheTagAndDropsChildren)
{
    ScopedDataFolder data;
    // The root is a foreign tag with a child element and text. The save keeps the tag but drops
    // both the child and the text.
    writeText(data.productFile(), R"(<SOMEONE_ELSES b="2" A="1" C="3"><child x="1"/>text</SOMEONE_ELSES>)");

    vortel::GlobalSettings store;
    store.setProductInt("a2", 7);
    ASSERT_TRUE(store.saveProduct());

    // Held in sorted order, the new key after them until the next load sorts it in.
    EXPECT_EQ(attributeNamesOf(data.productFile()), juce::StringArray({"A", "b", "C", "a2"}));
    const auto text = data.productFile().loadFileAsString();
    EXPECT_TRUE(text.contains("<SOMEONE_ELSES"));
    EXPECT_FALSE(text.contains("child"));
    EXPECT_FALSE(text.contains("text"));

    // When the file is read again, "a2" sorts in right after "A". Ignoring case, "a" equals "A",
    // so the shorter name comes first, and "a2" still comes before "b".
    store.loadProduct();
    store.saveProduct();
    EXPECT_EQ(attributeNamesOf(data.productFile()), juce::StringArray({"A", "a2", "b", "C"}));
}

TEST(GlobalSettings, EachLoadReadsTheDiskSoTheLastSaveWins)
{
    ScopedDataFolder data;
    vortel::GlobalSettings first, second;
    first.setGlobalInt("QN-LHMouse", 1);
    first.saveGlobal();

    // This store is built before the first store's save, yet its own save keeps QN-LHMouse. The
    // contents it saves come from the disk as it was after that save, not as it was when the store
    // was built.
    EXPECT_FALSE(second.getGlobalBool("QN-AccelerateGUI", false));
    second.setGlobalInt("QN-AccelerateGUI", 1);
    second.saveGlobal(); // loaded after the first save, so it keeps the mouse key

    // Reloading the first store shows both keys on disk, so the later save added to the earlier
    // one rather than erasing it.
    first.loadGlobal();
    EXPECT_TRUE(first.getGlobalBool("QN-LHMouse", false));
    EXPECT_TRUE(first.getGlobalBool("QN-AccelerateGUI", false));
    EXPECT_TRUE(data.globalFile().loadFileAsString().contains("<QUENLOR_GLOBAL_SETTINGS"));
}

TEST(GlobalSettings, MakerFolderThatIsASymbolicLinkIsFollowed)
{
    ScopedDataFolder data;
    const auto target = data.folder.getChildFile("elsewhere/QuenlorFiles");
    ASSERT_TRUE(target.createDirectory());
    ASSERT_TRUE(data.folder.createDirectory());
    // The maker folder itself is the link, and it points at a real folder inside "elsewhere".
    ASSERT_EQ(symlink(target.getFullPathName().toRawUTF8(), data.makerFolder().getFullPathName().toRawUTF8()),
              0);

    vortel::GlobalSettings store;
    // The base folder resolves to the link's target, and the product file lands under the target's
    // Settings folder.
    EXPECT_EQ(store.getBaseFolder(), target);
    store.setProductInt("GainBoost", 1);
    ASSERT_TRUE(store.saveProduct());
    EXPECT_TRUE(target.getChildFile("Settings/RAVO.qns").existsAsFile());
}

// A link to nothing at a settings file's name: the first load's empty file is made only at
// a free name, so nothing comes to be where the link points, and the save is refused, on
// standard error naming the file.
TEST(GlobalSettings, ALinkToNothingAtItsNameCreatesNothingWhereItPoints)
{
    ScopedDataFolder data;
    const auto elsewhere = data.folder.getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    ASSERT_TRUE(data.settingsFolder().createDirectory());
    // Each link sits at a settings file's path and points at a name in "elsewhere" that does not
    // exist yet.
    for (const auto& file : {data.globalFile(), data.productFile()})
        ASSERT_TRUE(elsewhere.getChildFile(file.getFileName()).createSymbolicLink(file, true));

    vortel::GlobalSettings store;
    ravo::test::CapturedStandardError captured;
    store.loadGlobal();
    store.loadProduct();
    store.setGlobalInt("QN-LHMouse", 1);
    store.setProductInt("GainBoost", 1);
    EXPECT_FALSE(store.saveGlobal());
    EXPECT_FALSE(store.saveProduct());
    const auto said = captured.text();
    for (const auto& file : {data.globalFile(), data.productFile()})
        EXPECT_TRUE(said.contains(file.getFullPathName())) << file.getFullPathName() << "\n" << said;
    EXPECT_TRUE(said.contains("not saved")) << said;

    // "elsewhere" stays empty, so neither the loads nor the refused saves created anything through
    // the links, and both links remain in place.
    EXPECT_EQ(ravo::test::namesIn(elsewhere), juce::StringArray());
    EXPECT_TRUE(data.globalFile().isSymbolicLink());
    EXPECT_TRUE(data.productFile().isSymbolicLink());
}

TEST(GlobalSettings, UnwritableFileKeepsTheValueInMemoryAndReportsFailure)
{
    ScopedDataFolder data;
    vortel::GlobalSettings store;
    // A folder where the product file should be: it can be neither read nor replaced.
    ASSERT_TRUE(data.productFile().getChildFile("occupied").create());
    store.setProductInt("GainBoost", 5);
    EXPECT_FALSE(store.saveProduct());
    // The failed save leaves the set value readable from memory.
    EXPECT_EQ(store.getProductInt("GainBoost", 0), 5);
    // The maker-wide file is a separate path, so the product file's fault does not touch it. Its
    // result is not checked here.
    store.saveGlobal(); // reports nothing, must not fail
}

// A settings file the reader refuses is shared with the maker's other products: before
// anything is written at its name it is moved aside, whole, to "<name>.damaged" (then
// "<name>2.damaged" and on), and standard error says where. The store starts from its
// defaults, and the next save writes a new file at the name.
TEST(GlobalSettings, RefusedFileIsMovedAsideBeforeAnythingIsWrittenAtItsName)
{
    // The Pad value alone is maximumXmlBytes long, so the whole file is over the reader's limit.
    const auto oversized = "<QUENLOR_GLOBAL_SETTINGS QN-LHMouse=\"1\" Pad=\"" +
                           std::string(vortel::maximumXmlBytes, 'p') + "\"/>";
    const struct
    {
        const char* name;
        std::string bytes;
    } contents[] = {
        {"cut short", "<?xml version=\"1.0\"?>\r\n<QUENLOR_GLOBAL_SETTINGS QN-LHMouse=\"1\" WindowSize=\"2"},
        {"entities", "<!DOCTYPE a [<!ENTITY e \"x\">]><QUENLOR_GLOBAL_SETTINGS QN-LHMouse=\"&e;\"/>"},
        // As an editor that saves Latin-1 would have left it.
        {"not UTF-8", "<RAVO_GLOBAL_SETTINGS WindowSize=\"2\" Name=\"\xe9\"/>"},
        {"oversized", oversized},
    };

    // Every kind of damage is tried on both the maker-wide file and the product file, each in a
    // fresh data folder.
    for (const bool makerWide : {true, false})
        for (const auto& c : contents)
        {
            SCOPED_TRACE(juce::String(makerWide ? "maker-wide, " : "product, ") + c.name);
            ScopedDataFolder data;
            const auto file = makerWide ? data.globalFile() : data.productFile();
            file.getParentDirectory().createDirectory();
            const juce::MemoryBlock damaged(c.bytes.data(), c.bytes.size());
            ASSERT_TRUE(file.replaceWithData(damaged.getData(), damaged.getSize()));
            const auto aside = file.getSiblingFile(file.getFileName() + ".damaged");
            const auto secondAside = file.getSiblingFile(file.getFileName() + "2.damaged");

            // On the first pass the damage goes to "<name>.damaged". At the end of that pass the
            // damaged bytes are written again, so on the second pass that name is taken and the
            // file must go to "<name>2.damaged".
            for (const auto& expectedAside : {aside, secondAside})
            {
                ravo::test::CapturedStandardError captured;
                RavoProcessor processor;
                const auto said = captured.text();

                juce::MemoryBlock kept;
                ASSERT_TRUE(expectedAside.loadFileAsData(kept)) << said;
                EXPECT_EQ(kept, damaged) << "moved aside whole";
                EXPECT_TRUE(said.contains(file.getFullPathName()) &&
                            said.contains(expectedAside.getFullPathName()))
                    << said;
                // The key in the refused file is not applied, so the setting keeps its default.
                if (makerWide)
                    EXPECT_FALSE(processor.isLeftHandedMouse());
                else
                    EXPECT_EQ(processor.getWindowSize(), 1.0);

                // Both files are saved, so a new file is written at the refused name whichever of
                // the two was damaged.
                vortel::GlobalSettings store;
                store.setGlobalInt("QN-LHMouse", 1);
                store.setProductInt("GainBoost", 2);
                store.saveGlobal();
                ASSERT_TRUE(store.saveProduct());
                EXPECT_TRUE(
                    file.loadFileAsString().contains(makerWide ? "QN-LHMouse=\"1\"" : "GainBoost=\"2\""));

                // The same damage again goes to the next free name.
                ASSERT_TRUE(file.replaceWithData(damaged.getData(), damaged.getSize()));
            }
            // After both passes the first file set aside still holds the original bytes. Moving
            // the second copy did not replace it.
            juce::MemoryBlock first;
            ASSERT_TRUE(aside.loadFileAsData(first));
            EXPECT_EQ(first, damaged) << "the first file set aside is kept";
        }
}

// A file our reader takes is never made into one it refuses: a maker-wide or product file
// as large as the reader takes is kept byte for byte when a save would add a key, and the
// person is told; it is read again, whole, next time.
TEST(GlobalSettings, AFileASaveWouldTakeOverTheLimitIsKeptAsItWas)
{
    for (const bool makerWide : {true, false})
    {
        SCOPED_TRACE(makerWide ? "maker-wide" : "product");
        ScopedDataFolder data;
        const auto file = makerWide ? data.globalFile() : data.productFile();

        // The longest value the reader takes in the file format, found by halving.
        juce::XmlElement element(makerWide ? "QUENLOR_GLOBAL_SETTINGS" : "RAVO_GLOBAL_SETTINGS");
        const auto textWithPad = [&element](int length)
        {
            element.setAttribute("Pad", juce::String::repeatedString("p", length));
            juce::MemoryOutputStream text;
            element.writeTo(text, vortel::GlobalSettings::fileFormat());
            return text.getMemoryBlock();
        };
        const auto taken = [](const juce::MemoryBlock& text)
        { return vortel::parseXmlBytesSafely(text.getData(), text.getSize()) != nullptr; };
        // The search keeps longest always taken and tooLong always refused. It starts 1024 bytes
        // under the limit and at the limit itself, then halves the gap until the two are adjacent.
        // For example, with the limit L, the first middle is L-512.
        int longest = static_cast<int>(vortel::maximumXmlBytes) - 1024,
            tooLong = static_cast<int>(vortel::maximumXmlBytes);
        ASSERT_TRUE(taken(textWithPad(longest)));
        while (tooLong - longest > 1)
        {
            const auto middle = (longest + tooLong) / 2;
            (taken(textWithPad(middle)) ? longest : tooLong) = middle;
        }
        const auto text = textWithPad(longest);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithData(text.getData(), text.getSize()));

        ravo::test::CapturedStandardError captured;
        bool saved = false;
        // The maker-wide branch does not check saveGlobal's result, so saved stays false there.
        // EXPECT_FALSE(saved) tests only the product save.
        if (makerWide)
        {
            vortel::GlobalSettings store;
            store.setGlobalInt("QN-LHMouse", 1);
            store.saveGlobal();
        }
        else
        {
            RavoProcessor processor;
            saved = processor.saveWindowSettings();
        }
        const auto said = captured.text();

        EXPECT_FALSE(saved);
        EXPECT_TRUE(said.contains("not saved") && said.contains("more than our programs read back")) << said;
        juce::MemoryBlock kept;
        ASSERT_TRUE(file.loadFileAsData(kept));
        EXPECT_TRUE(kept == text);
        const auto again = vortel::parseXmlFileSafely(file);
        ASSERT_NE(again, nullptr);
        // Passing false means the attribute order must also match the element that was written.
        EXPECT_TRUE(again->isEquivalentTo(&element, false));
    }
}

// What cannot be read is never written over: a FIFO at the product file's name stays a
// FIFO, the save fails, and standard error says why.
TEST(GlobalSettings, FileThatWasNotReadIsNotWrittenOver)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.settingsFolder().createDirectory());
    // A FIFO is made at the product file's name, where a regular file would be.
    ASSERT_EQ(::mkfifo(data.productFile().getFullPathName().toRawUTF8(), 0600), 0);

    vortel::GlobalSettings store;
    ravo::test::CapturedStandardError captured;
    store.loadProduct();
    store.setProductInt("GainBoost", 5);
    EXPECT_FALSE(store.saveProduct());
    const auto said = captured.text();

    struct stat info
    {
    };
    // lstat checks the name itself, so the test confirms the FIFO was not replaced by a regular
    // file.
    ASSERT_EQ(::lstat(data.productFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(said.contains("not a regular file")) << said;
    EXPECT_TRUE(said.contains("not saved")) << said;
    // The refused save keeps the value in memory.
    EXPECT_EQ(store.getProductInt("GainBoost", 0), 5);
}
} // namespace
