// The options button's settings menu: the window's and the sound's preferences outside
// the host parameters, the clipboard preset operations, the about panel and, in the
// standalone program, the audio and MIDI choices. Built afresh at every click, so the
// ticks show the settings at that moment; every action runs on the message thread and
// reaches the window through a safe pointer, as the menu is asynchronous.
#include "base/EmbeddedResources.h"
#include "core/RavoProcessor.h"
#include "core/SettingsKeys.h"
#include "core/SettingsSaveNotices.h"
#include "core/StandaloneHost.h"
#include "editor/RavoEditor.h"
#include "editor/RavoPluginWindow.h"

#include <array>

namespace
{
namespace makerKeys = vortel::makerSettingsKeys;

struct Step
{
    const char* label;
    float value;
};

// The brightness and contrast steps.
constexpr std::array<Step, 13> pictureSteps{{{"-30%", -0.3f},
                                             {"-25%", -0.25f},
                                             {"-20%", -0.2f},
                                             {"-15%", -0.15f},
                                             {"-10%", -0.1f},
                                             {"-5%", -0.05f},
                                             {"0%", 0.0f},
                                             {"+5%", 0.05f},
                                             {"+10%", 0.1f},
                                             {"+15%", 0.15f},
                                             {"+20%", 0.2f},
                                             {"+25%", 0.25f},
                                             {"+30%", 0.3f}}};

struct SizeChoice
{
    const char* label;
    double scale;
    double lowest, highest;
    bool lowestIncluded, highestIncluded;

    bool ticks(double s) const
    {
        return (lowestIncluded ? s >= lowest : s > lowest) && (highestIncluded ? s <= highest : s < highest);
    }
};

constexpr std::array<SizeChoice, 3> sizeChoices{{{"Small (75%)", 0.75, 0.5, 0.99, true, false},
                                                 {"Normal (100%)", 1.0, 0.99, 1.01, true, true},
                                                 {"Large (125%)", 1.25, 1.01, 2.0, false, true}}};

struct NoiseChoice
{
    const char* label;
    int level;
};

constexpr std::array<NoiseChoice, 4> noiseChoices{{{"Off", 0}, {"Low", 1}, {"Medium", 3}, {"High", 6}}};

juce::PopupMenu::Item item(const juce::String& text, bool ticked, std::function<void()> action)
{
    juce::PopupMenu::Item entry(text);
    entry.setTicked(ticked);
    entry.setAction(std::move(action));
    return entry;
}

// An action that runs a step on the window when the menu's choice arrives, if the window
// still exists: the menu is asynchronous and may outlive it.
std::function<void()> onWindow(RavoPluginWindow& window, std::function<void(RavoPluginWindow&)> step)
{
    return [safe = juce::Component::SafePointer<RavoPluginWindow>(&window), step = std::move(step)]
    {
        if (auto* open = safe.getComponent())
            step(*open);
    };
}

// The standalone program's device dialog; it lives with the program, not with a window.
juce::PopupMenu::Item audioSettingsItem()
{
    return item("Audio/MIDI Settings...", false,
                []
                {
                    if (auto* host = ravo::StandaloneHost::find())
                        host->showAudioSettingsDialog();
                });
}
} // namespace

void RavoPluginWindow::buildSettingsMenu()
{
    settingsMenu.clear();
    settingsMenu.addSubMenu("Global Settings", globalSettingsMenu(), true, cogsIcon());
    settingsMenu.addSeparator();
    if (juce::JUCEApplicationBase::isStandaloneApp())
    {
        settingsMenu.addItem(audioSettingsItem());
        settingsMenu.addSubMenu("MIDI Channel", midiChannelMenu());
        settingsMenu.addSeparator();
    }
    settingsMenu.addItem(extendedRangeItem());
    settingsMenu.addSeparator();
    settingsMenu.addSubMenu("Clipboard", clipboardMenu());
    settingsMenu.addSeparator();
    // The maker-wide items below show the store as it is now, whichever window wrote it last.
    globalSettings.loadGlobal();
    settingsMenu.addItem(notificationsItem());
    settingsMenu.addItem(leftHandedMouseItem());
    settingsMenu.addSeparator();
    settingsMenu.addItem(accelerationItem());
    settingsMenu.addSubMenu("Picture", pictureMenu());
    settingsMenu.addSubMenu("Window Size", windowSizeMenu());
    settingsMenu.addSeparator();
    settingsMenu.addItem(
        item("About RAVO", false, onWindow(*this, [](RavoPluginWindow& w) { w.aboutWindow.show(); })));
}

// Background noise and soft clip: the sound's preferences kept with the product settings.
juce::PopupMenu RavoPluginWindow::globalSettingsMenu()
{
    juce::PopupMenu noise;
    for (size_t i = 0; i < noiseChoices.size(); ++i)
    {
        const auto choice = noiseChoices[i];
        noise.addItem(item(choice.label, processor->getBackgroundNoise() == choice.level,
                           onWindow(*this,
                                    [choice](RavoPluginWindow& w)
                                    {
                                        w.processor->setBackgroundNoise(choice.level);
                                        w.saveProductSettings();
                                    })));
        if (i == 0)
            noise.addSeparator();
    }

    juce::PopupMenu global;
    global.addSubMenu("Background Noise", noise);
    global.addItem(item("Soft Clip Output", processor->isSoftClipOn(),
                        onWindow(*this,
                                 [](RavoPluginWindow& w)
                                 {
                                     w.processor->setSoftClip(!w.processor->isSoftClipOn());
                                     w.saveProductSettings();
                                 })));
    global.addSeparator();
    return global;
}

// The two cogs beside "Global Settings", in the window's label colour; none when the
// build carries no picture.
std::unique_ptr<juce::Drawable> RavoPluginWindow::cogsIcon() const
{
    std::unique_ptr<juce::Drawable> cogs;
    if (const auto svg = ravo::findEmbeddedResource("cogs.svg"); svg.exists())
        cogs = juce::Drawable::createFromImageData(svg.data, static_cast<size_t>(svg.size));
    if (cogs != nullptr)
        cogs->replaceColour(juce::Colours::black, findColour(juce::Label::textColourId));
    return cogs;
}

juce::PopupMenu RavoPluginWindow::midiChannelMenu()
{
    auto channelItem = [this](const juce::String& text, int channel)
    {
        return item(text, processor->getMidiChannel() == channel,
                    onWindow(*this,
                             [channel](RavoPluginWindow& w)
                             {
                                 w.processor->setMidiChannel(channel);
                                 w.saveProductSettings();
                             }));
    };
    juce::PopupMenu channels;
    channels.addItem(channelItem("All", -1));
    channels.addSeparator();
    for (int channel = 1; channel <= 16; ++channel)
        channels.addItem(channelItem(juce::String(channel), channel));
    return channels;
}

// The LFO's extended DCO range is a host parameter: the menu sets it as a complete change,
// without a gesture.
juce::PopupMenu::Item RavoPluginWindow::extendedRangeItem()
{
    auto* extended = processor->getRavoParameters().dcoLfoExtended;
    return item("DCO LFO Extended Range", extended->getValue() >= 0.5f,
                [extended] {
                    vortel::ParameterBinding(extended).setValueWithoutGesture(
                        extended->getValue() >= 0.5f ? 0.0f : 1.0f);
                });
}

juce::PopupMenu RavoPluginWindow::clipboardMenu()
{
    juce::PopupMenu clipboard;
    clipboard.addItem(item("Copy Preset", false,
                           onWindow(*this, [](RavoPluginWindow& w) { w.getPresetActions().copyPreset(); })));
    clipboard.addItem(item("Paste Preset", false,
                           onWindow(*this, [](RavoPluginWindow& w) { w.getPresetActions().pastePreset(); })));
    return clipboard;
}

// Ticked after the store as last loaded; the choice flips that state, as the user saw it.
juce::PopupMenu::Item RavoPluginWindow::notificationsItem()
{
    const bool notificationsOn = globalSettings.getGlobalBool(makerKeys::notifications, true);
    return item("Notifications", notificationsOn,
                onWindow(*this,
                         [notificationsOn](RavoPluginWindow& w)
                         {
                             w.globalSettings.loadGlobal();
                             w.globalSettings.setGlobalInt(makerKeys::notifications, notificationsOn ? 0 : 1);
                             w.saveMakerWideSettings();
                         }));
}

// The new hand is stored for every window and given at once to this window's controls.
juce::PopupMenu::Item RavoPluginWindow::leftHandedMouseItem()
{
    return item("Left-Handed Mouse", processor->isLeftHandedMouse(),
                onWindow(*this,
                         [](RavoPluginWindow& w)
                         {
                             w.globalSettings.loadGlobal();
                             const bool on = !w.processor->isLeftHandedMouse();
                             w.processor->setLeftHandedMouse(on);
                             w.globalSettings.setGlobalInt(makerKeys::leftHandedMouse, on ? 1 : 0);
                             w.saveMakerWideSettings();
                             for (auto* knob : w.knobList)
                                 knob->setLeftHanded(on);
                             for (auto* button : w.buttonList)
                                 button->setLeftHanded(on);
                         }));
}

// Accelerated painting follows the maker-wide store, read when the menu is built; the
// choice attaches or detaches the context at once.
juce::PopupMenu::Item RavoPluginWindow::accelerationItem()
{
    processor->setGuiAccelerated(globalSettings.getGlobalBool(makerKeys::accelerateGui, false));
    return item("Accelerate GUI (OpenGL)", processor->isGuiAccelerated(),
                onWindow(*this,
                         [](RavoPluginWindow& w)
                         {
                             const bool on = !w.processor->isGuiAccelerated();
                             w.processor->setGuiAccelerated(on);
                             w.globalSettings.loadGlobal();
                             w.globalSettings.setGlobalInt(makerKeys::accelerateGui, on ? 1 : 0);
                             w.saveMakerWideSettings();
                             if (on)
                                 w.openGLContext.attachTo(*w.getTopLevelComponent());
                             else
                                 w.openGLContext.detach();
                         }));
}

// Brightness and contrast in steps, and a reset of both; every choice remakes the pictures.
juce::PopupMenu RavoPluginWindow::pictureMenu()
{
    juce::PopupMenu picture;
    picture.addSubMenu("Brightness",
                       pictureStepMenu(processor->getBrightness(),
                                       [](RavoProcessor& p, float value) { p.setBrightness(value); }));
    picture.addSubMenu("Contrast", pictureStepMenu(processor->getContrast(), [](RavoProcessor& p, float value)
                                                   { p.setContrast(value); }));
    picture.addSeparator();
    picture.addItem(item("Reset", false,
                         onWindow(*this,
                                  [](RavoPluginWindow& w)
                                  {
                                      w.processor->setBrightness(0.0f);
                                      w.processor->setContrast(0.0f);
                                      w.saveProductSettings();
                                      w.applyBrightnessContrast();
                                  })));
    return picture;
}

// One item per step, ticked when it is exactly the current value.
juce::PopupMenu RavoPluginWindow::pictureStepMenu(float current, void (*set)(RavoProcessor&, float))
{
    juce::PopupMenu steps;
    for (const auto& step : pictureSteps)
    {
        const auto value = step.value;
        steps.addItem(item(step.label, current == value,
                           onWindow(*this,
                                    [value, set](RavoPluginWindow& w)
                                    {
                                        set(*w.processor, value);
                                        w.saveProductSettings();
                                        w.applyBrightnessContrast();
                                    })));
    }
    return steps;
}

// The choice resizes the editor at once; the editor rescales the window.
juce::PopupMenu RavoPluginWindow::windowSizeMenu()
{
    juce::PopupMenu sizes;
    for (const auto& choice : sizeChoices)
    {
        const auto scale = choice.scale;
        sizes.addItem(item(choice.label, choice.ticks(processor->getWindowSize()),
                           onWindow(*this,
                                    [scale](RavoPluginWindow& w)
                                    {
                                        w.processor->setWindowSize(scale);
                                        w.editor->setSize(static_cast<int>(scale * designWidth),
                                                          static_cast<int>(scale * designHeight));
                                        w.saveProductSettings();
                                    })));
    }
    return sizes;
}

void RavoPluginWindow::saveMakerWideSettings()
{
    tellIfNotSaved(globalSettings.saveGlobal(), globalSettings.getGlobalSettingsFile());
}

void RavoPluginWindow::saveProductSettings()
{
    tellIfNotSaved(processor->saveWindowSettings(), processor->getGlobalSettings().getProductSettingsFile());
}

// A host shows nothing of standard error, where the store says the same: the person hears
// of the lost choice only here.
void RavoPluginWindow::tellIfNotSaved(const vortel::CheckedFileWriter::Outcome& saved, const juce::File& file)
{
    if (!ravo::SettingsSaveNotices::shared().shouldTell(file, saved))
        return;
    if (saved.inPlace)
    {
        PresetBarActions::showMessageOver(*this, "Settings Saved Unsafely",
                                          "The choice is stored, but a power loss could still undo that. " +
                                              saved.getErrorMessage());
        return;
    }
    PresetBarActions::showMessageOver(*this, "Settings Not Saved",
                                      "The choice applies now but was not stored, so it is lost when the "
                                      "program ends. " +
                                          saved.getErrorMessage());
}

void RavoPluginWindow::showSettingsMenu()
{
    buildSettingsMenu();
    settingsMenu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&optionsButton));
}

void RavoPluginWindow::applyBrightnessContrast()
{
    loadingOverlay.setVisible(true);
    loadingOverlay.startTimer(350);

    // The store calls back on the message thread once the new pictures are published,
    // and only while this window (the requester) still exists.
    juce::Component::SafePointer<RavoPluginWindow> safe(this);
    processor->getSharedData()->setBrightnessContrast(processor->getBrightness(), processor->getContrast(),
                                                      *this,
                                                      [safe]
                                                      {
                                                          auto* window = safe.getComponent();
                                                          if (window == nullptr)
                                                              return;
                                                          window->buildTopBar();
                                                          window->buildMainPanel();
                                                          window->loadingOverlay.stopTimer();
                                                          window->loadingOverlay.setVisible(false);
                                                      });
}

void RavoPluginWindow::showNotifications()
{
    auto& notifications = processor->getNotifications();
    globalSettings.loadGlobal();
    const bool on = globalSettings.getGlobalBool(makerKeys::notifications, true);
    if (notificationWindow.showRecords(notifications.getEntries(), on))
    {
        notificationBadge.setAmount(0);
        notifications.setUnreadCount(0);
    }
}
