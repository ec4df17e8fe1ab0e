// The settings menu of an open editor: every item changes what it names and is saved,
// the ticks follow the settings, the about panel opens from it, and a brightness change
// remakes the pictures and rebuilds the panel once, and a choice that cannot be stored
// says so. Items are chosen by running their actions, as the menu does when one is picked.
#include "core/PluginNotifications.h"
#include "support/EditorTestSupport.h"
#include "support/FileWriteFaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace
{
using ravo::test::OpenEditor;

// The item at a path of item texts through the submenus, or null.
const juce::PopupMenu::Item* findItem(const juce::PopupMenu& menu, const std::vector<juce::String>& path,
                                      size_t depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& entry = it.getItem();
        if (entry.text != path[depth])
            continue;
        if (depth + 1 == path.size())
            return &entry;
        return entry.subMenu != nullptr ? findItem(*entry.subMenu, path, depth + 1) : nullptr;
    }
    return nullptr;
}

class SettingsMenu : public ::testing::Test
{
protected:
    SettingsMenu() { ravo::test::showOnDesktop(open.view()); }

    const juce::PopupMenu::Item& item(const std::vector<juce::String>& path)
    {
        open.window().buildSettingsMenu();
        const auto* found = findItem(open.window().getSettingsMenu(), path);
        if (found == nullptr)
            throw std::runtime_error(
                ("no menu item " + juce::StringArray(path.data(), (int) path.size()).joinIntoString(" > "))
                    .toStdString());
        return *found;
    }

    bool ticked(const std::vector<juce::String>& path) { return item(path).isTicked; }

    void choose(const std::vector<juce::String>& path)
    {
        const auto action = item(path).action;
        ASSERT_TRUE(action != nullptr);
        action();
    }

    // The items save what they set: none of it may reach the later tests.
    ravo::test::NoStoredSettings noStoredSettings;
    OpenEditor open;
};

TEST_F(SettingsMenu, EveryItemChangesWhatItNamesAndIsSaved)
{
    struct Case
    {
        std::vector<juce::String> path;
        // What the item changed, in this processor and as a new processor reads it back.
        std::function<bool(RavoProcessor&)> changed;
    };
    const Case cases[] = {
        {{"Global Settings", "Background Noise", "High"},
         [](RavoProcessor& p) { return p.getBackgroundNoise() == 6; }},
        {{"Global Settings", "Background Noise", "Off"},
         [](RavoProcessor& p) { return p.getBackgroundNoise() == 0; }},
        {{"Global Settings", "Soft Clip Output"}, [](RavoProcessor& p) { return p.isSoftClipOn(); }},
        {{"Left-Handed Mouse"}, [](RavoProcessor& p) { return p.isLeftHandedMouse(); }},
        {{"Picture", "Brightness", "+10%"}, [](RavoProcessor& p) { return p.getBrightness() == 0.1f; }},
        {{"Picture", "Contrast", "-25%"}, [](RavoProcessor& p) { return p.getContrast() == -0.25f; }},
        {{"Picture", "Reset"},
         [](RavoProcessor& p) { return p.getBrightness() == 0.0f && p.getContrast() == 0.0f; }},
        {{"Window Size", "Large (125%)"}, [](RavoProcessor& p) { return p.getWindowSize() == 1.25; }},
        {{"Window Size", "Small (75%)"}, [](RavoProcessor& p) { return p.getWindowSize() == 0.75; }},
    };

    for (const auto& c : cases)
    {
        const auto name = juce::StringArray(c.path.data(), (int) c.path.size()).joinIntoString(" > ");
        SCOPED_TRACE(name);
        ASSERT_FALSE(c.changed(open.processor));
        ASSERT_FALSE(ticked(c.path) && name != "Picture > Reset");
        choose(c.path);
        EXPECT_TRUE(c.changed(open.processor));
        if (name != "Picture > Reset")
            EXPECT_TRUE(ticked(c.path));
        RavoProcessor reloaded;
        EXPECT_TRUE(c.changed(reloaded));
        ravo::test::dispatchMessagesUntil([this] { return !open.window().getLoadingOverlay().isVisible(); },
                                          ravo::test::hungTestLimitMs);
    }

    // The window follows at once: its size, and the knobs' mouse buttons.
    EXPECT_EQ(open.view().getWidth(), 900);
    EXPECT_EQ(open.view().getHeight(), 468);
    for (auto* knob : open.window().getKnobList())
        ASSERT_TRUE(knob->leftHanded);
}

TEST_F(SettingsMenu, MakerWideSwitchesAreStoredForTheNextWindow)
{
    const auto stored = [](const char* key, bool fallback)
    {
        vortel::GlobalSettings store;
        store.loadGlobal();
        return store.getGlobalBool(key, fallback);
    };

    EXPECT_TRUE(ticked({"Notifications"}));
    choose({"Notifications"});
    EXPECT_FALSE(stored("QN-pn1", true));
    EXPECT_FALSE(ticked({"Notifications"}));
    choose({"Notifications"});
    EXPECT_TRUE(stored("QN-pn1", false));

    EXPECT_FALSE(ticked({"Accelerate GUI (OpenGL)"}));
    choose({"Accelerate GUI (OpenGL)"});
    EXPECT_TRUE(open.processor.isGuiAccelerated());
    EXPECT_TRUE(stored("QN-AccelerateGUI", false));
    EXPECT_TRUE(ticked({"Accelerate GUI (OpenGL)"}));
    choose({"Accelerate GUI (OpenGL)"});
    EXPECT_FALSE(stored("QN-AccelerateGUI", true));
    EXPECT_FALSE(open.window().isOpenGLAttached());
}

TEST_F(SettingsMenu, DcoLfoExtendedFlipsTheParameterWithoutAGesture)
{
    auto* extended = open.processor.getRavoParameters().dcoLfoExtended;
    const bool before = extended->getValue() >= 0.5f;
    EXPECT_EQ(ticked({"DCO LFO Extended Range"}), before);
    choose({"DCO LFO Extended Range"});
    EXPECT_EQ(extended->getValue() >= 0.5f, !before);
    EXPECT_EQ(ticked({"DCO LFO Extended Range"}), !before);
}

TEST_F(SettingsMenu, TicksFollowTheStoredValuesAtTheirEdges)
{
    struct Case
    {
        double scale;
        const char* tickedSize;
    };
    for (const auto& c : {Case{0.99, "Normal (100%)"}, Case{1.01, "Normal (100%)"},
                          Case{1.011, "Large (125%)"}, Case{0.985, "Small (75%)"}})
    {
        open.processor.setWindowSize(c.scale);
        for (const char* size : {"Small (75%)", "Normal (100%)", "Large (125%)"})
            EXPECT_EQ(ticked({"Window Size", size}), juce::String(size) == c.tickedSize)
                << c.scale << " " << size;
    }

    open.processor.setBrightness(0.45f); // allowed by the settings file, not a step
    for (juce::PopupMenu::MenuItemIterator it(*item({"Picture", "Brightness"}).subMenu); it.next();)
        EXPECT_FALSE(it.getItem().isTicked) << it.getItem().text;
}

TEST_F(SettingsMenu, DeviceItemsAppearOnlyInTheStandaloneProgram)
{
    ASSERT_FALSE(juce::JUCEApplicationBase::isStandaloneApp());
    open.window().buildSettingsMenu();
    EXPECT_EQ(findItem(open.window().getSettingsMenu(), {"MIDI Channel"}), nullptr);
    EXPECT_EQ(findItem(open.window().getSettingsMenu(), {"Audio/MIDI Settings..."}), nullptr);
    EXPECT_NE(findItem(open.window().getSettingsMenu(), {"Clipboard", "Copy Preset"}), nullptr);
    EXPECT_NE(findItem(open.window().getSettingsMenu(), {"Clipboard", "Paste Preset"}), nullptr);
}

TEST_F(SettingsMenu, AboutOpensFromTheMenuAndClosesOnAClick)
{
    auto& about = open.window().getAboutWindow();
    EXPECT_FALSE(about.isVisible());
    choose({"About RAVO"});
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil([&about] { return about.getAlpha() >= 1.0f; },
                                                  ravo::test::hungTestLimitMs));
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.getBounds(), juce::Rectangle<int>(0, 0, 1200, 625));

    ravo::test::SyntheticMouse mouse;
    mouse.click(about, {100.0f, 500.0f});
    EXPECT_FALSE(about.isVisible());
}

TEST_F(SettingsMenu, BrightnessChangeRemakesThePicturesAndKeepsOneSetOfLabels)
{
    auto& window = open.window();
    const auto before = open.processor.getSharedData()->getImage(vortel::GuiImage::background);
    const auto labels = window.getLabels().size();
    const auto children = window.getNumChildComponents();
    ASSERT_GT(labels, 0u);

    choose({"Picture", "Brightness", "+20%"});
    EXPECT_TRUE(window.getLoadingOverlay().isVisible());
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil(
        [&window] { return !window.getLoadingOverlay().isVisible(); }, ravo::test::hungTestLimitMs));

    const auto after = open.processor.getSharedData()->getImage(vortel::GuiImage::background);
    EXPECT_FALSE(after.getPixelData() == before.getPixelData());
    EXPECT_NE(after.getPixelAt(600, 300), before.getPixelAt(600, 300));
    EXPECT_EQ(window.getLabels().size(), labels);
    EXPECT_EQ(window.getNumChildComponents(), children);
}

TEST_F(SettingsMenu, NotificationsButtonListsTheRecordsAndClearsTheBadge)
{
    auto& window = open.window();
    auto& notifications = open.processor.getNotifications();

    struct Case
    {
        bool on;
        const vortel::NotificationRecord& shown;
        int badgeAfter;
    };
    for (const auto& c : {Case{false, vortel::NotificationWindow::switchedOffRecord, 1},
                          Case{true, vortel::NotificationWindow::nothingNewRecord, 0}})
    {
        vortel::GlobalSettings store;
        store.loadGlobal();
        store.setGlobalInt("QN-pn1", c.on ? 1 : 0);
        store.saveGlobal();
        notifications.setUnreadCount(1);
        window.buildTopBar();
        ASSERT_EQ(window.getNotificationBadge().getAmount(), 1);

        ravo::test::SyntheticMouse mouse;
        mouse.click(window.getNotificationsButton(), {5.0f, 5.0f});
        auto& panel = window.getNotificationWindow();
        ASSERT_TRUE(ravo::test::dispatchMessagesUntil([&panel] { return panel.getAlpha() >= 1.0f; },
                                                      ravo::test::hungTestLimitMs));
        ASSERT_EQ(panel.list.getNumEntries(), 1);
        EXPECT_TRUE(panel.list.getEntry(0)->content.getText().startsWith(c.shown.title));
        if (c.on)
        {
            // Offline with an empty cache nothing was ever checked: the row must not say
            // the program is up to date.
            ASSERT_TRUE(notifications.waitForThreadToExit(ravo::test::hungTestLimitMs));
            EXPECT_TRUE(notifications.getEntries().empty());
            const auto text = panel.list.getEntry(0)->content.getText();
            EXPECT_EQ(text,
                      "No new notifications\nNews about RAVO, such as a new version, will appear here.\n");
            EXPECT_FALSE(text.containsIgnoreCase("up to date")) << text;
        }
        EXPECT_EQ(window.getNotificationBadge().getAmount(), c.badgeAfter);
        EXPECT_EQ(notifications.getUnreadCount(), c.badgeAfter);
        EXPECT_EQ(panel.panelX, window.getNotificationsButton().getX() + 19 - 300);

        mouse.click(panel, {100.0f, 500.0f});
        EXPECT_FALSE(panel.isVisible());
    }
}
// The message box the window shows, or null.
juce::AlertWindow* shownMessage()
{
    return dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
}

// The message boxes the window showed, each closed as it came, counted by the file each
// names. A save the editor makes in its own time (the window size, a while after a
// change) may tell of its file between two choices: the rule is once per file, whatever
// the order.
struct ToldMessages
{
    // Closes every box showing now; false when one was not a settings message.
    bool closeShown()
    {
        while (auto* box = shownMessage())
        {
            if (box->getName() != "Settings Not Saved")
                return false;
            texts.add(box->getDescription());
            box->exitModalState(0);
            ravo::test::dispatchPendingMessages();
        }
        return true;
    }

    int naming(const juce::File& file) const
    {
        int count = 0;
        for (const auto& text : texts)
            count += text.contains(file.getFullPathName()) ? 1 : 0;
        return count;
    }

    // The latest message that names the file; empty when none does.
    juce::String latestNaming(const juce::File& file) const
    {
        for (int i = texts.size(); --i >= 0;)
            if (texts[i].contains(file.getFullPathName()))
                return texts[i];
        return {};
    }

    // Runs the message loop, closing boxes, until `count` messages name the file.
    bool waitFor(const juce::File& file, int count)
    {
        return ravo::test::dispatchMessagesUntil([&] { return !closeShown() || naming(file) >= count; },
                                                 ravo::test::hungTestLimitMs) &&
               naming(file) >= count;
    }

    // Closes what the messages already queued bring.
    void settle()
    {
        ravo::test::dispatchPendingMessages();
        EXPECT_TRUE(closeShown());
    }

    juce::StringArray texts;
};

// On a full disk a choice still applies, and the person is told in the editor that it was
// not stored, naming the file and the cause: once per file, and again after a save of that
// file went through. Mounting the small file system needs root; elsewhere the test is
// skipped, saying why.
TEST_F(SettingsMenu, AChoiceThatCannotBeStoredIsToldOncePerFileInTheEditor)
{
    ravo::test::ScopedSmallFileSystem disk(
        juce::File(ravo::test::testHome()).getChildFile("tmpfs-" + juce::Uuid().toDashedString()), 64);
    if (!disk.mounted)
        GTEST_SKIP() << "no small file system to fill: " << disk.why;
    const ravo::test::ScopedDataHome home(disk.folder);
    vortel::GlobalSettings store;
    const auto makerWide = store.getGlobalSettingsFile();
    const auto product = store.getProductSettingsFile();
    ToldMessages told;

    // Both files saved once while the disk has room, then the disk fills.
    choose({"Left-Handed Mouse"});
    choose({"Global Settings", "Background Noise", "Medium"});
    told.settle();
    EXPECT_TRUE(told.texts.isEmpty()) << told.texts.joinIntoString("\n");
    ASSERT_TRUE(disk.fillLeaving(0));

    choose({"Left-Handed Mouse"});
    EXPECT_FALSE(open.processor.isLeftHandedMouse()) << "the choice applies";
    ASSERT_TRUE(told.waitFor(makerWide, 1)) << told.texts.joinIntoString("\n");
    // The product file's own box (the window-size save) may have come after it.
    EXPECT_TRUE(told.latestNaming(makerWide).contains("No space left on device"))
        << told.texts.joinIntoString("\n");

    choose({"Left-Handed Mouse"});
    told.settle();
    EXPECT_EQ(told.naming(makerWide), 1) << "told once for this file";

    choose({"Global Settings", "Background Noise", "High"});
    EXPECT_EQ(open.processor.getBackgroundNoise(), 6);
    ASSERT_TRUE(told.waitFor(product, 1)) << told.texts.joinIntoString("\n");
    told.settle();
    EXPECT_EQ(told.naming(product), 1) << "told once for this file";
    EXPECT_EQ(told.naming(makerWide), 1);

    // A save that goes through, then a failure again: told again.
    disk.folder.getChildFile("filler").deleteFile();
    choose({"Left-Handed Mouse"});
    told.settle();
    EXPECT_EQ(told.naming(makerWide), 1);
    ASSERT_TRUE(disk.fillLeaving(0));
    choose({"Left-Handed Mouse"});
    EXPECT_TRUE(told.waitFor(makerWide, 2)) << told.texts.joinIntoString("\n");
}
} // namespace
