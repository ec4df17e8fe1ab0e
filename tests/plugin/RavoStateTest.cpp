// State blocks, preset files and clipboard text: what they keep, what a preset leaves
// alone, how missing or unusable attributes fall back, and the files a preset save writes.
#include "core/RavoState.h"
#include "boundary/FileKind.h"
#include "core/RavoProcessor.h"
#include "plugin/StateTestSupport.h"
#include "support/FileWriteFaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using ravo::test::ScopedDataFolder;
using ravo::test::ScopedFileSizeLimit;
using ravo::test::valuesOf;

// Moves every parameter away from its default: the next label, the other state, or a
// value of its own.
void setEveryParameterAwayFromItsDefault(RavoProcessor& processor)
{
    // i counts every parameter in host order, so each continuous parameter gets its own value.
    int i = 0;
    for (auto* parameter : processor.getRavoParameters().all)
    {
        float value = 0.0f;
        // Choices move to the next index and wrap after the last one; for example, index 3 of 4
        // goes to 0.
        if (auto* choice = dynamic_cast<vortel::VortelParameterChoice*>(parameter))
            value =
                choice->convertTo0to1(static_cast<float>((choice->getIndex() + 1) % choice->choices.size()));
        else if (parameter->isBoolean())
            value = parameter->getValue() >= 0.5f ? 0.0f : 1.0f;
        else
            value = 0.013f + 0.0117f * static_cast<float>(i);
        parameter->setValueNotifyingHost(value);
        ++i;
    }
}

// Returns the block a host would store for this processor.
juce::MemoryBlock stateOf(RavoProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

TEST(RavoState, RoundTripKeepsEverythingAndSavesTheSameBytesAgain)
{
    RavoProcessor source;
    setEveryParameterAwayFromItsDefault(source);
    // A non-default module order, so the restore of the order is visible.
    source.getModuleOrder().setAll(3, 1, 0, 2);
    source.setPanelPage(2);
    source.setEnvelopePage(1);
    source.setLockedParameters({"Volume", "VCF Frequency"});
    // Three controller slots are assigned, and every other slot stays unassigned. The loop below
    // compares all slots, assigned or not.
    source.setMidiLearnController(17, 74);
    source.setMidiLearnController(0, 1);
    source.setMidiLearnController(82, 127);
    source.setCurrentPreset("/presets/Warm Pad.qnp");
    const auto saved = stateOf(source);

    RavoProcessor restored;
    restored.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));

    EXPECT_EQ(valuesOf(restored), valuesOf(source));
    EXPECT_EQ(restored.getModuleOrder().load(), (std::array<int, 4>{3, 1, 0, 2}));
    EXPECT_EQ(restored.getPanelPage(), 2);
    EXPECT_EQ(restored.getEnvelopePage(), 1);
    EXPECT_EQ(restored.getLockedParameters(), source.getLockedParameters());
    EXPECT_EQ(restored.getParameterLockText(), source.getParameterLockText());
    for (int i = 0; i < MidiLearnTable::size; ++i)
        EXPECT_EQ(restored.getMidiLearnController(i), source.getMidiLearnController(i)) << i;
    EXPECT_EQ(restored.getCurrentPreset(), source.getCurrentPreset());

    // Saving the restored processor must give the very bytes that were loaded, so nothing is lost
    // or reordered on the way through.
    EXPECT_EQ(stateOf(restored), saved);
}

// The attribute layout by index: 0 to 82 are the 83 parameters and 83 is Version. Module0 to
// Module3 take 84 to 87, then come Preset (88) and ParameterLock (89). The per-parameter MidiLearn
// attributes take 90 to 172, then Envelope (173) and Page (174), which makes 175 in all.
TEST(RavoState, StateElementListsParametersThenVersionAndOrderThenTheHostExtras)
{
    RavoProcessor processor;
    // LFO Wave is set to index 3 so that its attribute shows the choice saved by its label, "SAW
    // UP", not by a number.
    processor.getRavoParameters().lfoWave->setValueNotifyingHost(
        processor.getRavoParameters().lfoWave->convertTo0to1(3.0f));
    const auto block = stateOf(processor);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);

    EXPECT_EQ(xml->getTagName(), "RAVO_SETTINGS");
    EXPECT_EQ(xml->getAttributeName(0), "LFORate");
    EXPECT_EQ(xml->getStringAttribute("LFOWave"), "SAW UP");
    EXPECT_EQ(xml->getAttributeName(82), "Bypass");
    EXPECT_EQ(xml->getAttributeName(83), "Version");
    EXPECT_EQ(xml->getStringAttribute("Version"), "1.0.0");
    EXPECT_EQ(xml->getAttributeName(84), "Module0");
    EXPECT_EQ(xml->getAttributeName(88), "Preset");
    EXPECT_EQ(xml->getAttributeName(89), "ParameterLock");
    EXPECT_EQ(xml->getAttributeName(90), "MidiLearnLFORate");
    // An unassigned controller is saved as -1.
    EXPECT_EQ(xml->getIntAttribute("MidiLearnVCFFrequency"), -1);
    EXPECT_EQ(xml->getAttributeName(173), "Envelope");
    EXPECT_EQ(xml->getAttributeName(174), "Page");
    EXPECT_EQ(xml->getNumAttributes(), 175);
}

TEST(RavoState, OldStateWithoutHostExtrasRestoresTheirDefaults)
{
    RavoProcessor processor;
    processor.setMidiLearnController(17, 74);
    processor.setPanelPage(1);
    processor.setLockedParameters({"Volume"});

    juce::MemoryBlock block;
    // An element with the right tag and no attributes stands in for a state from before the extras
    // existed.
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("RAVO_SETTINGS"), block);
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));

    // Each extra falls back to its default: controller -1, page 0, no locks and no preset.
    // Parameters go back to their defaults, not to the values they had before the load.
    EXPECT_EQ(processor.getMidiLearnController(17), -1);
    EXPECT_EQ(processor.getPanelPage(), 0);
    EXPECT_TRUE(processor.getLockedParameters().isEmpty());
    EXPECT_EQ(processor.getCurrentPreset(), "");
    EXPECT_EQ(processor.getRavoParameters().volume->getValue(),
              processor.getRavoParameters().volume->getDefaultValue());
}

class PresetFiles : public ::testing::Test
{
protected:
    ScopedDataFolder data;
    // The preset lies in a subfolder of the presets folder.
    juce::File presetFile() const { return data.presetsFolder().getChildFile("Test/Bright Lead.qnp"); }
};

TEST_F(PresetFiles, PresetLoadSkipsBypassAndLockedParametersWhilePasteReplacesThem)
{
    RavoProcessor source;
    source.getRavoParameters().volume->setValueNotifyingHost(0.9f);
    source.getRavoParameters().vcfResonance->setValueNotifyingHost(0.7f);
    // Bypass is saved off in the preset. The target never touches its own bypass, and after the
    // load it must still read 1.0.
    source.getRavoParameters().bypass->setValueNotifyingHost(0.0f);
    source.getModuleOrder().setAll(2, 3, 0, 1);
    ASSERT_EQ(source.savePreset(presetFile()).message, "");

    RavoProcessor target;
    target.getRavoParameters().volume->setValueNotifyingHost(0.2f);
    target.setLockedParameters({"Volume"});
    target.loadPreset(presetFile());

    EXPECT_EQ(target.getCurrentPreset(), presetFile().getFullPathName());
    // Volume is locked in the target, so the preset's 0.9 is skipped and the target's 0.2 stays.
    EXPECT_FLOAT_EQ(target.getRavoParameters().volume->getValue(), 0.2f);
    EXPECT_EQ(target.getRavoParameters().bypass->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(target.getRavoParameters().vcfResonance->getValue(), 0.7f);
    EXPECT_EQ(target.getModuleOrder().load(), (std::array<int, 4>{2, 3, 0, 1}));

    // Pasting the same sound as text takes every value, the locked Volume and Bypass included.
    ravo::state::loadPresetText(target, ravo::state::createPresetText(source));
    EXPECT_FLOAT_EQ(target.getRavoParameters().volume->getValue(), 0.9f);
    EXPECT_EQ(target.getRavoParameters().bypass->getValue(), 0.0f);
}

TEST_F(PresetFiles, SavedPresetHasTheFileFormatAndItsMarkersEarly)
{
    RavoProcessor processor;
    ASSERT_EQ(processor.savePreset(presetFile()).message, "");

    juce::MemoryBlock bytes;
    ASSERT_TRUE(presetFile().loadFileAsData(bytes));
    const auto text = bytes.toString();
    // The markers must appear within the first presetCheckBytes characters of the file.
    const auto start = text.substring(0, ravo::state::presetCheckBytes);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Every CRLF pair is removed; any newline left over would be a bare line feed.
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));
    EXPECT_TRUE(start.containsIgnoreCase(ravo::state::presetMarker()));
    EXPECT_TRUE(start.contains(ravo::state::saveCheckText()));
    EXPECT_GT(juce::StringArray::fromLines(text).size(), 20) << "attributes wrap onto lines of their own";
    // The file holds exactly the text that createPresetText produces.
    EXPECT_EQ(text, ravo::state::createPresetText(processor));
}

TEST_F(PresetFiles, SaveIntoAFileThatCannotBeWrittenReturnsAnErrorText)
{
    RavoProcessor processor;
    // A regular file sits where the parent folder should be, so no file can be created inside it.
    const auto blocker = data.folder.getChildFile("not-a-folder");
    ASSERT_TRUE(data.folder.createDirectory());
    ASSERT_TRUE(blocker.replaceWithText("x"));
    EXPECT_NE(processor.savePreset(blocker.getChildFile("Lead.qnp")).message, "");
}

// The message names the file whole and gives the writer's cause whole, whatever the
// folder's name holds (a ": " included).
TEST_F(PresetFiles, SaveFailureMessageKeepsAFolderNameHoldingAColon)
{
    RavoProcessor processor;
    const auto folder = data.presetsFolder().getChildFile("Sounds: live");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("Lead: bright.qnp");
    ASSERT_TRUE(file.replaceWithText("old"));
    // chmod returns 0 on success; mode 0444 makes the existing file read-only.
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0444), 0);

    // The whole path appears in the message, including both names that hold ": ", and the cause is
    // given as "it is read-only".
    EXPECT_EQ(processor.savePreset(file).message,
              "The preset could not be written to " + file.getFullPathName() +
                  " (it is read-only). Check that the folder exists, that you may "
                  "write to it and that the disk has room.");
    // The failed save leaves the old content as it was.
    EXPECT_EQ(file.loadFileAsString(), "old");
}

// A save replaces only a regular file. Whatever else holds the name (a folder, empty or
// not, a link to a folder or to a preset, a link to nothing, a pipe) stays as it was and
// the save fails with a message naming it; nothing is written beside it.
TEST_F(PresetFiles, SaveReplacesOnlyARegularFile)
{
    using vortel::FileKind;
    const auto folder = data.presetsFolder();
    ASSERT_TRUE(folder.createDirectory());
    const auto elsewhere = data.folder.getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.getChildFile("kept.txt").create());
    const auto otherPreset = data.folder.getChildFile("other.qnp");
    ASSERT_TRUE(otherPreset.replaceWithText("other"));
    // The false means createSymbolicLink does not overwrite anything already at the link's place.
    const auto link = [](const juce::File& target, const juce::File& at)
    { return target.createSymbolicLink(at, false); };

    // Each case has a name, a step that puts something at that name, the kind expected there
    // afterwards and a part of the message. An empty message means the save must succeed.
    const struct
    {
        const char* name;
        std::function<bool(const juce::File&)> make;
        FileKind kindAfter;
        const char* message;
    } cases[] = {
        {"New.qnp", [](const juce::File&) { return true; }, FileKind::regularFile, ""},
        {"Old.qnp", [](const juce::File& f) { return f.replaceWithText("old"); }, FileKind::regularFile, ""},
        {"Empty.qnp", [](const juce::File& f) { return f.createDirectory().wasOk(); }, FileKind::folder,
         "\"Empty.qnp\" is a folder, not a preset file, so the preset was not saved. Choose another name."},
        {"Full.qnp",
         [](const juce::File& f)
         { return f.createDirectory().wasOk() && f.getChildFile("inside.qnp").replaceWithText("in"); },
         FileKind::folder, "is a folder"},
        {"ToFolder.qnp", [&](const juce::File& f) { return link(elsewhere, f); }, FileKind::link,
         "is a link"},
        {"ToPreset.qnp", [&](const juce::File& f) { return link(otherPreset, f); }, FileKind::link,
         "is a link"},
        {"Dangling.qnp", [&](const juce::File& f) { return link(data.folder.getChildFile("gone"), f); },
         FileKind::link, "is a link"},
        {"Pipe.qnp", [](const juce::File& f) { return ::mkfifo(f.getFullPathName().toRawUTF8(), 0600) == 0; },
         FileKind::other, "is not a preset file"},
    };

    RavoProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = folder.getChildFile(c.name);
        ASSERT_TRUE(c.make(file));
        // Only "New.qnp" has nothing at its name beforehand, so only it may add one entry to the
        // folder.
        const auto existed = vortel::fileKindOf(file.getFullPathName()) != FileKind::missing;
        const auto before = folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*");

        const auto result = processor.savePreset(file).message;
        // The save succeeds exactly when no message is expected. The contains check always passes
        // for an empty expected message.
        EXPECT_EQ(result.isEmpty(), juce::String(c.message).isEmpty()) << result;
        EXPECT_TRUE(result.contains(c.message)) << result;
        EXPECT_EQ(vortel::fileKindOf(file.getFullPathName()), c.kindAfter);
        if (result.isEmpty())
            EXPECT_TRUE(file.loadFileAsString().contains(ravo::state::saveCheckText()));
        // The entry count grows by one only for a new name, so no temporary or side file is left
        // behind.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"),
                  before + (existed ? 0 : 1))
            << "no file is left beside it";
    }
    // Link targets and a folder's contents must come through unchanged.
    EXPECT_TRUE(elsewhere.getChildFile("kept.txt").existsAsFile());
    EXPECT_EQ(otherPreset.loadFileAsString(), "other");
    EXPECT_TRUE(folder.getChildFile("Full.qnp/inside.qnp").existsAsFile());
}

// A preset saved once; the sound then changes, and a second save over the same file is
// made to fail. A failed save must say so and leave the first file as it was, with no
// half-written file beside it.
class PresetOverwrite : public PresetFiles
{
protected:
    // The first save is made at volume 0.3 and its bytes are kept. The volume then moves to 0.9,
    // so any later save would write different bytes.
    void SetUp() override
    {
        processor.getRavoParameters().volume->setValueNotifyingHost(0.3f);
        ASSERT_EQ(processor.savePreset(presetFile()).message, "");
        ASSERT_TRUE(presetFile().loadFileAsData(oldBytes));
        processor.getRavoParameters().volume->setValueNotifyingHost(0.9f);
    }

    // The save must fail, the file's bytes must equal the first save's, and the folder must hold
    // one file only (findFiles counts no folders).
    void expectOldPresetKept(const juce::String& result) const
    {
        EXPECT_NE(result, "");
        juce::MemoryBlock bytes;
        ASSERT_TRUE(presetFile().loadFileAsData(bytes));
        EXPECT_EQ(bytes, oldBytes);
        EXPECT_EQ(presetFile().getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1);
    }

    // Once writing is possible again the same save goes through.
    void expectSaveSucceedsAgain()
    {
        // A reader loading the file must see 0.9, the volume set after the first save.
        ASSERT_EQ(processor.savePreset(presetFile()).message, "");
        RavoProcessor reader;
        reader.loadPreset(presetFile());
        EXPECT_FLOAT_EQ(reader.getRavoParameters().volume->getValue(), 0.9f);
        EXPECT_EQ(presetFile().getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1);
    }

    RavoProcessor processor;
    juce::MemoryBlock oldBytes;
};

TEST_F(PresetOverwrite, OnAFullDiskFailsAndKeepsTheOldPreset)
{
    juce::String result;
    {
        // The limit lasts only for the inner block, so the checks and the retry after it run
        // without the limit.
        const ScopedFileSizeLimit limit(512);
        ASSERT_TRUE(limit.applied);
        result = processor.savePreset(presetFile()).message;
    }
    expectOldPresetKept(result);
    expectSaveSucceedsAgain();
}

// A folder that cannot be written, in a way no permission lifts (root writes through mode
// bits): the folder named is the old preset itself, a regular file. The save fails with
// its message, and the old preset is neither replaced nor joined by a half-written file.
TEST_F(PresetOverwrite, InAFolderThatCannotBeWrittenFailsAndKeepsTheOldPreset)
{
    // The target path runs through the old preset as if it were a folder; since that preset is a
    // regular file, nothing can be created under it.
    const auto result = processor.savePreset(presetFile().getChildFile("Bright Lead.qnp")).message;
    EXPECT_TRUE(result.contains("could not be written")) << result;
    ASSERT_TRUE(presetFile().existsAsFile()) << "the file in the folder's place is still a file";
    expectOldPresetKept(result);
    expectSaveSucceedsAgain();
}

// A preset that cannot be read, whatever the reason, is refused at once with a reason fit
// to show the person, and changes nothing: not the sound, not the effect order, not the
// preset the state names (which stays the one sounding). Every file is read through the
// checked reader, so a FIFO, a device or a huge file costs nothing.
TEST_F(PresetFiles, RefusedFilesChangeNothingAndSayWhy)
{
    RavoProcessor source;
    source.getRavoParameters().volume->setValueNotifyingHost(0.9f);
    ASSERT_EQ(source.savePreset(presetFile()).message, "");
    juce::MemoryBlock good;
    ASSERT_TRUE(presetFile().loadFileAsData(good));

    const auto folder = data.presetsFolder();
    const auto file = [&folder](const char* name) { return folder.getChildFile(name); };
    const auto text = [](const juce::File& f, const juce::String& content)
    { return f.replaceWithText(content); };
    // Each file below is broken in one way, and the cases table pairs it with the reason its
    // refusal must give.
    ASSERT_TRUE(text(file("empty.qnp"), ""));
    ASSERT_TRUE(text(file("unmarked.qnp"), "<OTHER_SETTINGS Volume=\"0.9\"/>"));
    ASSERT_TRUE(text(file("not xml.qnp"), "RAVO_SETTINGS is mentioned, but this is no XML <<<"));
    ASSERT_TRUE(text(file("wrong tag.qnp"), "<RAVO_PRESET Volume=\"0.9\"/> RAVO_SETTINGS"));
    // The last 20 bytes are dropped, so the XML ends unfinished.
    ASSERT_TRUE(file("cut short.qnp").replaceWithData(good.getData(), good.getSize() - 20));
    // Written as UTF-16 with a byte-order header and CRLF line ends.
    ASSERT_TRUE(file("utf16.qnp")
                    .replaceWithText(juce::String::fromUTF8(static_cast<const char*>(good.getData()),
                                                            static_cast<int>(good.getSize())),
                                     true, true, "\r\n"));
    ASSERT_EQ(::mkfifo(file("fifo.qnp").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(file("zero.qnp"), true));
    ASSERT_TRUE(file("huge.qnp").replaceWithData(good.getData(), good.getSize()));
    // off_t{10} keeps the product from overflowing int, since 10 × 1024³ is past its range.
    // truncate extends the file to that size without writing the bytes.
    ASSERT_EQ(::truncate(file("huge.qnp").getFullPathName().toRawUTF8(), off_t{10} * 1024 * 1024 * 1024), 0);
    ASSERT_TRUE(file("folder.qnp").createDirectory());

    const struct
    {
        const char* name;
        const char* why;
    } cases[] = {
        {"empty.qnp", "is empty."},
        {"unmarked.qnp", "is not a preset of this program."},
        {"not xml.qnp", "holds no preset that can be read"},
        {"wrong tag.qnp", "holds no preset that can be read"},
        {"cut short.qnp", "holds no preset that can be read"},
        {"utf16.qnp", "is saved as UTF-16"},
        {"fifo.qnp", "is not a regular file."},
        {"zero.qnp", "is not a regular file."},
        {"huge.qnp", "is larger than"},
        {"folder.qnp", "is a folder, not a file."},
        {"missing.qnp", "cannot be opened"},
    };

    RavoProcessor processor;
    // The order and the preset name are both set away from their defaults, so any change from a
    // refused load would be seen.
    processor.getModuleOrder().setAll(1, 0, 3, 2);
    processor.setCurrentPreset("/presets/Sounding.qnp");
    const auto before = valuesOf(processor);
    // Every refusal must fail and give its reason along with the full path, while leaving values,
    // module order and preset name as they were. The processor must not be left suspended.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = processor.loadPreset(file(c.name));
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(c.why)) << result.getErrorMessage();
        EXPECT_TRUE(result.getErrorMessage().contains(file(c.name).getFullPathName()))
            << result.getErrorMessage();
        EXPECT_EQ(valuesOf(processor), before);
        EXPECT_EQ(processor.getModuleOrder().load(), (std::array<int, 4>{1, 0, 3, 2}));
        EXPECT_EQ(processor.getCurrentPreset(), "/presets/Sounding.qnp");
        EXPECT_FALSE(processor.isSuspended());
    }

    // The same file whole is taken, and becomes the preset the state names. No file at
    // all (the box with nothing chosen) leaves no preset named.
    EXPECT_TRUE(processor.loadPreset(presetFile()).wasOk());
    EXPECT_FLOAT_EQ(processor.getRavoParameters().volume->getValue(), 0.9f);
    EXPECT_EQ(processor.getCurrentPreset(), presetFile().getFullPathName());
    // An empty File() fails and leaves no preset named.
    EXPECT_TRUE(processor.loadPreset(juce::File()).failed());
    EXPECT_EQ(processor.getCurrentPreset(), "");
}

// A paste tells whether it was taken; taken, it names the preset the text names (none
// for a copied sound), so the box and the state follow it; refused, nothing changes.
TEST(RavoState, APasteTellsWhetherItWasTakenAndNamesThePresetTheTextNames)
{
    RavoProcessor source, target;
    source.getRavoParameters().volume->setValueNotifyingHost(0.9f);
    target.setCurrentPreset("/presets/Before.qnp");

    // Text that is not XML, or an element with a foreign tag, is refused and changes neither the
    // preset name nor the volume.
    EXPECT_FALSE(ravo::state::loadPresetText(target, "no sound of ours"));
    EXPECT_FALSE(ravo::state::loadPresetText(target, "<OTHER_SETTINGS Volume=\"0.9\"/>"));
    EXPECT_EQ(target.getCurrentPreset(), "/presets/Before.qnp");
    EXPECT_NE(target.getRavoParameters().volume->getValue(), 0.9f);

    EXPECT_TRUE(ravo::state::loadPresetText(target, ravo::state::createPresetText(source)));
    EXPECT_FLOAT_EQ(target.getRavoParameters().volume->getValue(), 0.9f);
    // The source names no preset, so the pasted text clears the target's preset name.
    EXPECT_EQ(target.getCurrentPreset(), "");

    // An element holding only a Preset attribute is still taken, and it names that preset.
    EXPECT_TRUE(ravo::state::loadPresetText(target, R"(<RAVO_SETTINGS Preset="/presets/Named.qnp"/>)"));
    EXPECT_EQ(target.getCurrentPreset(), "/presets/Named.qnp");
}

struct PastedCase
{
    const char* name;
    const char* text;
    float volume;  // expected normalised "Volume"; negative: its default
    float lfoWave; // expected normalised "LFO Wave"
    // The expected module order; -1 marks a slot whose attribute was out of range.
    std::array<int, 4> order;

    // Lets gtest print the case by its name, so the test names below come from it.
    friend void PrintTo(const PastedCase& c, std::ostream* out) { *out << c.name; }
};

class PastedElements : public ::testing::TestWithParam<PastedCase>
{
};

// The starting values 0.3, 0.2 and the order {3, 3, 3, 3} differ from the defaults. A paste that
// is taken therefore shows every fallback, and a refused one shows that nothing moved.
TEST_P(PastedElements, MissingOrUnusableAttributesFallBackToDefaults)
{
    const auto& c = GetParam();
    RavoProcessor processor;
    processor.getRavoParameters().volume->setValueNotifyingHost(0.3f);
    processor.getRavoParameters().lfoWave->setValueNotifyingHost(0.2f);
    processor.getModuleOrder().setAll(3, 3, 3, 3);

    ravo::state::loadPresetText(processor, c.text);

    const auto volume = c.volume < 0.0f ? processor.getRavoParameters().volume->getDefaultValue() : c.volume;
    EXPECT_FLOAT_EQ(processor.getRavoParameters().volume->getValue(), volume);
    EXPECT_FLOAT_EQ(processor.getRavoParameters().lfoWave->getValue(), c.lfoWave);
    EXPECT_EQ(processor.getModuleOrder().load(), c.order);
    // Whatever the pasted text held, no parameter may end up outside its range.
    EXPECT_TRUE(ravo::test::everyParameterInRange(processor));
    EXPECT_FALSE(processor.isSuspended());
}

// The labels' places fit six choices: "SAW UP" is index 3, so 3 / 5 = 0.6, and "S&H" is the last,
// 1.0. Non-finite and overflowing volumes fall back to the default, while finite ones past the
// ends clamp to 0 or 1. A taken paste without module attributes restores {0, 1, 2, 3}. Tags match
// in any case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PastedElements,
    ::testing::Values(
        PastedCase{
            "WaveByName", R"(<RAVO_SETTINGS Volume="0.75" LFOWave="SAW UP"/>)", 0.75f, 0.6f, {0, 1, 2, 3}},
        PastedCase{"LowerCaseElementWithModules",
                   R"(<ravo_settings Volume="0.75" Module0="3" Module3="0"/>)",
                   0.75f,
                   0.0f,
                   {3, 1, 2, 0}},
        PastedCase{"EscapedWaveName", R"(<RAVO_SETTINGS LFOWave="S&amp;H"/>)", -1.0f, 1.0f, {0, 1, 2, 3}},
        PastedCase{"NanVolumeUnknownWave",
                   R"(<RAVO_SETTINGS Volume="nan" LFOWave="NO SUCH WAVE"/>)",
                   -1.0f,
                   0.0f,
                   {0, 1, 2, 3}},
        PastedCase{"InfiniteVolumeEmptyWave",
                   R"(<RAVO_SETTINGS Volume="inf" LFOWave=""/>)",
                   -1.0f,
                   0.0f,
                   {0, 1, 2, 3}},
        PastedCase{"MinusInfiniteVolume", R"(<RAVO_SETTINGS Volume="-inf"/>)", -1.0f, 0.0f, {0, 1, 2, 3}},
        PastedCase{"OutOfRangeVolumeAndModules",
                   R"(<RAVO_SETTINGS Volume="7.5" Module1="-1" Module2="300"/>)",
                   1.0f,
                   0.0f,
                   {0, -1, -1, 3}},
        PastedCase{"NegativeVolume", R"(<RAVO_SETTINGS Volume="-2"/>)", 0.0f, 0.0f, {0, 1, 2, 3}},
        PastedCase{"OverflowingVolume", R"(<RAVO_SETTINGS Volume="1e999"/>)", -1.0f, 0.0f, {0, 1, 2, 3}},
        // Not a state element: nothing changes.
        PastedCase{"PresetElement", R"(<RAVO_PRESET Volume="0.75"/>)", 0.3f, 0.2f, {3, 3, 3, 3}},
        PastedCase{"PlainWords", "just some words on the clipboard", 0.3f, 0.2f, {3, 3, 3, 3}},
        PastedCase{"EmptyText", "", 0.3f, 0.2f, {3, 3, 3, 3}}),
    ::testing::PrintToStringParamName());

} // namespace
