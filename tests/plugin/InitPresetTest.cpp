// The factory "Init" preset: with it in the presets folder a new processor starts with
// its values and takes them as its defaults; without it (or with a file it refuses) the
// coded defaults are set through every change callback.
#include "core/RavoProcessor.h"
#include "core/RavoState.h"
#include "plugin/StateTestSupport.h"
#include "support/PresetInstall.h"
#include "support/RavoProcessorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using ravo::test::runPresetInstall;
using ravo::test::ScopedDataFolder;

// Builds the path from the RAVO_SOURCE_DIR compile definition, so the tests use the preset shipped
// in the source tree.
const juce::File factoryInit{juce::String(RAVO_SOURCE_DIR) + "/resources/presets/Init.qnp"};

// The normalised value a preset element gives a parameter.
float presetValue(const juce::XmlElement& preset, const juce::RangedAudioParameter& parameter)
{
    // Choice parameters are stored as their label text and converted back through getValueForText.
    // Others are stored as a normalised number. A missing attribute gives -1.0, which is outside 0
    // to 1, so a parameter the preset lacks fails the comparison.
    const auto id = parameter.getParameterID();
    if (dynamic_cast<const vortel::VortelParameterChoice*>(&parameter) != nullptr)
        return parameter.getValueForText(preset.getStringAttribute(id));
    return static_cast<float>(preset.getDoubleAttribute(id, -1.0));
}

juce::String labelOf(const juce::RangedAudioParameter& parameter)
{
    // Gives the parameter's display text for its current value, so choices can be checked by their
    // labels.
    return parameter.getText(parameter.getValue(), 0);
}

TEST(InitPreset, FactoryInitBecomesTheStartingValuesAndTheDefaults)
{
    ScopedDataFolder data;
    ASSERT_TRUE(factoryInit.existsAsFile());
    ASSERT_TRUE(data.presetsFolder().createDirectory());
    ASSERT_TRUE(factoryInit.copyFileTo(data.presetsFolder().getChildFile("Init.qnp")));
    const auto preset = juce::XmlDocument::parse(factoryInit);
    ASSERT_NE(preset, nullptr);

    RavoProcessor processor;
    EXPECT_EQ(processor.getCurrentPreset(), data.presetsFolder().getChildFile("Init.qnp").getFullPathName());
    for (auto* parameter : processor.getRavoParameters().all)
    {
        if (parameter == processor.getRavoParameters().bypass)
            continue; // presets never switch the power
        EXPECT_FLOAT_EQ(parameter->getValue(), presetValue(*preset, *parameter)) << parameter->getName(50);
    }

    // What a musician expects of an init patch.
    const auto& p = processor.getRavoParameters();
    EXPECT_FALSE(p.monophonic->get());
    EXPECT_EQ(labelOf(*p.octave), "NORMAL");
    EXPECT_GE(labelOf(*p.voices).getIntValue(), 16);
    EXPECT_TRUE(p.dcoSaw->get());
    EXPECT_FALSE(p.dcoPulse->get());
    EXPECT_TRUE(p.chorus1->get());
    EXPECT_FALSE(p.chorus2->get());
    EXPECT_GE(p.vcfFrequency->getValue(), 0.7f);
    EXPECT_GT(p.vcfEnvelope->getValue(), 0.0f);
    EXPECT_LE(p.vcfEnvelope->getValue(), 0.3f);
    EXPECT_LE(p.env1Release->getValue(), 0.4f);
    EXPECT_TRUE(p.bypass->get());

    // Every default equals the starting value, so the preset's values became the defaults.
    for (auto* parameter : processor.getRavoParameters().all)
        EXPECT_EQ(parameter->getDefaultValue(), parameter->getValue()) << parameter->getName(50);

    // A double-click returns a knob to its "Init" value.
    const auto initFrequency = p.vcfFrequency->getValue();
    // Moving the knob away and then setting it to its default must bring back the preset's value.
    p.vcfFrequency->setValueNotifyingHost(0.1f);
    p.vcfFrequency->setValueNotifyingHost(p.vcfFrequency->getDefaultValue());
    EXPECT_EQ(p.vcfFrequency->getValue(), initFrequency);
}

TEST(InitPreset, InstallPutsItWhereTheProcessorLooksAndKeepsTheUsersOwn)
{
    ScopedDataFolder data;
    ASSERT_TRUE(runPresetInstall());
    const auto installed = vortel::GlobalSettings().getPresetsFolder().getChildFile("Init.qnp");
    ASSERT_TRUE(installed.existsAsFile());
    EXPECT_TRUE(installed.hasIdenticalContentTo(factoryInit));

    RavoProcessor processor;
    EXPECT_EQ(processor.getCurrentPreset(), installed.getFullPathName());
    EXPECT_TRUE(processor.getRavoParameters().chorus1->get());

    // Once the user has replaced the file, a second install leaves their content as it is.
    ASSERT_TRUE(installed.replaceWithText("the user's own"));
    ASSERT_TRUE(runPresetInstall());
    EXPECT_EQ(installed.loadFileAsString(), "the user's own");
}

TEST(InitPreset, MissingOrRefusedInitSetsTheCodedDefaultsThroughTheCallbacks)
{
    // A null pointer means no file is written. The empty text, the cut-short element and the plain
    // text are files the processor refuses.
    for (const char* content :
         {static_cast<const char*>(nullptr), "", "<RAVO_SETTINGS Volume=", "not a preset"})
    {
        ScopedDataFolder data;
        if (content != nullptr)
        {
            ASSERT_TRUE(data.presetsFolder().createDirectory());
            ASSERT_TRUE(data.presetsFolder().getChildFile("Init.qnp").replaceWithText(content));
        }

        RavoProcessor processor;
        for (auto* parameter : processor.getRavoParameters().all)
            EXPECT_EQ(parameter->getValue(), parameter->getDefaultValue()) << parameter->getName(50);
        // The monophonic default stays at or above 0.5, its coded value, rather than anything
        // taken from a refused file.
        EXPECT_FALSE(processor.getRavoParameters().monophonic->getDefaultValue() < 0.5f)
            << "the coded default stays";
        // The flag shows that the defaults were applied through the change callbacks, not just
        // stored.
        EXPECT_TRUE(RavoProcessorTestAccess::parametersChanged(processor).load())
            << (content == nullptr ? "no file" : content);
    }
}
} // namespace
