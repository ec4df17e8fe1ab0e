// The texts from outside that a host state or a paste keeps beside the sound (the preset
// path, the lock list): at their longest they survive our own save and the next restore,
// and past it they are dropped while the rest of the state still applies, so that a state
// we take never becomes, once saved, one we refuse.
#include "boundary/SafeXml.h"
#include "core/RavoProcessor.h"
#include "core/RavoState.h"
#include "plugin/StateTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Named, as the test files compile in batches that share one unnamed namespace.
namespace outsideText
{
using ravo::test::valuesOf;
namespace state = ravo::state;

juce::MemoryBlock stateOf(RavoProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

juce::MemoryBlock blockOf(const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(element, block);
    return block;
}

bool restore(RavoProcessor& processor, const juce::MemoryBlock& block)
{
    return processor.loadStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// A state that sets one parameter away from its default, with the outside texts given.
std::unique_ptr<juce::XmlElement> stateWith(const juce::String& preset, const juce::String& locks)
{
    auto element = std::make_unique<juce::XmlElement>(state::tagName());
    element->setAttribute("VCFFrequency", 0.25);
    if (preset.isNotEmpty())
        element->setAttribute("Preset", preset);
    if (locks.isNotEmpty())
        element->setAttribute("ParameterLock", locks);
    return element;
}

juce::StringRef twoByteCharacter()
{
    return juce::CharPointer_UTF8("\xc3\xa9");
}

// Each character written back as the longest escape our writer has ("&quot;").
juce::String escapedText(int characters)
{
    return juce::String::repeatedString("\"", characters);
}

juce::String lockList(int names, int nameLength)
{
    juce::StringArray list;
    for (int i = 0; i < names; ++i)
        list.add(
            juce::String::repeatedString(i % 2 == 0 ? juce::StringRef("&") : twoByteCharacter(), nameLength));
    return list.joinIntoString("|");
}

// A path of exactly this many UTF-8 bytes, of two-byte characters and one ASCII one.
juce::String pathOfBytes(int bytes)
{
    return "/" + juce::String::repeatedString(twoByteCharacter(), (bytes - 2) / 2) +
           juce::String::repeatedString("x", 1 + (bytes - 2) % 2);
}

constexpr int readerCapCharacters = 1048300;

struct Kept
{
    const char* name;
    juce::String preset;
    juce::String locks;
};

// Restore, save, restore: the second processor equals the first, and saves the same bytes.
TEST(StateOutsideText, AtItsLongestEachFieldSurvivesSaveAndRestore)
{
    const Kept cases[] = {
        {"PresetPathOfTheLongestPathEscaped", escapedText(state::maximumPresetPathBytes), {}},
        {"PresetPathOfTheLongestPathInTwoByteCharacters", pathOfBytes(state::maximumPresetPathBytes), {}},
        {"EveryParameterLockedByItsLongestName",
         {},
         lockList(state::maximumLockedNames, state::maximumLockedNameLength)},
        {"BothAtOnce", escapedText(state::maximumPresetPathBytes),
         lockList(state::maximumLockedNames, state::maximumLockedNameLength)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RavoProcessor first;
        ASSERT_TRUE(restore(first, blockOf(*stateWith(c.preset, c.locks))));
        EXPECT_EQ(first.getCurrentPreset(), c.preset);
        EXPECT_EQ(first.getParameterLockText(), c.locks);

        const auto saved = stateOf(first);
        RavoProcessor second;
        ASSERT_TRUE(restore(second, saved)) << "our own save is read again";
        EXPECT_EQ(valuesOf(second), valuesOf(first));
        EXPECT_EQ(second.getCurrentPreset(), c.preset);
        EXPECT_EQ(second.getLockedParameters(), first.getLockedParameters());
        EXPECT_EQ(stateOf(second), saved);
    }
}

TEST(StateOutsideText, APastedPresetPathAtItsLongestSurvivesTheHostsSave)
{
    const auto path = escapedText(state::maximumPresetPathBytes);
    RavoProcessor pasted;
    ASSERT_TRUE(state::loadPresetText(pasted, stateWith(path, {})->toString(state::presetFormat())));
    EXPECT_EQ(pasted.getCurrentPreset(), path);

    RavoProcessor restored;
    ASSERT_TRUE(restore(restored, stateOf(pasted)));
    EXPECT_EQ(restored.getCurrentPreset(), path);
    EXPECT_EQ(valuesOf(restored), valuesOf(pasted));
}

// A field past its limit is dropped; the sound still applies (VCF at 25 %), the other
// field stays, and the state saved then is read again.
TEST(StateOutsideText, PastItsLimitAFieldIsDroppedAndTheStateStillApplies)
{
    const auto fine = juce::String("/presets/Warm Pad.qnp");
    const auto fineLocks = juce::String("Volume|VCF Frequency");
    const Kept cases[] = {
        {"PresetPathOneBytePastTheLongestPath", pathOfBytes(state::maximumPresetPathBytes + 1), fineLocks},
        {"PresetPathAtTheReadersCap", juce::String::repeatedString("x", readerCapCharacters), fineLocks},
        {"OneLockMoreThanParameters", fine,
         lockList(state::maximumLockedNames + 1, state::maximumLockedNameLength)},
        {"ALockNameLongerThanANameIs", fine, "Volume|" + juce::String::repeatedString("n", 51)},
        {"LockListAtTheReadersCap", fine,
         juce::String::repeatedString("VCF Frequency|", readerCapCharacters / 14)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto keepsPreset = c.preset == fine;
        const auto block = blockOf(*stateWith(c.preset, c.locks));
        ASSERT_NE(vortel::xmlFromStateBinary(block.getData(), static_cast<int>(block.getSize())), nullptr)
            << "the reader takes the state";

        RavoProcessor processor;
        ASSERT_TRUE(restore(processor, block));
        EXPECT_FLOAT_EQ(processor.getRavoParameters().vcfFrequency->getValue(), 0.25f);
        EXPECT_EQ(processor.getCurrentPreset(), keepsPreset ? fine : juce::String());
        EXPECT_EQ(processor.getParameterLockText(), keepsPreset ? juce::String() : fineLocks);

        RavoProcessor reopened;
        EXPECT_TRUE(restore(reopened, stateOf(processor))) << "what was kept saves as a state read again";
        EXPECT_FLOAT_EQ(reopened.getRavoParameters().vcfFrequency->getValue(), 0.25f);
    }
}

TEST(StateOutsideText, APastedPresetPathPastItsLimitIsDroppedAndTheSoundPasted)
{
    RavoProcessor processor;
    processor.setCurrentPreset("/presets/Before.qnp");
    const auto text = stateWith(juce::String::repeatedString("x", readerCapCharacters), {})->toString();
    ASSERT_TRUE(state::loadPresetText(processor, text));
    EXPECT_FLOAT_EQ(processor.getRavoParameters().vcfFrequency->getValue(), 0.25f);
    EXPECT_EQ(processor.getCurrentPreset(), "");

    RavoProcessor reopened;
    EXPECT_TRUE(restore(reopened, stateOf(processor)));
}
} // namespace outsideText
} // namespace
