// The standalone main window in this process, on the virtual display: its "Options" button
// is seen and opens the menu whose items act, and the window stays inside the display's
// user area however large the editor is made.
#include "core/GlobalSettings.h"
#include "editor/RavoEditor.h"
#include "editor/RavoPluginWindow.h"
#include "plugin/StateTestSupport.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/VortelStandaloneFilterWindow.h"
#include "support/GuiTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

using vortel::VortelStandaloneFilterWindow;

namespace
{
// Upper bound for each message-dispatching wait below, so a step that never happens fails the test
// instead of hanging it.
constexpr int generousMs = ravo::test::hungTestLimitMs;

// A window as the application makes it, on a settings file of its own.
struct WindowFixture
{
    explicit WindowFixture(const juce::String& settingsXml = {})
    {
        // A new, unused folder for each fixture, so no case sees a settings file that another case
        // wrote.
        const auto folder =
            juce::File(ravo::test::testHome()).getChildFile("window").getNonexistentChildFile("case", "");
        folder.createDirectory();
        const auto file = folder.getChildFile("RAVO.settings");
        // With no XML, no file is written, and the settings object is built on a path that does
        // not exist yet.
        if (settingsXml.isNotEmpty())
            file.replaceWithText(settingsXml);
        settings = std::make_unique<vortel::StandaloneSettings>(file);
        // The window keeps the raw settings pointer, so settings must outlive it.
        window = std::make_unique<VortelStandaloneFilterWindow>(
            "RAVO",
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            settings.get());
        window->setVisible(true);
        // Handles the messages posted while building and showing the window before any test reads
        // its layout.
        ravo::test::dispatchPendingMessages();
    }

    ~WindowFixture()
    {
        // Closes any menu or dialog a test left open, and dispatches so they are gone before the
        // window that owns their parent is destroyed.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        ravo::test::dispatchPendingMessages();
        window = nullptr;
        // Handles the messages posted during the window's teardown before the next test starts.
        ravo::test::dispatchPendingMessages();
    }

    juce::AudioProcessorEditor* editor() const
    {
        // Goes through the holder's current processor, so after a reset it returns the new
        // processor's editor, or null if there is none.
        return window->getPluginHolder()->processor->getActiveEditor();
    }

    juce::Rectangle<int> userArea() const
    {
        return juce::Desktop::getInstance()
            .getDisplays()
            .getDisplayForRect(window->getScreenBounds())
            ->userArea;
    }

    // Opens the menu with a click on the button and picks its item number `steps` (from
    // 1, separators skipped) with the arrow keys and return, as a user could.
    bool pickMenuItem(int steps)
    {
        auto& button = window->getOptionsButton();
        // A press and release at the button's centre, as a real click would make.
        mouse.down(button, button.getLocalBounds().getCentre().toFloat());
        mouse.up(button, button.getLocalBounds().getCentre().toFloat());
        juce::Component* menu = nullptr;
        // menu is set inside the condition, so it still holds the menu when the wait ends. If no
        // modal component appears in time, the method returns false.
        if (!ravo::test::dispatchMessagesUntil(
                [&] { return (menu = juce::Component::getCurrentlyModalComponent()) != nullptr; },
                generousMs))
            return false;
        for (int i = 0; i < steps; ++i)
            ravo::test::pressKey(*menu, juce::KeyPress(juce::KeyPress::downKey));
        ravo::test::pressKey(*menu, juce::KeyPress(juce::KeyPress::returnKey));
        // Done once the menu is no longer the modal component. The result is true whether nothing
        // is modal now or a dialog the item opened has taken over.
        return ravo::test::dispatchMessagesUntil(
            [&] { return juce::Component::getCurrentlyModalComponent() != menu; }, generousMs);
    }

    // The top-level window with this name, once it shows.
    static juce::Component* waitForWindowNamed(const juce::String& name)
    {
        juce::Component* found = nullptr;
        ravo::test::dispatchMessagesUntil(
            [&]
            {
                auto& desktop = juce::Desktop::getInstance();
                // Scans the desktop's top-level components again on each dispatch round and stops
                // at the first showing one with the name.
                for (int i = 0; i < desktop.getNumComponents() && found == nullptr; ++i)
                    if (auto* c = desktop.getComponent(i); c->getName() == name && c->isShowing())
                        found = c;
                return found != nullptr;
            },
            generousMs);
        // Null if no such window showed before the time limit.
        return found;
    }

    // Declared before window, so it is destroyed after it.
    std::unique_ptr<vortel::StandaloneSettings> settings;
    std::unique_ptr<VortelStandaloneFilterWindow> window;
    ravo::test::SyntheticMouse mouse;
};
} // namespace

TEST(StandaloneWindow, TheOptionsButtonIsSeenInTheTitleBarAboveTheEditor)
{
    WindowFixture fixture;
    auto& window = *fixture.window;
    const auto& button = window.getOptionsButton();

    ASSERT_TRUE(button.isShowing());
    EXPECT_GE(button.getHeight(), 16);
    EXPECT_GE(button.getWidth(), 60);
    const auto content = window.getContentComponent()->getBoundsInParent();
    // The button ends at or above the content's top edge.
    EXPECT_LE(button.getBottom(), content.getY()) << "the button covers none of the editor";
    EXPECT_EQ(window.getContentComponent()->getWidth(), fixture.editor()->getWidth());
    EXPECT_EQ(window.getContentComponent()->getHeight(), fixture.editor()->getHeight());

    // Built directly, not opened, so the item texts can be read without any interaction.
    // Separators are left out of the joined list.
    const auto menu = VortelStandaloneFilterWindow::buildOptionsMenu();
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
        if (!item.getItem().isSeparator)
            texts.add(item.getItem().text);
    EXPECT_EQ(texts.joinIntoString("|"),
              "Audio/MIDI Settings...|Save current state...|Load a saved state...|Reset to default state");

    // Compares only the strip above the content, with its height taken from content.getY(),
    // against the stored reference image.
    EXPECT_TRUE(ravo::test::matchesReference(
        ravo::test::snapshotOf(window).getClippedImage({0, 0, window.getWidth(), content.getY()}),
        "standalone_title_bar"));
}

TEST(StandaloneWindow, TheOptionsMenuOpensTheSettingsDialogAndTheStateFileChoosers)
{
    struct Case
    {
        int steps;
        const char* chooserTitle;
    };
    // Each step count is the item's position in the menu, counted from 1, and the title is that of
    // the window the item opens.
    for (const auto& c :
         {Case{1, "Audio/MIDI Settings"}, Case{2, "Save current state"}, Case{3, "Load a saved state"}})
    {
        // A new fixture for each case, whose destructor closes the dialog the previous case
        // opened.
        WindowFixture fixture;
        ASSERT_TRUE(fixture.pickMenuItem(c.steps)) << c.chooserTitle;
        auto* chooser = WindowFixture::waitForWindowNamed(c.chooserTitle);
        ASSERT_NE(chooser, nullptr) << "the menu item opened no \"" << c.chooserTitle << "\" window";
    }
}

TEST(StandaloneWindow, ResetFromTheOptionsMenuStartsANewProcessorAndForgetsTheSavedState)
{
    WindowFixture fixture;
    auto* holder = fixture.window->getPluginHolder();
    // A sound moved away from the construction state, and saved.
    auto* parameter = holder->processor->getParameters()[0];
    const auto defaultValue = parameter->getDefaultValue();
    // Moves the value to the far end from its default. For example, a default of 0.3 gives 1.0,
    // and a default of 0.8 gives 0.0, so the saved state always differs from the construction
    // state.
    parameter->setValueNotifyingHost(defaultValue > 0.5f ? 0.0f : 1.0f);
    // Writes the processor's state into the settings under "filterState", which the next line
    // checks.
    holder->savePluginState();
    ASSERT_TRUE(fixture.settings->containsKey("filterState"));

    // Item 4 is "Reset to default state".
    ASSERT_TRUE(fixture.pickMenuItem(4));

    EXPECT_FALSE(fixture.settings->containsKey("filterState"));
    ASSERT_NE(holder->processor, nullptr);
    // The holder is the same object, but its processor has been replaced. Its first parameter is
    // back at the default that was read earlier.
    EXPECT_EQ(holder->processor->getParameters()[0]->getValue(), defaultValue)
        << "the new processor has its construction state";
    ASSERT_NE(fixture.editor(), nullptr);
    EXPECT_TRUE(fixture.editor()->isShowing()) << "the new processor's editor fills the window";
}

TEST(StandaloneWindow, TheEditorsCornerStopsAtTheEdgeOfTheUserArea)
{
    WindowFixture fixture;
    auto& window = *fixture.window;
    const auto area = fixture.userArea();
    // Close to the right edge: 700 pixels of room, less than the editor's largest size.
    window.setTopLeftPosition(area.getRight() - 700, area.getY() + 100);
    ravo::test::dispatchPendingMessages();

    auto* editor = fixture.editor();
    juce::Component* corner = nullptr;
    // Finds the editor's resizing corner by its type. If several match, the last one is kept.
    for (auto* child : editor->getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*>(child) != nullptr)
            corner = child;
    ASSERT_NE(corner, nullptr);

    const auto start = corner->getLocalBounds().getCentre().toFloat();
    fixture.mouse.down(*corner, start);
    // A drag of 1500 by 900 pixels, far more than the 700 pixels of room, so the limit that
    // applies is the edge of the user area, not the drag.
    fixture.mouse.dragTo(*corner, start + juce::Point<float>(1500.0f, 900.0f));
    fixture.mouse.up(*corner, start + juce::Point<float>(1500.0f, 900.0f));
    ravo::test::dispatchPendingMessages();

    const auto bounds = window.getScreenBounds();
    EXPECT_TRUE(area.contains(bounds)) << bounds.toString() << " in " << area.toString();
    // The window stops within 20 pixels of the right edge, rather than somewhere short of it.
    EXPECT_GT(bounds.getRight(), area.getRight() - 20) << "it grew as far as there was room";
    // The editor keeps its 1200 by 625 shape, a ratio of about 1.92.
    EXPECT_NEAR(editor->getWidth() / static_cast<double>(editor->getHeight()), 1200.0 / 625.0, 0.01);
    EXPECT_EQ(window.getContentComponent()->getWidth(), editor->getWidth());
}

TEST(StandaloneWindow, ARestoredLargeWindowIsPlacedInsideTheUserArea)
{
    vortel::GlobalSettings stored;
    // Loads the stored product settings so that only WindowSize changes when they are saved again.
    stored.loadProduct();
    // A size of 2.0 is stored before the fixture is built, so the window is built at twice the
    // design size.
    stored.setProductDouble("WindowSize", 2.0);
    ASSERT_TRUE(stored.saveProduct());

    // Saved far down on the right, where the window at twice the design size cannot fit.
    WindowFixture fixture(R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="settingsFormat" val="1"/><VALUE name="windowX" val="2000"/><VALUE name="windowY" val="1500"/></PROPERTIES>)");
    // Put back once the window exists, so that later windows are not built at twice the design
    // size.
    stored.setProductDouble("WindowSize", 1.0);
    stored.saveProduct();

    const auto bounds = fixture.window->getScreenBounds();
    EXPECT_TRUE(fixture.userArea().contains(bounds)) << bounds.toString();
    EXPECT_NEAR(fixture.editor()->getWidth() / static_cast<double>(fixture.editor()->getHeight()),
                1200.0 / 625.0, 0.01);
}

// "Load a saved state..." (the holder's load of the chosen file) moves the editor's preset
// box, and so its bin, to the preset the state names, away from the one chosen since.
TEST(StandaloneWindow, LoadingASavedStatePutsThePresetBoxOnThePresetItNames)
{
    ravo::test::ScopedDataFolder data;
    const auto barPulse = data.presetsFolder().getChildFile("Arpeggios/Bar Pulse.qnp");
    const auto fatUnison = data.presetsFolder().getChildFile("Basses/Fat Unison.qnp");
    {
        // Writes both preset files with the same processor state. An empty message means the save
        // succeeded.
        RavoProcessor maker;
        ASSERT_EQ(maker.savePreset(barPulse).message, "");
        ASSERT_EQ(maker.savePreset(fatUnison).message, "");
    }
    WindowFixture fixture;
    auto* editor = dynamic_cast<RavoEditor*>(fixture.editor());
    ASSERT_NE(editor, nullptr);
    auto& window = editor->getPluginWindow();
    auto& box = window.getPresetBox();
    box.rebuildPresetMenu(false);
    const auto choose = [&box](const juce::File& preset)
    {
        // The item number passed in is the path's index in getPresetPaths plus one. A path that is
        // not listed gives -1 + 1 = 0.
        box.presetMenuItemChosen(box.getPresetPaths().indexOf(preset.getFullPathName()) + 1);
        ravo::test::dispatchPendingMessages();
    };

    choose(barPulse);
    auto* holder = fixture.window->getPluginHolder();
    juce::MemoryBlock state;
    // Captured while Bar Pulse is chosen, so the saved state names that preset.
    holder->processor->getStateInformation(state);
    const auto stateFile = data.folder.getChildFile("saved state");
    ASSERT_TRUE(stateFile.replaceWithData(state.getData(), state.getSize()));
    // Chooses another preset, so that loading the state has to move the box back.
    choose(fatUnison);
    ASSERT_EQ(box.getShownName(), "Fat Unison");

    ASSERT_TRUE(holder->loadStateFile(stateFile));
    // The box may update only once the messages posted by the load are handled, so this waits for
    // it.
    EXPECT_TRUE(
        ravo::test::dispatchMessagesUntil([&box] { return box.getShownName() == "Bar Pulse"; }, generousMs));
    EXPECT_EQ(box.getCurrentPresetPath(), barPulse.getFullPathName());

    juce::Component* bin = nullptr;
    // Finds the bin button by its "Delete Preset" tooltip.
    for (auto* child : window.getChildren())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(child);
            client != nullptr && client->getTooltip() == "Delete Preset")
            bin = child;
    ASSERT_NE(bin, nullptr);
    fixture.mouse.down(*bin, bin->getLocalBounds().getCentre().toFloat());
    fixture.mouse.up(*bin, bin->getLocalBounds().getCentre().toFloat());
    juce::AlertWindow* question = nullptr;
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil(
        [&question]
        {
            question = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            return question != nullptr;
        },
        generousMs));
    // The question names Bar Pulse, which shows that the bin acts on the loaded preset and not on
    // Fat Unison.
    EXPECT_TRUE(question->getDescription().endsWith("preset Bar Pulse?")) << question->getDescription();
}
