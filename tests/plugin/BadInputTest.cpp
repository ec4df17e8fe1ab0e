// Content from outside (host state blocks, preset files, clipboard text and settings
// files) that no program of ours writes: it never crashes or hangs, never leaves a
// parameter outside its range, and what cannot be read changes nothing.
#include "core/GlobalSettings.h"
#include "core/RavoProcessor.h"
#include "core/RavoState.h"
#include "plugin/StateTestSupport.h"
#include "support/HostileXml.h"
#include "support/XmlReaders.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace
{
using ravo::test::everyParameterInRange;
using ravo::test::ScopedDataFolder;
using ravo::test::stateBlockOf;
using ravo::test::valuesOf;

juce::String repeated(const std::string& text, int times)
{
    std::string result;
    result.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        result += text;
    return juce::String(result);
}

// Documents a reader must refuse as a whole.
std::vector<juce::String> unreadableDocuments()
{
    return {
        "",
        "\x01\x02\x03 binary \xff\xfe",
        "<RAVO_SETTINGS Volume=\"0.9\"",                 // truncated
        "<RAVO_SETTINGS Volume=\"0.9\"/> RAVO_SETTINGS", // text after the element
        "<RAVO_SETTINGS Volume=\"0.9\" ",                // cut inside the element
        "<RAVO_PRESET Volume=\"0.9\"/>",                 // another tag
        // Entities that expand without end, or into themselves.
        "<!DOCTYPE RAVO_SETTINGS [<!ENTITY a \"&a;&a;\">]><RAVO_SETTINGS Volume=\"&a;\"/>",
        "<!DOCTYPE RAVO_SETTINGS SYSTEM \"/etc/passwd\"><RAVO_SETTINGS Preset=\"&x;\"/>",
        // Deep nesting that would exhaust the parser's stack.
        "<RAVO_SETTINGS Volume=\"0.9\">" + repeated("<a>", 200000) + "</RAVO_SETTINGS>",
        // Characters cut short inside an attribute value.
        juce::String::fromUTF8("<ravo_settings LFOWave=\"S&am\xc3\xc3\xc3\xc3\xc3\xc3p;H\"/>"),
        // A processing instruction followed by text inside the element, on which the
        // framework's parser never returns.
        "<RAVO_SETTINGS Volume=\"0.9\">e LLOW<?xml version=\"1.0\"?>\r\ntext<a/></RAVO_SETTINGS>",
        "<ravo_>e\"inf\" LLOW<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\nduleq=\"0\" M "
        "/>odule0=\"1\"/>\r\n",
        // An attribute beyond any size the program writes.
        "<RAVO_SETTINGS Volume=\"0.9\" Preset=\"" + repeated("x", 2 * 1024 * 1024) + "\"/>",
    };
}

// Elements that are read, with every value unusable or out of range.
const juce::String hostileElement =
    R"(<RAVO_SETTINGS LFORate="nan" LFOWave="&#1;&#2;" DCOPulse="1e308" DCOSaw="-1e308" Volume="inf"
                      VCFFrequency="-inf" Voices="999" Octave="-7" Bypass="42" Module0="2147483648"
                      Module1="-99999999999999999999" Preset=")" +
    repeated("p", 100000) + R"(" ParameterLock="|||Volume|"
                      MidiLearnVCFFrequency="1000" MidiLearnVolume="-7" Page="99" Envelope="-4"/>)";

void writeInt32(void* destination, juce::uint32 value)
{
    auto* bytes = static_cast<juce::uint8*>(destination);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<juce::uint8>(value >> (8 * i));
}

class BadInput : public ::testing::Test
{
protected:
    ScopedDataFolder data;
    RavoProcessor processor;

    void expectUnchanged(const std::vector<float>& before, const juce::String& what)
    {
        EXPECT_EQ(valuesOf(processor), before) << what.substring(0, 80);
        EXPECT_FALSE(processor.isSuspended());
    }
};

TEST_F(BadInput, UnreadableStateBlocksPresetsAndClipboardTextChangeNothing)
{
    processor.setPanelPage(1);
    processor.setMidiLearnController(3, 9);
    const auto before = valuesOf(processor);
    const auto presetFile = data.folder.getChildFile("bad.qnp");

    for (const auto& document : unreadableDocuments())
    {
        const auto block = stateBlockOf(document);
        processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        expectUnchanged(before, document);

        ravo::state::loadPresetText(processor, document);
        expectUnchanged(before, document);

        // The marker up front lets every file past the first check.
        ASSERT_TRUE(presetFile.replaceWithText("<!-- RAVO_SETTINGS -->" + document));
        processor.loadPreset(presetFile);
        expectUnchanged(before, document);
    }
    EXPECT_EQ(processor.getPanelPage(), 1);
    EXPECT_EQ(processor.getMidiLearnController(3), 9);
}

TEST_F(BadInput, MalformedStateBlocksChangeNothing)
{
    const auto before = valuesOf(processor);
    juce::MemoryBlock valid;
    processor.getStateInformation(valid);

    // Every truncation of a valid block, and headers that promise more than they hold.
    for (size_t size = 0; size < valid.getSize(); size += 97)
        processor.setStateInformation(valid.getData(), static_cast<int>(size));
    processor.setStateInformation(nullptr, 1000);
    processor.setStateInformation(valid.getData(), -5);

    auto lying = valid;
    writeInt32(juce::addBytesToPointer(lying.getData(), 4), 0x7fffffff);
    processor.setStateInformation(lying.getData(), 64);
    writeInt32(juce::addBytesToPointer(lying.getData(), 4), 0x80000000u);
    processor.setStateInformation(lying.getData(), static_cast<int>(lying.getSize()));

    juce::Random random(1234);
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock noise(static_cast<size_t>(random.nextInt(600)));
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        if (i % 2 == 0 && noise.getSize() >= 4)
            writeInt32(noise.getData(), 0x21324356);
        processor.setStateInformation(noise.getData(), static_cast<int>(noise.getSize()));
    }
    EXPECT_TRUE(everyParameterInRange(processor));
    EXPECT_FALSE(processor.isSuspended());
    // Truncations that still parse are refused too: a cut element is no element.
    EXPECT_EQ(valuesOf(processor), before);
}

TEST_F(BadInput, StateLoadTellsWhetherTheBlockWasAStateOfOurs)
{
    // A sound of its own, so that a refused block visibly leaves every part of it alone.
    auto& p = processor.getRavoParameters();
    p.vcfFrequency->setValueNotifyingHost(0.37f);
    processor.getModuleOrder().setAll(3, 2, 1, 0);
    processor.setPanelPage(2);
    processor.setEnvelopePage(1);
    processor.setMidiLearnController(17, 74);
    processor.setLockedParameters({"Volume"});
    processor.setCurrentPreset("/presets/Mine.qnp");
    juce::MemoryBlock real;
    processor.getStateInformation(real);
    const auto before = valuesOf(processor);

    juce::MemoryBlock headerOnly;
    {
        juce::MemoryOutputStream out(headerOnly, false);
        out.writeInt(0x21324356);
        out.writeInt(500);
    }
    const juce::MemoryBlock firstHalf(real.getData(), real.getSize() / 2);
    // Everything but the element's closing "/>" and the terminating zero.
    const juce::MemoryBlock lastBracketMissing(real.getData(), real.getSize() - 3);
    juce::MemoryBlock junk(300);
    juce::Random(29).fillBitsRandomly(junk.getData(), junk.getSize());
    const juce::String otherPlugin = "<OTHER_SYNTH_STATE Volume=\"0.9\" Module0=\"3\"/>";
    const juce::String ourText = "<RAVO_SETTINGS Volume=\"0.9\"/>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    const Case refused[] = {
        {"an empty block", {}},
        {"junk bytes", junk},
        {"another plug-in's XML in a state block", stateBlockOf(otherPlugin)},
        {"another plug-in's XML as bare text",
         juce::MemoryBlock(otherPlugin.toRawUTF8(), otherPlugin.getNumBytesAsUTF8())},
        {"our element as bare text without the header",
         juce::MemoryBlock(ourText.toRawUTF8(), ourText.getNumBytesAsUTF8())},
        {"a header with no body", headerOnly},
        {"a header with only the XML declaration",
         stateBlockOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")},
        {"the first half of a real state", firstHalf},
        {"a real state without its last bytes", lastBracketMissing},
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(processor.loadStateInformation(c.block.getData(), static_cast<int>(c.block.getSize())));
        expectUnchanged(before, c.what);
        juce::MemoryBlock after;
        processor.getStateInformation(after);
        EXPECT_EQ(after, real) << "the pages, order, bindings, locks and preset path stay as they were";
    }
    EXPECT_FALSE(processor.loadStateInformation(nullptr, 100));

    // A whole state of ours loads, an old one without the host extras too.
    p.vcfFrequency->setValueNotifyingHost(0.8f);
    EXPECT_TRUE(processor.loadStateInformation(real.getData(), static_cast<int>(real.getSize())));
    EXPECT_EQ(valuesOf(processor), before);
    const auto old = stateBlockOf(ourText);
    EXPECT_TRUE(processor.loadStateInformation(old.getData(), static_cast<int>(old.getSize())));
    EXPECT_NEAR(p.volume->getValue(), 0.9f, 1e-6f);
}

TEST_F(BadInput, HostileValuesFallBackOrAreHeldInRange)
{
    const auto block = stateBlockOf(hostileElement);
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));

    EXPECT_TRUE(everyParameterInRange(processor));
    const auto& p = processor.getRavoParameters();
    EXPECT_EQ(p.lfoRate->getValue(), p.lfoRate->getDefaultValue());
    EXPECT_EQ(p.volume->getValue(), p.volume->getDefaultValue());
    EXPECT_EQ(p.vcfFrequency->getValue(), p.vcfFrequency->getDefaultValue());
    EXPECT_EQ(p.dcoPulse->getValue(), 1.0f);
    EXPECT_EQ(p.dcoSaw->getValue(), 0.0f);
    EXPECT_EQ(p.bypass->getValue(), 1.0f);
    // Held to the range of int, kept as read, and naming no effect.
    EXPECT_EQ(processor.getModuleOrder().get(0), std::numeric_limits<int>::max());
    EXPECT_EQ(processor.getModuleOrder().get(1), std::numeric_limits<int>::min());
    EXPECT_EQ(processor.getModuleOrder().get(2), 2);
    EXPECT_EQ(processor.getModuleOrder().load(), (std::array<int, 4>{-1, -1, 2, 3}));
    EXPECT_EQ(processor.getMidiLearnController(17), -1);
    EXPECT_EQ(processor.getPanelPage(), 2);
    EXPECT_EQ(processor.getEnvelopePage(), 0);
    EXPECT_EQ(processor.getLockedParameters(), juce::StringArray({"", "", "", "Volume", ""}));
    // Longer than any path: dropped, so that the state saves as one that is read again.
    EXPECT_EQ(processor.getCurrentPreset(), "");
}

// A lock list is split at its separators only, names outside ASCII whole; the longest
// list a state keeps (one name a parameter) comes back name for name, and a run of
// separators as long as the reader takes, split in one walk (finding each "|" from the
// text's start took minutes), holds more names than locks ever do and is dropped.
TEST_F(BadInput, LockListsAreSplitWholeAtEveryLength)
{
    const auto longestKept = std::string(ravo::state::maximumLockedNames - 1, '|');
    juce::StringArray emptyNames;
    for (size_t i = 0; i <= longestKept.size(); ++i)
        emptyNames.add({});
    const auto u = [](const char* text) { return juce::String::fromUTF8(text); };

    const struct
    {
        juce::String text;
        juce::StringArray names;
    } cases[] = {
        {u("\xc3\xa9|Volume||\xe2\x82\xac\xf0\x9f\x8e\xb9|"),
         {u("\xc3\xa9"), "Volume", "", u("\xe2\x82\xac\xf0\x9f\x8e\xb9"), ""}},
        {longestKept, emptyNames},
        {juce::String(std::string(1000000, '|')), {}},
    };
    for (const auto& c : cases)
    {
        const auto block = stateBlockOf("<RAVO_SETTINGS ParameterLock=\"" + c.text + "\"/>");
        ASSERT_TRUE(processor.loadStateInformation(block.getData(), static_cast<int>(block.getSize())));
        EXPECT_TRUE(processor.getLockedParameters() == c.names);
        EXPECT_EQ(processor.getParameterLockText(), c.names.joinIntoString("|"));
    }
}

TEST_F(BadInput, UnreadableSettingsFilesGiveEveryDefault)
{
    vortel::GlobalSettings store;
    auto documents = unreadableDocuments();
    documents.push_back("<RAVO_GLOBAL_SETTINGS WindowSize=\"nan\" MIDIchannel=\"-99999999999\" "
                        "BackgroundNoise=\"2147483648\" SoftClip=\"\"/>");

    for (const auto& document : documents)
    {
        ASSERT_TRUE(store.getProductSettingsFile().replaceWithText(document));
        ASSERT_TRUE(store.getGlobalSettingsFile().replaceWithText(document));

        RavoProcessor reader;
        EXPECT_EQ(reader.getWindowSize(), 1.0) << document.substring(0, 80);
        EXPECT_EQ(reader.getMidiChannel(), -1);
        EXPECT_FALSE(reader.isSoftClipOn());
        EXPECT_GE(reader.getBackgroundNoise(), 0);
        EXPECT_LE(reader.getBackgroundNoise(), 6);
        EXPECT_EQ(reader.getBrightness(), 0.0f);
        EXPECT_FALSE(reader.isLeftHandedMouse());

        // A save afterwards writes a readable file again.
        EXPECT_TRUE(reader.saveWindowSettings());
        EXPECT_NE(juce::XmlDocument::parse(store.getProductSettingsFile()), nullptr);
    }
}
// Each reader refuses the shapes that hold more than any document of ours (attributes,
// names, elements, depth), at the largest size it takes, and reads those that are only
// large, references spelt long among them.
TEST_F(BadInput, EveryReaderRefusesShapesBeyondOurDocuments)
{
    for (const auto& reader : ravo::test::pluginXmlReaders(processor, data.folder))
    {
        for (const auto& shape : ravo::test::hostileXmlShapes(reader.rootTag, reader.marker, reader.sizeCap))
        {
            EXPECT_EQ(reader.prepare(shape.text)(), !shape.refused) << reader.name << ": " << shape.name;
            EXPECT_TRUE(everyParameterInRange(processor));
            EXPECT_FALSE(processor.isSuspended());
        }
    }
}

TEST_F(BadInput, TheLargestDocumentsOfOursAreStillRead)
{
    // A state with every parameter learned and locked and a path written with a
    // reference for each character.
    const auto state = ravo::test::largestState(processor);
    RavoProcessor restored;
    ASSERT_TRUE(restored.loadStateInformation(state.getData(), static_cast<int>(state.getSize())));
    EXPECT_EQ(restored.getCurrentPreset(), ravo::test::longestPath());
    EXPECT_EQ(restored.getLockedParameters().size(), MidiLearnTable::size);
    EXPECT_EQ(restored.getMidiLearnController(MidiLearnTable::size - 1), (MidiLearnTable::size - 1) % 128);

    // A maker-wide file shared with other products, with many keys of theirs and one of
    // ours in another case: every key is kept, sorted.
    juce::String wide("<QUENLOR_GLOBAL_SETTINGS QN-LHMouse=\"1\"");
    for (int i = 999; i >= 0; --i)
        wide << " Other-" << i << "=\"" << ravo::test::longestPath().substring(0, 40) << "&amp;" << i << "\"";
    wide << " qn-lhmouse=\"2\"/>";
    ASSERT_TRUE(data.globalFile().getParentDirectory().createDirectory());
    ASSERT_TRUE(data.globalFile().replaceWithData(wide.toRawUTF8(), wide.getNumBytesAsUTF8()));
    vortel::GlobalSettings store;
    const auto* global = store.loadGlobal();
    ASSERT_EQ(global->getNumAttributes(), 1002);
    EXPECT_EQ(global->getAttributeName(0), "Other-0");
    EXPECT_EQ(global->getAttributeName(1), "Other-1");
    EXPECT_EQ(global->getAttributeName(2), "Other-10");
    EXPECT_EQ(global->getStringAttribute("Other-7"), ravo::test::longestPath().substring(0, 40) + "&7");
    EXPECT_EQ(global->getAttributeName(1000), "QN-LHMouse");
    EXPECT_EQ(global->getAttributeName(1001), "qn-lhmouse");
    EXPECT_TRUE(store.getGlobalBool("QN-LHMouse", false));
}
} // namespace
