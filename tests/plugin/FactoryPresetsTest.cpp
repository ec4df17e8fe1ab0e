// The factory bank: every preset in resources/presets is taken by the processor and
// plays a finite, audible sound; the install step copies the folders beside "Init"
// without replacing the user's own files.
#include "plugin/ProcessorTestSupport.h"
#include "plugin/StateTestSupport.h"
#include "support/PresetInstall.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ravo::test::runPresetInstall;
using ravo::test::ScopedDataFolder;

// RAVO_SOURCE_DIR points the tests at the preset files in the source tree.
const juce::File factoryFolder{juce::String(RAVO_SOURCE_DIR) + "/resources/presets"};

juce::Array<juce::File> factoryPresets()
{
    // Searches subfolders recursively; sorting fixes the order, so a failing preset is always
    // reported in the same place.
    auto files = factoryFolder.findChildFiles(juce::File::findFiles, true, "*.qnp");
    files.sort();
    return files;
}

TEST(FactoryPresets, EveryPresetLoadsAndPlaysAFiniteAudibleSound)
{
    const auto presets = factoryPresets();
    // A lower bound makes a missing or moved folder fail the test instead of letting the loop pass
    // over nothing.
    ASSERT_GE(presets.size(), 30);

    juce::StringArray folders;
    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.getRelativePathFrom(factoryFolder).toStdString());
        // A preset lying directly in the top folder adds the name "presets", which the expected
        // list includes.
        folders.addIfNotAlreadyThere(preset.getParentDirectory().getFileName());

        // A new rig for each preset, so nothing carries over from the previous one.
        ravo::test::ProcessorRig rig;
        auto& processor = rig.proc();
        // A value no factory sound uses, so the load must visibly replace it.
        rig.params().vcfFrequency->setValueNotifyingHost(0.999f);
        processor.loadPreset(preset);
        EXPECT_EQ(processor.getCurrentPreset(), preset.getFullPathName());
        // Still reading the value set above means loadPreset kept the old state.
        EXPECT_NE(rig.params().vcfFrequency->getValue(), 0.999f) << "the preset was refused";
        EXPECT_TRUE(rig.params().bypass->get());
        rig.prepare();

        // A chord held for a second, then released for half a second.
        for (const int note : {48, 55, 60, 64})
            rig.noteOn(note, 100);
        const auto held = rig.render(rig.samples(1.0));
        for (const int note : {48, 55, 60, 64})
            rig.noteOff(note);
        const auto released = rig.render(rig.samples(0.5));

        bool finite = true;
        float peak = 0.0f;
        for (const auto* part : {&held, &released})
            for (const auto x : *part)
            {
                finite = finite && std::isfinite(x);
                peak = std::max(peak, std::abs(x));
            }
        EXPECT_TRUE(finite);
        EXPECT_GT(ravo::test::rms(held, held.size() / 2), 1e-3) << "audible while held";
        EXPECT_LT(peak, 4.0f) << "no runaway level";
    }

    // Sorted ignoring case, so the joined list compares against a fixed string.
    folders.sort(true);
    EXPECT_EQ(folders.joinIntoString(","), "Arpeggios,Basses,Effects,Keys,Leads,Pads,presets");
}

TEST(FactoryPresets, InstallCopiesTheFoldersAndKeepsTheUsersOwnFiles)
{
    ScopedDataFolder data;
    // This file sits at a path the factory loop also visits, so the install meets a name that is
    // already taken.
    const auto users = data.presetsFolder().getChildFile("Pads/Warm Strings.qnp");
    ASSERT_TRUE(users.getParentDirectory().createDirectory());
    ASSERT_TRUE(users.replaceWithText("the user's own"));
    const auto extra = data.presetsFolder().getChildFile("Pads/Mine.qnp");
    // Mine.qnp has no factory counterpart and must survive the install untouched.
    ASSERT_TRUE(extra.replaceWithText("mine"));

    ASSERT_TRUE(runPresetInstall());
    for (const auto& preset : factoryPresets())
    {
        const auto relative = preset.getRelativePathFrom(factoryFolder);
        const auto installed = data.presetsFolder().getChildFile(relative);
        ASSERT_TRUE(installed.existsAsFile()) << relative;
        // The user's file is exempt from the content check, because its own text must remain, as
        // the check after the loop requires.
        if (installed != users)
            EXPECT_TRUE(installed.hasIdenticalContentTo(preset)) << relative;
    }
    EXPECT_EQ(users.loadFileAsString(), "the user's own");
    EXPECT_EQ(extra.loadFileAsString(), "mine");
}
} // namespace
