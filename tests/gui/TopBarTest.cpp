// The top bar in a real editor window: where its buttons sit and what their tooltips
// say, and the preset bar's actions driven through its buttons and dialogs (save from
// the dialog, delete after the question, copy and paste, the dice and the power button).
#include "plugin/StateTestSupport.h"
#include "support/EditorTestSupport.h"
#include "support/RavoProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
using ravo::test::OpenEditor;
using ravo::test::ScopedDataFolder;

// The first component below root (depth first) of type T that passes the test.
template <typename T> T* findInside(juce::Component& root, const std::function<bool(T&)>& test = {})
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*>(child); found != nullptr && (test == nullptr || test(*found)))
            return found;
        if (auto* deeper = findInside<T>(*child, test))
            return deeper;
    }
    return nullptr;
}

// The window's direct children by tooltip.
std::map<juce::String, juce::Component*> childrenByTooltip(juce::Component& window)
{
    std::map<juce::String, juce::Component*> found;
    for (auto* child : window.getChildren())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(child))
            if (client->getTooltip().isNotEmpty())
                found[client->getTooltip()] = child;
    return found;
}

template <typename T> T* modalOfType()
{
    return dynamic_cast<T*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
}

// Presses the button of that text inside a dialog and waits for the dialog to close.
bool pressDialogButton(juce::Component& dialog, const juce::String& text)
{
    auto* button =
        findInside<juce::TextButton>(dialog, [&](juce::TextButton& b) { return b.getButtonText() == text; });
    if (button == nullptr)
        return false;
    juce::Component::SafePointer<juce::Component> watched(&dialog);
    button->triggerClick();
    return ravo::test::dispatchMessagesUntil(
        [&] { return watched == nullptr || !watched->isCurrentlyModal(); }, ravo::test::hungTestLimitMs);
}

// A data folder with presets, then a processor with its editor on the screen.
struct Bar
{
    explicit Bar(std::initializer_list<const char*> presets)
    {
        RavoProcessor maker;
        for (const auto* name : presets)
            EXPECT_EQ(maker.savePreset(data.presetsFolder().getChildFile(name)).message, "");
        open = std::make_unique<OpenEditor>();
        ravo::test::showOnDesktop(open->view());
        buttons = childrenByTooltip(open->window());
    }

    void click(const juce::String& tooltip)
    {
        auto* button = buttons[tooltip];
        ASSERT_NE(button, nullptr) << tooltip;
        mouse.click(*button, button->getLocalBounds().getCentre().toFloat());
    }

    juce::File preset(const char* name) const { return data.presetsFolder().getChildFile(name); }
    RavoPluginWindow& window() { return open->window(); }
    RavoProcessor& processor() { return open->processor; }
    vortel::ComboboxSubmenu& box() { return window().getPresetBox(); }
    // Chooses the box's item for a file, as the menu would, and lets the window load it.
    void choose(const juce::File& file)
    {
        const auto index = box().getPresetPaths().indexOf(file.getFullPathName());
        ASSERT_GE(index, 0) << file.getFullPathName();
        box().presetMenuItemChosen(index + 1);
        ravo::test::dispatchPendingMessages();
    }

    ScopedDataFolder data;
    std::unique_ptr<OpenEditor> open;
    std::map<juce::String, juce::Component*> buttons;
    ravo::test::SyntheticMouse mouse;
};

TEST(TopBar, ButtonsSitInTheirFramesWithTheirTooltips)
{
    OpenEditor open;
    const auto children = childrenByTooltip(open.window());
    const struct
    {
        const char* tooltip;
        juce::Rectangle<int> bounds;
    } expected[] = {
        {"Prev Preset", {440, 9, 21, 12}},     {"Next Preset", {440, 23, 21, 12}},
        {"Preset Box", {461, 9, 202, 25}},     {"Save Preset", {664, 9, 31, 25}},
        {"Delete Preset", {696, 9, 31, 25}},   {"Randomizer", {728, 9, 31, 25}},
        {"Notifications", {1105, 12, 20, 20}}, {"Options", {1135, 12, 20, 20}},
        {"Bypass", {1165, 12, 20, 20}},
    };
    for (const auto& e : expected)
    {
        const auto found = children.find(e.tooltip);
        ASSERT_NE(found, children.end()) << e.tooltip;
        EXPECT_EQ(found->second->getBounds(), e.bounds) << e.tooltip;
    }

    // The power button heads the button list, bound to "Bypass", locked and without a
    // lock menu.
    auto* power = open.window().getButtonList().getFirst();
    EXPECT_EQ(power, children.at("Bypass"));
    EXPECT_EQ(power->getParameter(), open.processor.getRavoParameters().bypass);
    EXPECT_TRUE(power->locked);
    EXPECT_FALSE(power->lockMenuEnabled);
    EXPECT_FALSE(power->getLockIcon().isVisible());
}

// The logo's menu: the maker's site, a separator and the five services, each with its
// icon; building the top bar again (as a brightness change does) never doubles it.
TEST(TopBar, TheLogoOpensTheLinksMenuWhichARebuildDoesNotDouble)
{
    OpenEditor open;
    const auto texts = [&open]
    {
        juce::StringArray found;
        for (juce::PopupMenu::MenuItemIterator it(open.window().getLinksMenu()); it.next();)
        {
            const auto& item = it.getItem();
            found.add(item.isSeparator ? juce::String("-") : item.text);
            if (!item.isSeparator)
                EXPECT_NE(item.image, nullptr) << item.text;
        }
        return found;
    };
    const juce::StringArray expected{"www.quenlor.com",         "-",
                                     "Join our Discord server", "Follow us on Instagram",
                                     "Follow us on Bluesky",    "Follow us on Facebook",
                                     "Watch us on Youtube"};
    EXPECT_EQ(texts(), expected);
    open.window().buildTopBar();
    EXPECT_EQ(texts(), expected);
}

TEST(TopBar, APresetSavedFromTheDialogIsListedTickedAndLoadsBack)
{
    Bar bar({"Pads/Soft.qnp"});
    auto& p = bar.processor().getRavoParameters();
    p.vcfFrequency->setValueNotifyingHost(0.31f);
    const auto saved = ravo::test::valuesOf(bar.processor());

    bar.window().getPresetActions().forTestsUseNativeDialogs(false);
    bar.click("Save Preset");
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil(
        [] { return modalOfType<juce::FileChooserDialogBox>() != nullptr; }, ravo::test::hungTestLimitMs));
    auto* dialog = modalOfType<juce::FileChooserDialogBox>();
    EXPECT_EQ(dialog->getName(), "Save Preset");
    auto* browser = findInside<juce::FileBrowserComponent>(*dialog);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->getRoot(), bar.data.presetsFolder()) << "a new preset starts in the presets folder";
    browser->setFileName("Mine.qnp");
    ASSERT_TRUE(pressDialogButton(*dialog, "Save"));
    ravo::test::dispatchPendingMessages();

    const auto mine = bar.preset("Mine.qnp");
    ASSERT_TRUE(mine.existsAsFile());
    EXPECT_EQ(bar.box().getShownName(), "Mine");
    EXPECT_EQ(bar.box().getCurrentPresetPath(), mine.getFullPathName());
    EXPECT_EQ(bar.processor().getCurrentPreset(), mine.getFullPathName());

    // Another sound, then the saved one again from the box: values and knobs come back.
    bar.choose(bar.preset("Pads/Soft.qnp"));
    EXPECT_NE(p.vcfFrequency->getValue(), 0.31f);
    bar.choose(mine);
    EXPECT_EQ(ravo::test::valuesOf(bar.processor()), saved);
    for (auto* knob : bar.window().getKnobList())
        if (knob->getParameter() == p.vcfFrequency)
            EXPECT_NEAR(knob->getValue(), 0.31, 1e-6);
}

// Opens the save dialog from the button, types a name and presses "Save".
void saveFromDialog(Bar& bar, const juce::String& typedName)
{
    bar.window().getPresetActions().forTestsUseNativeDialogs(false);
    bar.click("Save Preset");
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil(
        [] { return modalOfType<juce::FileChooserDialogBox>() != nullptr; }, ravo::test::hungTestLimitMs));
    auto* dialog = modalOfType<juce::FileChooserDialogBox>();
    auto* browser = findInside<juce::FileBrowserComponent>(*dialog);
    ASSERT_NE(browser, nullptr);
    browser->setFileName(typedName);
    ASSERT_TRUE(pressDialogButton(*dialog, "Save"));
    ravo::test::dispatchPendingMessages();
}

juce::StringArray tickedPresets(vortel::ComboboxSubmenu& box)
{
    juce::StringArray ticked;
    for (juce::PopupMenu::MenuItemIterator it(box.getPresetMenu(), true); it.next();)
        if (it.getItem().isTicked)
            ticked.add(it.getItem().text);
    return ticked;
}

// A name typed without ".qnp" is saved with it, so the preset is listed, ticked, loads
// back, is asked about before it is replaced, and is named in the delete question.
TEST(TopBar, APresetSavedUnderATypedNameRoundTrips)
{
    Bar bar({"A.qnp"});
    bar.choose(bar.preset("A.qnp"));
    auto& p = bar.processor().getRavoParameters();
    p.vcfFrequency->setValueNotifyingHost(0.42f);
    const auto saved = ravo::test::valuesOf(bar.processor());

    saveFromDialog(bar, "My Pad");
    const auto myPad = bar.preset("My Pad.qnp");
    ASSERT_TRUE(myPad.existsAsFile());
    EXPECT_FALSE(bar.preset("My Pad").exists());
    EXPECT_EQ(bar.box().getShownName(), "My Pad");
    EXPECT_EQ(bar.box().getCurrentPresetPath(), myPad.getFullPathName());
    EXPECT_EQ(tickedPresets(bar.box()), juce::StringArray("My Pad"));

    bar.choose(bar.preset("A.qnp"));
    EXPECT_NE(ravo::test::valuesOf(bar.processor()), saved);
    bar.choose(myPad);
    EXPECT_EQ(ravo::test::valuesOf(bar.processor()), saved);

    // The same typed name again: the dialog knew nothing of "My Pad.qnp", so the window
    // asks before replacing it. Cancel keeps the file as it was; Replace writes it.
    p.vcfFrequency->setValueNotifyingHost(0.77f);
    const auto before = myPad.loadFileAsString();
    for (const char* answer : {"Cancel", "Replace"})
    {
        SCOPED_TRACE(answer);
        saveFromDialog(bar, "My Pad");
        ASSERT_TRUE(ravo::test::dispatchMessagesUntil(
            [] { return modalOfType<juce::AlertWindow>() != nullptr; }, ravo::test::hungTestLimitMs));
        auto* question = modalOfType<juce::AlertWindow>();
        EXPECT_EQ(question->getName(), "Replace Preset");
        EXPECT_TRUE(question->getDescription().contains("\"My Pad\"")) << question->getDescription();
        ASSERT_TRUE(pressDialogButton(*question, answer));
        ravo::test::dispatchPendingMessages();
        EXPECT_EQ(myPad.loadFileAsString() == before, juce::String(answer) == "Cancel");
    }
    bar.choose(bar.preset("A.qnp"));
    bar.choose(myPad);
    EXPECT_FLOAT_EQ(p.vcfFrequency->getValue(), 0.77f);

    bar.click("Delete Preset");
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil([] { return modalOfType<juce::AlertWindow>() != nullptr; },
                                                  ravo::test::hungTestLimitMs));
    auto* question = modalOfType<juce::AlertWindow>();
    EXPECT_TRUE(question->getDescription().endsWith("preset My Pad?")) << question->getDescription();
    ASSERT_TRUE(pressDialogButton(*question, "OK"));
    EXPECT_FALSE(myPad.exists());
}

// A name held by a folder is not offered for replacing: the save fails with a message
// that says why, and the folder, the box and the current preset stay as they were.
TEST(TopBar, ASaveOverAFolderOfThatNameSaysWhyAndKeepsTheFolder)
{
    Bar bar({"A.qnp"});
    bar.choose(bar.preset("A.qnp"));
    const auto folder = bar.preset("Pad.qnp");
    ASSERT_TRUE(folder.createDirectory());

    saveFromDialog(bar, "Pad");
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil([] { return modalOfType<juce::AlertWindow>() != nullptr; },
                                                  ravo::test::hungTestLimitMs));
    auto* message = modalOfType<juce::AlertWindow>();
    EXPECT_EQ(message->getName(), "Preset Not Saved");
    EXPECT_TRUE(message->getDescription().contains("\"Pad.qnp\" is a folder, not a preset file"))
        << message->getDescription();
    ASSERT_TRUE(pressDialogButton(*message, "OK"));
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(bar.box().getShownName(), "A");
    EXPECT_EQ(bar.processor().getCurrentPreset(), bar.preset("A.qnp").getFullPathName());
}

// A preset the rules do not let go is not asked about: a message says why, and the file
// (and what it points to) stays.
TEST(TopBar, ARefusedDeleteSaysWhy)
{
    Bar bar({"A.qnp"});
    const auto outside = bar.data.folder.getChildFile("elsewhere.qnp");
    ASSERT_TRUE(bar.preset("A.qnp").copyFileTo(outside));
    const auto link = bar.preset("Link.qnp");
    ASSERT_TRUE(outside.createSymbolicLink(link, true));
    bar.box().rebuildPresetMenu(false);
    bar.choose(link);

    bar.click("Delete Preset");
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil([] { return modalOfType<juce::AlertWindow>() != nullptr; },
                                                  ravo::test::hungTestLimitMs));
    auto* message = modalOfType<juce::AlertWindow>();
    EXPECT_EQ(message->getName(), "Preset Not Deleted");
    EXPECT_TRUE(message->getDescription().endsWith(
        "\"Link.qnp\" is a link, not a preset file, so it was not deleted."))
        << message->getDescription();
    ASSERT_TRUE(pressDialogButton(*message, "OK"));
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_TRUE(outside.existsAsFile());
}

TEST(TopBar, DeleteAsksThenRemovesOnlyTheFileItAskedAbout)
{
    Bar bar({"A.qnp", "B.qnp", "C.qnp"});
    bar.choose(bar.preset("B.qnp"));

    bar.click("Delete Preset");
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil([] { return modalOfType<juce::AlertWindow>() != nullptr; },
                                                  ravo::test::hungTestLimitMs));
    auto* question = modalOfType<juce::AlertWindow>();
    EXPECT_EQ(question->getName(), "Delete Preset");
    EXPECT_TRUE(question->getDescription().endsWith("preset B?")) << question->getDescription();
    EXPECT_TRUE(bar.preset("B.qnp").existsAsFile()) << "nothing goes before the answer";

    // The box moves on while the question is open; the answer still means B.
    bar.box().selectNextPreset();
    ravo::test::dispatchPendingMessages();
    ASSERT_EQ(bar.box().getShownName(), "C");
    ASSERT_TRUE(pressDialogButton(*question, "OK"));
    EXPECT_FALSE(bar.preset("B.qnp").exists());
    EXPECT_TRUE(bar.preset("A.qnp").existsAsFile());
    EXPECT_TRUE(bar.preset("C.qnp").existsAsFile());
    EXPECT_EQ(bar.box().getCurrentIndex(), -1) << "the menu is rebuilt a second later";

    // Cancel keeps the file.
    bar.choose(bar.preset("A.qnp"));
    bar.click("Delete Preset");
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil([] { return modalOfType<juce::AlertWindow>() != nullptr; },
                                                  ravo::test::hungTestLimitMs));
    ASSERT_TRUE(pressDialogButton(*modalOfType<juce::AlertWindow>(), "Cancel"));
    EXPECT_TRUE(bar.preset("A.qnp").existsAsFile());
}

// Waits for the dialog on top and answers it; the dialog's title and text, empty when
// none came.
std::pair<juce::String, juce::String> answerAlert(const juce::String& button)
{
    if (!ravo::test::dispatchMessagesUntil([] { return modalOfType<juce::AlertWindow>() != nullptr; },
                                           ravo::test::hungTestLimitMs))
        return {};
    auto* alert = modalOfType<juce::AlertWindow>();
    const std::pair<juce::String, juce::String> shown{alert->getName(), alert->getDescription()};
    EXPECT_TRUE(pressDialogButton(*alert, button)) << button;
    return shown;
}

// Every way a state reaches the processor puts the box, its tick, the arrows and the bin
// on the preset the state names, not on the one chosen before: the host's restore, the
// standalone program's "Load a saved state..." (the same call with the file's bytes),
// and a paste (whose copied sound names no preset file).
TEST(TopBar, ALoadedStatePutsTheBoxArrowsAndBinOnThePresetItNames)
{
    Bar bar({"Arpeggios/Bar Pulse.qnp", "Basses/Fat Unison.qnp", "Keys/Third.qnp"});
    const auto barPulse = bar.preset("Arpeggios/Bar Pulse.qnp");
    const auto fatUnison = bar.preset("Basses/Fat Unison.qnp");
    bar.choose(barPulse);
    juce::MemoryBlock state;
    bar.processor().getStateInformation(state);

    const std::pair<const char*, std::function<void()>> loads[] = {
        {"host restore",
         [&] { bar.processor().setStateInformation(state.getData(), static_cast<int>(state.getSize())); }},
        {"saved state file",
         [&] {
             ASSERT_TRUE(
                 bar.processor().loadStateInformation(state.getData(), static_cast<int>(state.getSize())));
         }},
    };
    for (const auto& [route, load] : loads)
    {
        SCOPED_TRACE(route);
        bar.choose(fatUnison);
        ASSERT_EQ(bar.box().getShownName(), "Fat Unison");
        load();
        EXPECT_TRUE(ravo::test::dispatchMessagesUntil([&] { return bar.box().getShownName() == "Bar Pulse"; },
                                                      ravo::test::hungTestLimitMs));
        EXPECT_EQ(bar.box().getCurrentPresetPath(), barPulse.getFullPathName());
        EXPECT_EQ(tickedPresets(bar.box()), juce::StringArray("Bar Pulse"));

        bar.click("Delete Preset");
        const auto [title, question] = answerAlert("Cancel");
        EXPECT_EQ(title, "Delete Preset");
        EXPECT_TRUE(question.endsWith("preset Bar Pulse?")) << question;
        EXPECT_TRUE(fatUnison.existsAsFile());

        // The arrows step from the preset the state named.
        bar.click("Next Preset");
        ravo::test::dispatchPendingMessages();
        EXPECT_EQ(bar.box().getShownName(), "Fat Unison");
    }

    // A pasted sound names no preset file: the box shows none and the bin deletes nothing.
    bar.choose(barPulse);
    bar.window().getPresetActions().copyPreset();
    bar.choose(fatUnison);
    bar.window().getPresetActions().pastePreset();
    EXPECT_EQ(bar.box().getShownName(), "");
    EXPECT_EQ(bar.box().getCurrentPresetPath(), "");
    EXPECT_TRUE(tickedPresets(bar.box()).isEmpty());
    EXPECT_EQ(bar.processor().getCurrentPreset(), "");
    bar.click("Delete Preset");
    EXPECT_EQ(answerAlert("OK").first, "Preset Not Deleted");
    EXPECT_TRUE(fatUnison.existsAsFile());
}

// A preset that cannot be read is reported, and the box stays on the preset that is
// sounding, so Save and Delete never aim at the file that was not read; the arrows step
// on past it.
TEST(TopBar, AnUnreadablePresetIsReportedAndTheBoxStaysOnTheSoundingOne)
{
    Bar bar({"A.qnp", "B.qnp", "C.qnp"});
    const auto a = bar.preset("A.qnp");
    const auto b = bar.preset("B.qnp");
    juce::MemoryBlock good;
    ASSERT_TRUE(b.loadFileAsData(good));

    const std::pair<const char*, std::function<void()>> shapes[] = {
        {"cut short", [&] { ASSERT_TRUE(b.replaceWithData(good.getData(), good.getSize() / 2)); }},
        {"UTF-16", [&] { ASSERT_TRUE(b.replaceWithText(b.loadFileAsString(), true, true, "\r\n")); }},
        {"FIFO",
         [&]
         {
             ASSERT_TRUE(b.deleteFile());
             ASSERT_EQ(::mkfifo(b.getFullPathName().toRawUTF8(), 0600), 0);
         }},
        {"too large",
         [&]
         {
             ASSERT_TRUE(b.replaceWithData(good.getData(), good.getSize()));
             ASSERT_EQ(::truncate(b.getFullPathName().toRawUTF8(), off_t{1} << 30), 0);
         }},
    };
    for (const auto& [shape, make] : shapes)
    {
        SCOPED_TRACE(shape);
        ASSERT_TRUE(b.deleteFile());
        ASSERT_TRUE(bar.processor().savePreset(b).message.isEmpty());
        make();
        bar.choose(a);
        bar.processor().getRavoParameters().vcfFrequency->setValueNotifyingHost(0.123f);
        const auto sounding = ravo::test::valuesOf(bar.processor());

        bar.box().rebuildPresetMenu(false);
        bar.choose(b);
        const auto [title, message] = answerAlert("OK");
        EXPECT_EQ(title, "Preset Not Loaded");
        EXPECT_TRUE(message.contains("could not be read")) << message;
        EXPECT_TRUE(message.contains(b.getFullPathName())) << message;
        EXPECT_EQ(ravo::test::valuesOf(bar.processor()), sounding);
        EXPECT_EQ(bar.box().getShownName(), "A");
        EXPECT_EQ(bar.box().getCurrentPresetPath(), a.getFullPathName());
        EXPECT_EQ(tickedPresets(bar.box()), juce::StringArray("A"));
        EXPECT_EQ(bar.processor().getCurrentPreset(), a.getFullPathName());

        bar.click("Next Preset");
        ravo::test::dispatchPendingMessages();
        EXPECT_EQ(bar.box().getShownName(), "C");
    }
}

TEST(TopBar, ARefusedPasteIsReportedAndChangesNothing)
{
    Bar bar({"A.qnp"});
    bar.choose(bar.preset("A.qnp"));
    const auto before = ravo::test::valuesOf(bar.processor());
    juce::SystemClipboard::copyTextToClipboard("some text that is no sound");
    bar.window().getPresetActions().pastePreset();
    const auto [title, message] = answerAlert("OK");
    EXPECT_EQ(title, "Preset Not Pasted");
    EXPECT_TRUE(message.contains("nothing was pasted")) << message;
    EXPECT_EQ(ravo::test::valuesOf(bar.processor()), before);
    EXPECT_EQ(bar.box().getShownName(), "A");
    EXPECT_EQ(bar.processor().getCurrentPreset(), bar.preset("A.qnp").getFullPathName());
}

TEST(TopBar, CopyThenPasteRestoresEveryParameterAndTheControls)
{
    Bar bar({});
    auto& p = bar.processor().getRavoParameters();
    p.vcfResonance->setValueNotifyingHost(0.42f);
    p.lfoWave->setValueNotifyingHost(p.lfoWave->getValueForText("S&H"));
    const auto copied = ravo::test::valuesOf(bar.processor());
    bar.window().getPresetActions().copyPreset();

    for (int press = 0; press < 3; ++press)
        bar.click("Randomizer");
    p.bypass->setValueNotifyingHost(0.0f);
    p.lfoWave->setValueNotifyingHost(0.0f);
    ASSERT_NE(ravo::test::valuesOf(bar.processor()), copied);

    bar.window().getPresetActions().pastePreset();
    EXPECT_EQ(ravo::test::valuesOf(bar.processor()), copied);
    for (auto* knob : bar.window().getKnobList())
        if (knob->getParameter() != nullptr)
            EXPECT_FLOAT_EQ(static_cast<float>(knob->getValue()), knob->getParameter()->getValue())
                << knob->getParameter()->getName(50);
    for (auto* button : bar.window().getButtonList())
        if (button->getParameter() != nullptr)
            EXPECT_EQ(button->getToggleState(), button->getParameter()->getValue() > 0.5f);
}

TEST(TopBar, TheDiceLeavesLockedKnobsTuneHoldAndThePowerAloneEvenWhenAllIsUnlocked)
{
    Bar bar({});
    auto& window = bar.window();
    auto& p = bar.processor().getRavoParameters();
    // "Unlock All" reaches the power button like any other.
    window.getButtonList().getFirst()->locked = false;
    vortel::VortelKnob* resonance = nullptr;
    for (auto* knob : window.getKnobList())
        if (knob->getParameter() == p.vcfResonance)
            resonance = knob;
    ASSERT_NE(resonance, nullptr);
    resonance->setLocked(true);
    const auto resonanceBefore = p.vcfResonance->getValue();
    const auto tuneBefore = p.tune->getValue();
    const auto holdBefore = p.hold->getValue();

    int changed = 0;
    for (int press = 0; press < 50; ++press)
    {
        const auto frequencyBefore = p.vcfFrequency->getValue();
        bar.click("Randomizer");
        EXPECT_TRUE(p.bypass->get());
        EXPECT_EQ(p.vcfResonance->getValue(), resonanceBefore);
        EXPECT_EQ(p.tune->getValue(), tuneBefore);
        EXPECT_EQ(p.hold->getValue(), holdBefore);
        EXPECT_GE(p.volume->getValue(), 0.33f);
        EXPECT_LE(p.volume->getValue(), 0.66f);
        changed += p.vcfFrequency->getValue() != frequencyBefore ? 1 : 0;
    }
    EXPECT_GT(changed, 40) << "the dice does change the free knobs";

    // The power button itself still switches, and every click silences sounding notes.
    auto& request = RavoProcessorTestAccess::allNotesOffRequest(bar.processor());
    request = false;
    bar.click("Bypass");
    EXPECT_FALSE(p.bypass->get());
    EXPECT_TRUE(request.load());
    request = false;
    bar.click("Bypass");
    EXPECT_TRUE(p.bypass->get());
    EXPECT_TRUE(request.load());
}
} // namespace
