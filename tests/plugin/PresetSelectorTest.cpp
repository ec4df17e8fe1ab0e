// The preset box's menu mirrors the presets folder as a tree in natural order, numbers
// the presets depth first, steps through them with wrap-around, and survives folders
// whose links lead back up the tree or out to a huge one.
#include "gui/ComboboxSubmenu.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>
#include <utility>

namespace
{
using vortel::ComboboxSubmenu;

// A presets folder of its own for each test.
class PresetSelector : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.createDirectory()); }
    void TearDown() override { root.deleteRecursively(false); }

    juce::File preset(const juce::String& relativePath)
    {
        const auto file = root.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithText("<RAVO_SETTINGS/>"));
        return file;
    }

    // A box reading `root`; its change messages are counted.
    struct Box : juce::ChangeListener
    {
        explicit Box(const juce::File& folder) : box([folder] { return folder; })
        {
            box.addChangeListener(this);
            box.setFolderRevealer([this](const juce::File&) { ++reveals; });
        }
        ~Box() override { box.removeChangeListener(this); }
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changes; }
        int takeChanges()
        {
            box.dispatchPendingMessages();
            return std::exchange(changes, 0);
        }

        ComboboxSubmenu box;
        int changes = 0;
        int reveals = 0;
    };

    // The menu as text: submenus as "name[...]", items as "id:text", ticks as "*".
    static juce::String describe(const juce::PopupMenu& menu)
    {
        juce::StringArray parts;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                parts.add("-");
            else if (item.subMenu != nullptr)
                parts.add(item.text + "[" + describe(*item.subMenu) + "]");
            else
                parts.add(juce::String(item.itemID) + ":" + item.text + (item.isTicked ? "*" : "") +
                          (item.isEnabled ? "" : " (off)"));
        }
        return parts.joinIntoString(" ");
    }

    const juce::File root{
        juce::File(juce::String(ravo::test::testHome())).getChildFile("presets-" + juce::Uuid().toString())};
};

TEST_F(PresetSelector, MenuListsDeeperFoldersFirstInNaturalOrderThenTheRootAndTheFolderItem)
{
    preset("a/x 10.qnp");
    preset("a/x 2.qnp");
    preset("a/deep/d.qnp");
    preset("B/b.qnp");
    ASSERT_TRUE(root.getChildFile("Empty").createDirectory());
    preset("root 1.qnp");
    preset("notes.txt"); // not a preset

    Box b(root);
    b.box.rebuildPresetMenu(false);
    EXPECT_EQ(describe(b.box.getPresetMenu()),
              "a[deep[1:d] 2:x 2 3:x 10] B[4:b] Empty[] 5:root 1 - 99999:Open presets folder");
    EXPECT_EQ(b.box.getNextItemId(), 6);
    EXPECT_EQ(b.box.getPresetPaths()[1], root.getChildFile("a/x 2.qnp").getFullPathName());

    // Choosing an item makes it current, ticks it and asks for a load.
    b.box.presetMenuItemChosen(3);
    EXPECT_EQ(b.box.getShownName(), "x 10");
    EXPECT_EQ(b.box.getCurrentPresetPath(), root.getChildFile("a/x 10.qnp").getFullPathName());
    EXPECT_TRUE(describe(b.box.getPresetMenu()).contains("3:x 10*"));
    EXPECT_EQ(b.takeChanges(), 1);

    // The folder item reveals the folder and changes nothing else.
    b.box.presetMenuItemChosen(ComboboxSubmenu::openFolderItemId);
    EXPECT_EQ(b.reveals, 1);
    EXPECT_EQ(b.box.getShownName(), "x 10");
    EXPECT_EQ(b.box.getCurrentIndex(), 3);
    EXPECT_EQ(b.takeChanges(), 0);
}

TEST_F(PresetSelector, NextAndPreviousWrapAtTheEndsOfTheTree)
{
    preset("Basses/one.qnp");
    preset("Pads/two.qnp");
    preset("three.qnp");
    Box b(root);
    b.box.setCurrentPreset(root.getChildFile("three.qnp").getFullPathName(), false, true);
    ASSERT_EQ(b.box.getCurrentIndex(), 3);

    b.box.selectNextPreset();
    EXPECT_EQ(b.box.getShownName(), "one");
    EXPECT_EQ(b.box.getCurrentIndex(), 1);
    EXPECT_EQ(b.takeChanges(), 1);

    b.box.selectPreviousPreset();
    EXPECT_EQ(b.box.getShownName(), "three");
    EXPECT_EQ(b.box.getCurrentPresetPath(), root.getChildFile("three.qnp").getFullPathName());
    EXPECT_EQ(b.takeChanges(), 1);

    b.box.selectPreviousPreset();
    EXPECT_EQ(b.box.getShownName(), "two");

    // "Init" ticks item 1, whichever preset that is.
    b.box.setCurrentPreset("Init", false, false);
    EXPECT_EQ(b.box.getShownName(), "Init");
    EXPECT_EQ(b.box.getCurrentIndex(), 1);

    // Within a second of a delete the box has no current preset: "next" shows an empty
    // name and hands on an empty path; "previous" goes to the last preset.
    b.box.rebuildPresetMenu(true);
    b.box.selectNextPreset();
    EXPECT_EQ(b.box.getShownName(), "");
    EXPECT_EQ(b.box.getCurrentPresetPath(), "");
    b.box.rebuildPresetMenu(true);
    b.box.selectPreviousPreset();
    EXPECT_EQ(b.box.getShownName(), "three");
}

TEST_F(PresetSelector, EmptyOrMissingFolderGivesOnlyTheFolderItemAndNoPreset)
{
    Box b(root);
    b.box.selectNextPreset();
    EXPECT_EQ(b.box.getCurrentPresetPath(), "");
    b.box.selectPreviousPreset();
    EXPECT_EQ(b.box.getCurrentIndex(), 0);
    EXPECT_EQ(b.box.getCurrentPresetPath(), "");

    ComboboxSubmenu missing([] { return juce::File("/nonexistent/ravo-presets"); });
    missing.rebuildPresetMenu(false);
    EXPECT_EQ(describe(missing.getPresetMenu()), "- 99999:Open presets folder");
}

TEST_F(PresetSelector, LinkCyclesAreNotFollowedAndEachPresetIsListedOnce)
{
    preset("Pads/soft.qnp");
    preset("Pads/Inner/deep.qnp");
    // A link back to the root from deep inside, two links to the root beside each other
    // (which would double the work at every level), a link to itself and a dangling one.
    const std::pair<juce::String, juce::String> links[] = {{root.getFullPathName(), "Pads/Inner/Up"},
                                                           {"..", "Pads/Back"},
                                                           {root.getFullPathName(), "Again"},
                                                           {"Self", "Self"},
                                                           {"/nonexistent/ravo", "Gone"}};
    for (const auto& [target, at] : links)
        ASSERT_EQ(::symlink(target.toRawUTF8(), root.getChildFile(at).getFullPathName().toRawUTF8()), 0)
            << at;

    // No clock bounds the scan here: one that followed the links would reach the presets
    // again at every level down to the depth limit, and list them again each time.
    Box b(root);
    b.box.rebuildPresetMenu(false);

    juce::StringArray names;
    for (const auto& path : b.box.getPresetPaths())
        names.add(juce::File(path).getFileName());
    names.sort(false);
    EXPECT_EQ(names.joinIntoString(","), "deep.qnp,soft.qnp");
    EXPECT_FALSE(b.box.wasScanCutShort()) << "a folder met again is no reason to cut the list";
}

TEST_F(PresetSelector, FolderChainsDeeperThanTheLimitAreCutOff)
{
    juce::String path;
    for (int depth = 1; depth <= ComboboxSubmenu::maximumFolderDepth + 3; ++depth)
    {
        path += "level" + juce::String(depth) + "/";
        preset(path + "p" + juce::String(depth) + ".qnp");
    }
    Box b(root);
    b.box.rebuildPresetMenu(false);
    EXPECT_EQ(b.box.getPresetPaths().size(), ComboboxSubmenu::maximumFolderDepth);
    // The size limits were not reached: the menu says what was left out instead.
    EXPECT_FALSE(b.box.wasScanCutShort());
    EXPECT_TRUE(b.box.wasDepthLimited());
    EXPECT_TRUE(describe(b.box.getPresetMenu())
                    .endsWith(" 99997:Folders more than 12 levels deep are not listed (off) - 99999:Open "
                              "presets folder"));
}

// Every submenu in the menu, however deep.
int countSubmenus(const juce::PopupMenu& menu)
{
    int count = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().subMenu != nullptr)
            ++count;
    return count;
}

// A link to a huge folder (the whole disk, say) is still followed, but one rebuild reads
// only so much of it: the menu ends with an item saying the list was cut short, and the
// presets folder's own presets are listed all the same. The huge trees are made here, each
// past one of the limits and with links back to its own top and to the presets folder.
TEST_F(PresetSelector, ALinkToAHugeTreeIsReadOnlyInPartAndTheMenuSaysSo)
{
    const struct
    {
        const char* shape;
        int foldersPerLevel;
        int levels;
        int presetsPerFolder;
    } shapes[] = {
        // More folders than a rebuild enters, each nearly empty.
        {"many folders", 11, 3, 0},
        // More entries than a rebuild reads, in one folder.
        {"many files", 1, 1, ComboboxSubmenu::maximumScannedEntries + 500},
    };
    preset("own.qnp");
    const auto huge = root.getSiblingFile(root.getFileName() + "-huge");

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE(shape.shape);
        ASSERT_TRUE(huge.createDirectory());
        juce::Array<juce::File> level{huge};
        for (int depth = 0; depth < shape.levels; ++depth)
        {
            juce::Array<juce::File> next;
            for (const auto& parent : level)
                for (int i = 0; i < shape.foldersPerLevel; ++i)
                    next.add(parent.getChildFile("f" + juce::String(i)));
            for (const auto& folder : next)
                ASSERT_TRUE(folder.createDirectory());
            level = next;
        }
        for (const auto& folder : level)
            for (int i = 0; i < shape.presetsPerFolder; ++i)
                ASSERT_TRUE(folder.getChildFile("p" + juce::String(i) + ".qnp").create());
        ASSERT_TRUE(huge.createSymbolicLink(level.getFirst().getChildFile("Top"), true));
        ASSERT_TRUE(root.createSymbolicLink(level.getLast().getChildFile("Presets"), true));
        ASSERT_TRUE(huge.createSymbolicLink(root.getChildFile("Huge"), true));

        Box b(root);
        b.box.rebuildPresetMenu(false);
        EXPECT_TRUE(b.box.wasScanCutShort());
        EXPECT_LE(b.box.getScannedEntries(), ComboboxSubmenu::maximumScannedEntries);
        EXPECT_LT(countSubmenus(b.box.getPresetMenu()), ComboboxSubmenu::maximumScannedFolders);
        EXPECT_LT(b.box.getNextItemId(), ComboboxSubmenu::cutShortItemId);
        EXPECT_TRUE(describe(b.box.getPresetMenu())
                        .endsWith(" 99998:Presets folder too large: list cut short under \"Huge\" (off) - "
                                  "99999:Open presets folder"));
        EXPECT_TRUE(b.box.getPresetPaths().contains(root.getChildFile("own.qnp").getFullPathName()));

        ASSERT_TRUE(root.getChildFile("Huge").deleteFile());
        ASSERT_TRUE(huge.deleteRecursively(false));
    }

    // The presets folder alone is read whole again.
    Box b(root);
    b.box.rebuildPresetMenu(false);
    EXPECT_FALSE(b.box.wasScanCutShort());
    EXPECT_EQ(describe(b.box.getPresetMenu()), "1:own - 99999:Open presets folder");
}

// Huge trees made once for the tests below: one past the folder limit, one past the entry
// limit, each with links back to its own top and to the presets folder.
class HugeTrees : public PresetSelector
{
protected:
    static void SetUpTestSuite()
    {
        const auto base = juce::File(juce::String(ravo::test::testHome())).getChildFile("huge-trees");
        manyFolders = base.getChildFile("many folders");
        manyFiles = base.getChildFile("many files");
        if (manyFolders.isDirectory() && manyFiles.isDirectory())
            return;
        juce::Array<juce::File> level{manyFolders};
        for (int depth = 0; depth < 3; ++depth)
        {
            juce::Array<juce::File> next;
            for (const auto& parent : level)
                for (int i = 0; i < 11; ++i)
                    next.add(parent.getChildFile("f" + juce::String(i)));
            for (const auto& folder : next)
                ASSERT_TRUE(folder.createDirectory());
            level = next;
        }
        ASSERT_TRUE(manyFolders.createSymbolicLink(level.getLast().getChildFile("Top"), true));
        ASSERT_TRUE(manyFiles.createDirectory());
        for (int i = 0; i < ComboboxSubmenu::maximumScannedEntries + 500; ++i)
            ASSERT_TRUE(manyFiles.getChildFile("p" + juce::String(i) + ".qnp").create());
    }

    static juce::File manyFolders, manyFiles;
};
juce::File HugeTrees::manyFolders, HugeTrees::manyFiles;

// The presets folder's own entries, and the folders in it with all their presets, are
// read before any link is followed: a link to a huge library, whatever its name sorts
// before or after, shows under its own name, is read only in part, and the menu says
// under which entry the list was cut. The factory bank stays whole.
TEST_F(HugeTrees, ALinkedLibraryNeverHidesTheFoldersOfThePresetsFolder)
{
    const char* const bank[] = {"Arpeggios", "Basses", "Effects", "Keys", "Leads", "Pads"};
    juce::StringArray expected;
    for (const auto* folder : bank)
        for (const auto* name : {"one", "two", "three"})
            expected.add(preset(juce::String(folder) + "/" + name + ".qnp").getFullPathName());
    expected.add(preset("Init.qnp").getFullPathName());

    const struct
    {
        const char* link;
        const juce::File* target;
    } cases[] = {
        {"A Library", &manyFolders}, {"A Library", &manyFiles}, {"Headers", &manyFolders},
        {"Headers", &manyFiles},     {"Root Link", &manyFiles}, {"Zz Library", &manyFolders},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.link) + " to " + c.target->getFileName());
        const auto link = root.getChildFile(c.link);
        ASSERT_TRUE(c.target->createSymbolicLink(link, true));

        Box b(root);
        b.box.rebuildPresetMenu(false);
        for (const auto& path : expected)
            EXPECT_TRUE(b.box.getPresetPaths().contains(path)) << path;
        const auto menu = describe(b.box.getPresetMenu());
        for (const auto* folder : bank)
            EXPECT_TRUE(menu.contains(juce::String(folder) + "[")) << folder;
        EXPECT_TRUE(menu.contains(juce::String(c.link) + "[")) << "the link shows under its own name";
        EXPECT_FALSE(menu.contains(c.target->getFileName() + "["));
        EXPECT_TRUE(b.box.wasScanCutShort());
        EXPECT_TRUE(menu.contains("99998:Presets folder too large: list cut short under \"" +
                                  juce::String(c.link) + "\" (off)"))
            << menu;
        EXPECT_LE(b.box.getScannedEntries(), ComboboxSubmenu::maximumScannedEntries);

        ASSERT_TRUE(link.deleteFile());
    }

    // Two huge links, before and after the bank: both are named, in menu order.
    ASSERT_TRUE(manyFiles.createSymbolicLink(root.getChildFile("Zz Library"), true));
    ASSERT_TRUE(manyFolders.createSymbolicLink(root.getChildFile("A Library"), true));
    Box b(root);
    b.box.rebuildPresetMenu(false);
    for (const auto& path : expected)
        EXPECT_TRUE(b.box.getPresetPaths().contains(path)) << path;
    EXPECT_TRUE(describe(b.box.getPresetMenu())
                    .contains("list cut short under \"A Library\" and \"Zz Library\" (off)"));
}
} // namespace
