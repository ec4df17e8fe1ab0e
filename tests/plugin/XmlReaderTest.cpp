// The one reader of XML from outside (boundary/SafeXml.h): every reader refuses what it must
// without reading past its bytes, takes a byte-order mark, reads every document the
// product writes as the framework's parser does, and takes again, equal, whatever it took
// once it is saved by our writers.
#include "boundary/SafeXml.h"
#include "core/GlobalSettings.h"
#include "core/RavoProcessor.h"
#include "core/RavoState.h"
#include "plugin/StateTestSupport.h"
#include "support/XmlReaders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using ravo::test::ScopedDataFolder;
using ravo::test::stateBlockOf;
using ravo::test::valuesOf;

std::string repeated(const std::string& slice, size_t times)
{
    std::string text;
    text.reserve(slice.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += slice;
    return text;
}

juce::String fromUtf8(const std::string& bytes)
{
    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

std::unique_ptr<juce::XmlElement> read(const std::string& bytes)
{
    return vortel::parseXmlBytesSafely(bytes.data(), bytes.size());
}

// The element written as each of our writers writes it, and read again: a description of
// the first writer whose text is refused or read as another element, or an empty text.
std::string failedRoundTrip(const juce::XmlElement& element)
{
    const std::pair<const char*, juce::XmlElement::TextFormat> formats[] = {
        {"preset", ravo::state::presetFormat()},
        {"settings file", vortel::GlobalSettings::fileFormat()},
        {"standalone properties", {}},
        {"one line", juce::XmlElement::TextFormat().singleLine()},
    };
    for (const auto& [name, format] : formats)
    {
        juce::MemoryOutputStream out;
        element.writeTo(out, format);
        const auto again = vortel::parseXmlBytesSafely(out.getData(), out.getDataSize());
        if (again == nullptr || !again->isEquivalentTo(&element, false))
            return std::string(name) + (again == nullptr ? " text refused" : " text read otherwise");
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(element, block);
    const auto again = vortel::xmlFromStateBinary(block.getData(), static_cast<int>(block.getSize()));
    if (again == nullptr || !again->isEquivalentTo(&element, false))
        return "host state block";
    return {};
}

// The largest count for which the document is taken (the reader refuses the next).
size_t largestTaken(const std::function<std::string(size_t)>& document)
{
    size_t low = 1, high = 2;
    while (read(document(high)) != nullptr)
        low = high, high *= 2;
    while (high - low > 1)
    {
        const auto middle = low + (high - low) / 2;
        (read(document(middle)) != nullptr ? low : high) = middle;
    }
    return low;
}

class XmlReader : public ::testing::Test
{
protected:
    ScopedDataFolder data;
    RavoProcessor processor;
};

// The shapes each reader refused or took wrongly: bytes ending in a cut-short character
// (the check read past them), a byte-order mark (refused, though editors write one and
// the render tool took it), references to no Unicode character (taken, giving text that
// is not UTF-8), and an attribute given twice, which XML forbids (taken).
TEST_F(XmlReader, EveryReaderTakesAByteOrderMarkAndRefusesWhatIsNotXml)
{
    struct Case
    {
        const char* what;
        std::string before, inside, after;
        bool taken;
    };
    const Case cases[] = {
        {"a byte-order mark", "\xef\xbb\xbf", "", "", true},
        {"the last character in Unicode", "", " Extra=\"&#x10FFFF;&#1114111;\"", "", true},
        {"a cut-short character after the element", "", "", "\xe0\x3e", false},
        {"a cut-short character at the end of a value", "", " Extra=\"\xe0\x3e\"", "", false},
        {"a UTF-16 byte-order mark", "\xff\xfe", "", "", false},
        {"a surrogate", "", " Extra=\"&#xD800;\"", "", false},
        {"a surrogate in decimal", "", " Extra=\"&#57343;\"", "", false},
        {"past the last character in Unicode", "", " Extra=\"&#x110000;\"", "", false},
        {"a reference past 32 bits", "", " Extra=\"&#xFFFFFFFF;\"", "", false},
        {"a reference to zero", "", " Extra=\"&#0;\"", "", false},
        {"an attribute given twice", "", " Extra=\"1\" Other=\"\" Extra=\"1\"", "", false},
        {"attributes whose names differ in case", "", " Extra=\"1\" extra=\"1\"", "", true},
    };

    for (const auto& reader : ravo::test::pluginXmlReaders(processor, data.folder))
    {
        for (const auto& c : cases)
        {
            const auto document = c.before + "<" + reader.rootTag + reader.marker + c.inside + "/>" + c.after;
            // The bytes as they are: the framework's other conversions would mend them.
            EXPECT_EQ(reader.prepare(fromUtf8(document))(), c.taken) << reader.name << ": " << c.what;
        }
    }
}

TEST_F(XmlReader, EveryEntryPointReadsTheTrueLengthOfItsBytes)
{
    // A valid preset, then a character whose first byte announces two more.
    const auto preset = ravo::state::createPresetText(processor).toStdString();
    ASSERT_NE(read(preset), nullptr);
    const auto cut = preset + "\xe0\x3e";
    EXPECT_EQ(read(cut), nullptr);
    EXPECT_EQ(vortel::parseXmlSafely(fromUtf8(cut)), nullptr);
    const auto block = stateBlockOf(fromUtf8(cut));
    EXPECT_EQ(vortel::xmlFromStateBinary(block.getData(), static_cast<int>(block.getSize())), nullptr);
    const auto file = data.folder.getChildFile("cut.qnp");
    ASSERT_TRUE(data.folder.createDirectory());
    ASSERT_TRUE(file.replaceWithData(cut.data(), cut.size()));
    EXPECT_EQ(vortel::parseXmlFileSafely(file), nullptr);
    // A cut copy of the bytes, with nothing after them, as a fuzzer gives them.
    std::vector<char> exact(cut.begin(), cut.end());
    EXPECT_EQ(vortel::parseXmlBytesSafely(exact.data(), exact.size()), nullptr);
}

// Every limit is counted on what is built: the document at each limit, spelt in the way
// that costs the writer the most, is taken and, saved by each of our writers, taken again
// and equal; one more of the same is refused.
TEST_F(XmlReader, WhatIsTakenAtEachLimitIsTakenAgainOnceSaved)
{
    const auto attributes = [](size_t count, const std::string& value)
    {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"" + value + "\"";
        return text;
    };
    const auto nested = [](size_t depth)
    { return repeated("<e x=\"&#10;&#13;\">", depth - 1) + "<e/>" + repeated("</e>", depth - 1); };

    struct Case
    {
        const char* what;
        std::function<std::string(size_t)> document;
        size_t limit; // 0: the largest count taken, found by the reader
    };
    const Case cases[] = {
        {"attributes of one element", [&](size_t n) { return "<R" + attributes(n, "&lt;&#233;\t") + "/>"; },
         static_cast<size_t>(vortel::maximumXmlAttributesPerElement)},
        {"attributes in all",
         [&](size_t n)
         {
             const auto each = n / 4;
             return "<R" + attributes(n - 3 * each, "&quot;") + ">" +
                    repeated("<e" + attributes(each, ">") + "/>", 3) + "</R>";
         },
         static_cast<size_t>(vortel::maximumXmlAttributes)},
        {"elements", [](size_t n) { return "<R>" + repeated("<e>&#xE9;</e>", n - 1) + "</R>"; },
         static_cast<size_t>(vortel::maximumXmlTags)},
        {"depth", nested, static_cast<size_t>(vortel::maximumXmlDepth)},
        {"name length", [](size_t n) { return "<R " + std::string(n, 'n') + "=\"\"/>"; },
         static_cast<size_t>(vortel::maximumXmlNameLength)},
        {"a value of \"\xc3\xa9\"",
         [](size_t n) { return "<R Preset=\"" + repeated("\xc3\xa9", n) + "\"/>"; }, 0},
        {"a value of \">\"", [](size_t n) { return "<R Preset=\"" + std::string(n, '>') + "\"/>"; }, 0},
        {"a value of line ends", [](size_t n) { return "<R Preset='" + repeated("\r\n", n) + "'/>"; }, 0},
        {"a value of the last character",
         [](size_t n) { return "<R Preset=\"" + repeated("\xf4\x8f\xbf\xbf", n) + "\"/>"; }, 0},
        {"a value of a control character",
         [](size_t n) { return "<R Preset=\"" + std::string(n, '\x7f') + "\"/>"; }, 0},
        {"a plain value", [](size_t n) { return "<R Preset=\"" + std::string(n, 'v') + "\"/>"; }, 0},
        {"text of references", [](size_t n) { return "<R><e/>" + repeated("&amp;", n) + "</R>"; }, 0},
        {"text of line ends, comments and character data",
         [](size_t n) { return "<R>" + repeated("\r\nx<!-- c --><![CDATA[<\r]]>", n) + "</R>"; }, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto limit = c.limit != 0 ? c.limit : largestTaken(c.document);
        const auto element = read(c.document(limit));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(failedRoundTrip(*element), "");
        EXPECT_EQ(read(c.document(limit + 1)), nullptr);
        // The size limit holds what the writer writes, not the spelling: a document of
        // its size is far larger than those we write.
        if (c.limit == 0)
            EXPECT_GT(c.document(limit).size() * 10, vortel::maximumXmlBytes);
    }
}

// The framework's pool of strings tells nobody how many it holds: its private list is
// reached, for this test only, through an explicit instantiation.
struct PoolStringsTag
{
};
struct PoolLockTag
{
};
template <auto member, typename Tag> struct PoolAccess
{
    friend auto& memberOf(juce::StringPool& pool, Tag) { return pool.*member; }
};
template struct PoolAccess<&juce::StringPool::strings, PoolStringsTag>;
template struct PoolAccess<&juce::StringPool::lock, PoolLockTag>;
auto& memberOf(juce::StringPool& pool, PoolStringsTag);
auto& memberOf(juce::StringPool& pool, PoolLockTag);

int pooledStrings()
{
    auto& pool = juce::StringPool::getGlobalPool();
    const juce::ScopedLock held(memberOf(pool, PoolLockTag{}));
    return memberOf(pool, PoolStringsTag{}).size();
}

// Every name read becomes a string of the framework's pool, which takes each new one in
// time growing with those it holds and lets go of those nothing uses only every 30 seconds:
// documents of new names read one after another must not leave theirs for the next.
TEST_F(XmlReader, DocumentsOfNewNamesDoNotGrowThePoolOfNames)
{
    constexpr int names = 200;
    const auto document = [](int number)
    {
        std::string text = "<R";
        for (int i = 0; i < names; ++i)
            text += " d" + std::to_string(number) + "_" + std::to_string(i) + "=\"\"";
        return text + "/>";
    };
    ASSERT_NE(read(document(0)), nullptr);
    const auto afterOne = pooledStrings();
    for (int number = 1; number < 10; ++number)
        ASSERT_NE(read(document(number)), nullptr);
    // The processor's own threads may pool a few names meanwhile; the nine documents
    // brought 1,800.
    EXPECT_LT(pooledStrings() - afterOne, names);
}

// The maker-wide file is shared with the maker's other products: a value of theirs that
// the framework's writer spells three times as long (6,000 "é") or four times (">") is
// kept through our save, and so are the other keys.
TEST_F(XmlReader, TheMakerWideFileKeepsLongValuesOfOtherProductsThroughASave)
{
    const auto accents = repeated("\xc3\xa9", 6000);
    const auto brackets = std::string(6000, '>');
    const auto text = "<QUENLOR_GLOBAL_SETTINGS Other-A=\"" + accents + "\" Other-B=\"" +
                      repeated("&gt;", 6000) + "\" QN-LHMouse=\"1\" Other-C=\"kept\"/>";
    ASSERT_TRUE(data.settingsFolder().createDirectory());
    ASSERT_TRUE(data.globalFile().replaceWithData(text.data(), text.size()));

    for (int save = 0; save < 2; ++save)
    {
        vortel::GlobalSettings store;
        ASSERT_TRUE(store.getGlobalBool("QN-LHMouse", false) == (save == 0));
        store.setGlobalInt("QN-LHMouse", save == 0 ? 0 : 1);
        store.saveGlobal();
    }

    vortel::GlobalSettings store;
    const auto* global = store.loadGlobal();
    EXPECT_EQ(global->getStringAttribute("Other-A"), fromUtf8(accents));
    EXPECT_EQ(global->getStringAttribute("Other-B"), fromUtf8(brackets));
    EXPECT_EQ(global->getStringAttribute("Other-C"), "kept");
    EXPECT_TRUE(store.getGlobalBool("QN-LHMouse", false));
}

// A host state whose preset path the writer spells long is restored after a save.
TEST_F(XmlReader, AStateWithALongSpeltPathIsRestoredAfterASave)
{
    processor.getRavoParameters().vcfFrequency->setValueNotifyingHost(0.37f);
    auto element = ravo::state::createStateXml(processor);
    element->setAttribute("Preset",
                          fromUtf8(repeated("\xc3\xa9", 6000)) + juce::String(std::string(6000, '>')));
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*element, block);
    ASSERT_TRUE(processor.loadStateInformation(block.getData(), static_cast<int>(block.getSize())));

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    RavoProcessor restored;
    ASSERT_TRUE(restored.loadStateInformation(saved.getData(), static_cast<int>(saved.getSize())));
    EXPECT_EQ(valuesOf(restored), valuesOf(processor));
    EXPECT_EQ(restored.getCurrentPreset(), processor.getCurrentPreset());
}

// Every document the product has written reads as the framework's own parser reads it:
// the factory bank, states, presets and settings files written now. (The fuzzers compare
// the two parsers on every document ours takes, their seeds among them.)
TEST_F(XmlReader, ReadsEveryDocumentOfOursAsTheFrameworkDoes)
{
    std::vector<std::pair<juce::String, juce::String>> documents;
    const auto add = [&](const juce::String& what, const juce::String& text)
    { documents.emplace_back(what, text); };
    const juce::File source(RAVO_SOURCE_DIR);
    for (const auto& file :
         source.getChildFile("resources/presets").findChildFiles(juce::File::findFiles, true, "*.qnp"))
        add(file.getFileName(), file.loadFileAsString());

    // States and presets of many sounds, with the extras a host state carries.
    juce::Random random(7);
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 20; ++i)
    {
        for (auto* parameter : processor.getRavoParameters().all)
            parameter->setValueNotifyingHost(random.nextFloat());
        processor.setCurrentPreset("/home/\xe2\x80\x9cme\xe2\x80\x9d/Presets/Sound & <" + juce::String(i) +
                                   ">.qnp");
        add("preset " + juce::String(i), ravo::state::createPresetText(processor));
        states.emplace_back();
        processor.getStateInformation(states.back());
    }
    states.push_back(ravo::test::largestState(processor));

    // Both settings files as the store writes them.
    {
        vortel::GlobalSettings store;
        store.setGlobalInt("QN-LHMouse", 1);
        store.setNotificationsServer("https://example.invalid/news?a=1&b=\"2\"");
        store.saveGlobal();
        store.setProductDouble("WindowSize", 1.25);
        store.setProductInt("MIDIchannel", 16);
        ASSERT_TRUE(store.saveProduct());
        add("maker-wide settings", store.getGlobalSettingsFile().loadFileAsString());
        add("product settings", store.getProductSettingsFile().loadFileAsString());
    }
    // A properties file as the standalone program's framework writes it: text, a state
    // and an element among its values.
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        const auto file = data.folder.getChildFile("RAVO.settings");
        juce::PropertiesFile settings(file, options);
        settings.setValue("filterState", states.back().toBase64Encoding());
        settings.setValue("lastStateFile", ravo::test::longestPath());
        juce::XmlElement setup("DEVICESETUP");
        setup.setAttribute("audioOutputDeviceName", "Built-in Audio \"Analog\" Stereo");
        setup.createNewChildElement("MIDIINPUT")->setAttribute("name", "USB MIDI <1>");
        settings.setValue("audioSetup", &setup);
        ASSERT_TRUE(settings.save());
        add("standalone properties", file.loadFileAsString());
    }

    for (const auto& [what, text] : documents)
    {
        SCOPED_TRACE(what);
        const auto ours = vortel::parseXmlSafely(text);
        const auto framework = juce::XmlDocument::parse(text);
        ASSERT_NE(framework, nullptr);
        ASSERT_NE(ours, nullptr);
        EXPECT_TRUE(ours->isEquivalentTo(framework.get(), false));
    }
    for (const auto& state : states)
    {
        const auto ours = vortel::xmlFromStateBinary(state.getData(), static_cast<int>(state.getSize()));
        const auto framework =
            juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
        ASSERT_NE(framework, nullptr);
        ASSERT_NE(ours, nullptr);
        EXPECT_TRUE(ours->isEquivalentTo(framework.get(), false));
    }
}
} // namespace
