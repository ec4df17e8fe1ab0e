// The preset bar's actions on a real processor and preset box: a saved preset is listed,
// ticked and loads back; delete removes only a regular preset file inside the presets
// folder and refuses every other path.
#include "editor/PresetBarActions.h"
#include "plugin/StateTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using ravo::test::ScopedDataFolder;

struct Bar
{
    Bar()
    {
        // The folder is made before the processor and the actions are built, so both are
        // constructed with a presets folder already on disk.
        presets.createDirectory();
        processor = std::make_unique<RavoProcessor>();
        actions = std::make_unique<PresetBarActions>(
            *processor, box, owner, [this] { return presets; }, [this] { ++loads; });
    }

    // Saves the processor's current state to a path under the presets folder, making any
    // subfolders on the way; the test expects an empty message from the save.
    juce::File preset(const juce::String& relativePath)
    {
        const auto file = presets.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_EQ(processor->savePreset(file).message, "");
        return file;
    }

    // Members are built in declaration order, so `data` must stay above `presets`, which reads its
    // folder, and above everything that uses `presets`. They are destroyed in reverse, so
    // `actions` goes first, before the processor, box and owner it was built from.
    ScopedDataFolder data;
    const juce::File presets = data.presetsFolder();
    std::unique_ptr<RavoProcessor> processor;
    juce::Component owner;
    // The lambda reads `presets` each time it is called, not once at construction.
    vortel::ComboboxSubmenu box{[this] { return presets; }};
    std::unique_ptr<PresetBarActions> actions;
    // Counts calls of the load callback given to the actions.
    int loads = 0;
};

TEST(PresetBarActions, SavedPresetIsListedTickedAndLoadsBackWithTheSameValues)
{
    Bar bar;
    // A second preset, so the box has another item to step back to; it holds the values from
    // before the changes below.
    bar.preset("Basses/Low.qnp");
    const auto& p = bar.processor->getRavoParameters();
    p.vcfFrequency->setValueNotifyingHost(0.23f);
    p.lfoWave->setValueNotifyingHost(p.lfoWave->getValueForText("SQUARE"));
    bar.processor->getModuleOrder().set(0, 3);
    bar.processor->getModuleOrder().set(3, 0);
    const auto saved = ravo::test::valuesOf(*bar.processor);

    const auto file = bar.presets.getChildFile("Mine/Bright.qnp");
    EXPECT_EQ(bar.actions->saveTo(file), "");
    EXPECT_EQ(bar.box.getShownName(), "Bright");
    EXPECT_EQ(bar.box.getCurrentPresetPath(), file.getFullPathName());
    EXPECT_EQ(bar.processor->getCurrentPreset(), file.getFullPathName());
    // The path list counts from zero and the box's index from one. With Basses/Low then
    // Mine/Bright in depth-first order, Bright is path 1 and index 2.
    EXPECT_EQ(bar.box.getPresetPaths().indexOf(file.getFullPathName()), bar.box.getCurrentIndex() - 1);

    // Another sound, then the box's choice loads the saved one back.
    bar.box.selectPreviousPreset();
    // Loads Low, which was saved before the parameters and the module order were changed, so the
    // values must differ.
    bar.actions->loadChosenPreset();
    EXPECT_NE(ravo::test::valuesOf(*bar.processor), saved);
    bar.box.selectNextPreset();
    ASSERT_EQ(bar.box.getCurrentPresetPath(), file.getFullPathName());
    bar.actions->loadChosenPreset();
    EXPECT_EQ(ravo::test::valuesOf(*bar.processor), saved);
    EXPECT_EQ(bar.processor->getModuleOrder().get(0), 3);
    // Two loads; the save before them added nothing to the count.
    EXPECT_EQ(bar.loads, 2);

    // Saving over the current preset keeps it listed once and ticked.
    EXPECT_EQ(bar.actions->saveTo(file), "");
    // Only Low and Bright, so saving over Bright did not list it a second time.
    EXPECT_EQ(bar.box.getPresetPaths().size(), 2);
    EXPECT_EQ(bar.box.getCurrentPresetPath(), file.getFullPathName());
}

// The menu lists only "*.qnp" files, so a name chosen without that extension gets it.
TEST(PresetBarActions, ASaveNameWithoutThePresetExtensionGetsIt)
{
    // `presetFileFor` only works out a file name. The extension is matched without regard to case
    // and written lower case, as with "Mine.QNP". Any other extension is kept and ".qnp" is
    // appended after it.
    const juce::File folder("/tmp/presets");
    const struct
    {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"My Pad", "My Pad.qnp"}, {"My.Pad", "My.Pad.qnp"},       {"Mine.qnp", "Mine.qnp"},
        {"Mine.QNP", "Mine.qnp"}, {"notes.txt", "notes.txt.qnp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetBarActions::presetFileFor(folder.getChildFile(c.chosen)),
                  folder.getChildFile(c.saved))
            << c.chosen;

    // A new name with the extension added is saved without a question, listed, named
    // without its extension and ticked.
    Bar bar;
    bar.preset("A.qnp");
    // A different preset is ticked first, so the check below shows the tick moved to the saved
    // one.
    bar.box.setCurrentPreset(bar.presets.getChildFile("A.qnp").getFullPathName(), false, true);
    // The chosen name has no extension; the file must be written as "My Pad.qnp", not "My Pad".
    bar.actions->saveChosenFile(bar.presets.getChildFile("My Pad"));
    const auto saved = bar.presets.getChildFile("My Pad.qnp");
    ASSERT_TRUE(saved.existsAsFile());
    EXPECT_FALSE(bar.presets.getChildFile("My Pad").exists());
    EXPECT_EQ(bar.box.getShownName(), "My Pad");
    EXPECT_EQ(bar.box.getCurrentPresetPath(), saved.getFullPathName());
    EXPECT_EQ(bar.processor->getCurrentPreset(), saved.getFullPathName());
    juce::StringArray ticked;
    for (juce::PopupMenu::MenuItemIterator it(bar.box.getPresetMenu(), true); it.next();)
        if (it.getItem().isTicked)
            ticked.add(it.getItem().text);
    EXPECT_EQ(ticked, juce::StringArray("My Pad")) << "the tick follows the preset just saved";
}

TEST(PresetBarActions, DeleteAcceptsOnlyARegularPresetFileInsideThePresetsFolder)
{
    Bar bar;
    const auto inside = bar.preset("Pads/Soft.qnp");
    bar.preset("Pads/Warm.qnp");
    const auto outsideFolder = bar.data.folder.getChildFile("elsewhere");
    ASSERT_TRUE(outsideFolder.createDirectory());
    const auto outside = outsideFolder.getChildFile("Mine.qnp");
    ASSERT_TRUE(outside.replaceWithText("<RAVO_SETTINGS/>"));
    const auto notes = bar.presets.getChildFile("notes.txt");
    ASSERT_TRUE(notes.replaceWithText("keep"));
    const auto link = bar.presets.getChildFile("Link.qnp");
    // A link inside the folder, named like a preset, that leads to a real preset outside it.
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // The presets folder reached through a link of its own still counts as the folder.
    const auto folderLink = bar.data.folder.getChildFile("presets-link");
    // A link outside that leads to the presets folder itself; a path through it must still count
    // as inside.
    ASSERT_EQ(::symlink(bar.presets.getFullPathName().toRawUTF8(), folderLink.getFullPathName().toRawUTF8()),
              0);

    const struct
    {
        juce::String path;
        bool deletable;
    } cases[] = {
        {"", false},
        {"Soft.qnp", false}, // relative
        {bar.presets.getChildFile("Pads").getFullPathName(), false},
        {bar.presets.getFullPathName(), false},
        {outside.getFullPathName(), false},
        {bar.presets.getFullPathName() + "/../../../elsewhere/Mine.qnp", false},
        {link.getFullPathName(), false},
        {notes.getFullPathName(), false},
        {bar.presets.getChildFile("Pads/Gone.qnp").getFullPathName(), false},
        {inside.getFullPathName(), true},
        {folderLink.getChildFile("Pads/Warm.qnp").getFullPathName(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetBarActions::isDeletablePreset(c.path, bar.presets), c.deletable) << c.path;

    // Refused paths leave every file in place and say why; the box still rebuilds a
    // second later.
    for (const auto& c : cases)
        if (!c.deletable)
            EXPECT_TRUE(bar.actions->confirmDelete(c.path).endsWith("deleted.")) << c.path;
    EXPECT_TRUE(outside.existsAsFile());
    EXPECT_TRUE(notes.existsAsFile());
    EXPECT_TRUE(link.isSymbolicLink());
    // After the refused deletes the box has no current preset.
    EXPECT_EQ(bar.box.getCurrentIndex(), -1);

    EXPECT_EQ(bar.actions->confirmDelete(inside.getFullPathName()), "");
    EXPECT_FALSE(inside.exists());
    EXPECT_TRUE(bar.presets.getChildFile("Pads/Warm.qnp").existsAsFile());
    // Deleting the same path again is refused, and the message names only the file.
    EXPECT_EQ(bar.actions->confirmDelete(inside.getFullPathName()),
              "\"Soft.qnp\" no longer exists, so it was not deleted.");
    // `deleteRefusal` gives the reason for a refusal without trying any delete.
    EXPECT_EQ(PresetBarActions::deleteRefusal(link.getFullPathName(), bar.presets),
              "\"Link.qnp\" is a link, not a preset file, so it was not deleted.");
    EXPECT_EQ(PresetBarActions::deleteRefusal(outside.getFullPathName(), bar.presets),
              "\"Mine.qnp\" is not inside the presets folder, so it was not deleted.");
}
} // namespace
