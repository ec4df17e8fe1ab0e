// The options button's settings menu: the window's and the sound's preferences outside
// the host parameters, the clipboard preset operations, the about panel and, in the
// standalone program, the audio and MIDI choices. Built afresh at every click, so the
// ticks show the settings at that moment; every action runs on the message thread and
// reaches the window through a safe pointer, as the menu is asynchronous.
#include "base/EmbeddedResources.h"
#include "core/RavoProcessor.h"
#include "core/SettingsKeys.h"
#include "core/StandaloneHost.h"
#include "editor/RavoEditor.h"
#include "editor/RavoPluginWindow.h"

#include <array>

namespace
{
namespace keys = ravo::settingsKeys;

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
} // namespace

void RavoPluginWindow::buildSettingsMenu()
{
    settingsMenu.clear();
    juce::Component::SafePointer<RavoPluginWindow> safe(this);
    // Runs a step on the window when the menu's choice arrives and the window still exists.
    auto onWindow = [safe](std::function<void(RavoPluginWindow&)> step)
    {
        return [safe, step]
        {
            if (auto* window = safe.getComponent())
                step(*window);
        };
    };

    // 1. Global settings: background noise and soft clip.
    juce::PopupMenu global;
    juce::PopupMenu noise;
    for (size_t i = 0; i < noiseChoices.size(); ++i)
    {
        const auto choice = noiseChoices[i];
        noise.addItem(item(choice.label, processor->getBackgroundNoise() == choice.level,
                           onWindow(
                               [choice](RavoPluginWindow& w)
                               {
                                   w.processor->setBackgroundNoise(choice.level);
                                   w.processor->saveWindowSettings();
                               })));
        if (i == 0)
            noise.addSeparator();
    }
    global.addSubMenu("Background Noise", noise);
    global.addItem(item("Soft Clip Output", processor->isSoftClipOn(),
                        onWindow(
                            [](RavoPluginWindow& w)
                            {
                                w.processor->setSoftClip(!w.processor->isSoftClipOn());
                                w.processor->saveWindowSettings();
                            })));
    global.addSeparator();

    std::unique_ptr<juce::Drawable> cogs;
    if (const auto svg = ravo::findEmbeddedResource("cogs.svg"); svg.exists())
        cogs = juce::Drawable::createFromImageData(svg.data, static_cast<size_t>(svg.size));
    if (cogs != nullptr)
        cogs->replaceColour(juce::Colours::black, findColour(juce::Label::textColourId));
    settingsMenu.addSubMenu("Global Settings", global, true, std::move(cogs));
    settingsMenu.addSeparator();

    // 3. The standalone program's device choices.
    if (juce::JUCEApplicationBase::isStandaloneApp())
    {
        settingsMenu.addItem(item("Audio/MIDI Settings...", false,
                                  []
                                  {
                                      if (auto* host = ravo::StandaloneHost::find())
                                          host->showAudioSettingsDialog();
                                  }));
        juce::PopupMenu channels;
        auto channelItem = [this, &onWindow](const juce::String& text, int channel)
        {
            return item(text, processor->getMidiChannel() == channel,
                        onWindow(
                            [channel](RavoPluginWindow& w)
                            {
                                w.processor->setMidiChannel(channel);
                                w.processor->saveWindowSettings();
                            }));
        };
        channels.addItem(channelItem("All", -1));
        channels.addSeparator();
        for (int channel = 1; channel <= 16; ++channel)
            channels.addItem(channelItem(juce::String(channel), channel));
        settingsMenu.addSubMenu("MIDI Channel", channels);
        settingsMenu.addSeparator();
    }

    // 4. The LFO's extended DCO range, a host parameter set without a gesture.
    auto* extended = processor->getRavoParameters().dcoLfoExtended;
    settingsMenu.addItem(item("DCO LFO Extended Range", extended->getValue() >= 0.5f,
                              [extended] {
                                  vortel::ParameterBinding(extended).setValueWithoutGesture(
                                      extended->getValue() >= 0.5f ? 0.0f : 1.0f);
                              }));
    settingsMenu.addSeparator();

    // 5. The clipboard.
    juce::PopupMenu clipboard;
    clipboard.addItem(
        item("Copy Preset", false, onWindow([](RavoPluginWindow& w) { w.getPresetActions().copyPreset(); })));
    clipboard.addItem(item("Paste Preset", false,
                           onWindow([](RavoPluginWindow& w) { w.getPresetActions().pastePreset(); })));
    settingsMenu.addSubMenu("Clipboard", clipboard);
    settingsMenu.addSeparator();

    // 6. Notifications and 7. the left-handed mouse, both maker-wide.
    globalSettings.loadGlobal();
    const bool notificationsOn = globalSettings.getGlobalBool(keys::notifications, true);
    settingsMenu.addItem(item("Notifications", notificationsOn,
                              onWindow(
                                  [notificationsOn](RavoPluginWindow& w)
                                  {
                                      w.globalSettings.loadGlobal();
                                      w.globalSettings.setGlobalInt(keys::notifications,
                                                                    notificationsOn ? 0 : 1);
                                      w.globalSettings.saveGlobal();
                                  })));
    settingsMenu.addItem(item("Left-Handed Mouse", processor->isLeftHandedMouse(),
                              onWindow(
                                  [](RavoPluginWindow& w)
                                  {
                                      w.globalSettings.loadGlobal();
                                      const bool on = !w.processor->isLeftHandedMouse();
                                      w.processor->setLeftHandedMouse(on);
                                      w.globalSettings.setGlobalInt(keys::leftHandedMouse, on ? 1 : 0);
                                      w.globalSettings.saveGlobal();
                                      for (auto* knob : w.knobList)
                                          knob->setLeftHanded(on);
                                      for (auto* button : w.buttonList)
                                          button->setLeftHanded(on);
                                  })));
    settingsMenu.addSeparator();

    // 9. Accelerated painting.
    processor->setGuiAccelerated(globalSettings.getGlobalBool(keys::accelerateGui, false));
    settingsMenu.addItem(item("Accelerate GUI (OpenGL)", processor->isGuiAccelerated(),
                              onWindow(
                                  [](RavoPluginWindow& w)
                                  {
                                      const bool on = !w.processor->isGuiAccelerated();
                                      w.processor->setGuiAccelerated(on);
                                      w.globalSettings.loadGlobal();
                                      w.globalSettings.setGlobalInt(keys::accelerateGui, on ? 1 : 0);
                                      w.globalSettings.saveGlobal();
                                      if (on)
                                          w.openGLContext.attachTo(*w.getTopLevelComponent());
                                      else
                                          w.openGLContext.detach();
                                  })));

    // 10. Brightness and contrast.
    juce::PopupMenu picture, brightness, contrast;
    for (const auto& step : pictureSteps)
    {
        const auto value = step.value;
        brightness.addItem(item(step.label, processor->getBrightness() == value,
                                onWindow(
                                    [value](RavoPluginWindow& w)
                                    {
                                        w.processor->setBrightness(value);
                                        w.processor->saveWindowSettings();
                                        w.applyBrightnessContrast();
                                    })));
        contrast.addItem(item(step.label, processor->getContrast() == value,
                              onWindow(
                                  [value](RavoPluginWindow& w)
                                  {
                                      w.processor->setContrast(value);
                                      w.processor->saveWindowSettings();
                                      w.applyBrightnessContrast();
                                  })));
    }
    picture.addSubMenu("Brightness", brightness);
    picture.addSubMenu("Contrast", contrast);
    picture.addSeparator();
    picture.addItem(item("Reset", false,
                         onWindow(
                             [](RavoPluginWindow& w)
                             {
                                 w.processor->setBrightness(0.0f);
                                 w.processor->setContrast(0.0f);
                                 w.processor->saveWindowSettings();
                                 w.applyBrightnessContrast();
                             })));
    settingsMenu.addSubMenu("Picture", picture);

    // 11. Window size.
    juce::PopupMenu sizes;
    for (const auto& choice : sizeChoices)
    {
        const auto scale = choice.scale;
        sizes.addItem(item(choice.label, choice.ticks(processor->getWindowSize()),
                           onWindow(
                               [scale](RavoPluginWindow& w)
                               {
                                   w.processor->setWindowSize(scale);
                                   w.editor->setSize(static_cast<int>(scale * designWidth),
                                                     static_cast<int>(scale * designHeight));
                                   w.processor->saveWindowSettings();
                               })));
    }
    settingsMenu.addSubMenu("Window Size", sizes);
    settingsMenu.addSeparator();

    // 13. About.
    settingsMenu.addItem(
        item("About RAVO", false, onWindow([](RavoPluginWindow& w) { w.aboutWindow.show(); })));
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
    const bool on = globalSettings.getGlobalBool(keys::notifications, true);
    if (notificationWindow.showRecords(notifications.getEntries(), on))
    {
        notificationBadge.setAmount(0);
        notifications.setUnreadCount(0);
    }
}
