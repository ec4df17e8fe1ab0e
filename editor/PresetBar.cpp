// The preset bar of the top bar: the preset selector and its previous, next, save and
// delete buttons, the dice, and what the window does when the selector reports a choice.
// The actions themselves are PresetBarActions; the dice's choice of values is
// ravo::PatchRandomiser, which the window carries out through its controls.
#include "core/GlobalSettings.h"
#include "core/PatchRandomiser.h"
#include "core/RavoProcessor.h"
#include "editor/RavoPluginWindow.h"

#include <memory>
#include <vector>

vortel::ComboboxSubmenu::FolderSource RavoPluginWindow::presetsFolderSource()
{
    return [settings = std::make_shared<vortel::GlobalSettings>()] { return settings->getPresetsFolder(); };
}

void RavoPluginWindow::wirePresetBar()
{
    if (presetActions == nullptr)
        presetActions = std::make_unique<PresetBarActions>(*processor, presetBox, *this,
                                                           presetsFolderSource(), [this] { presetLoaded(); });

    presetBox.setTooltip("Preset Box");
    presetBox.addChangeListener(this); // a second build finds it registered already
    presetBox.setCurrentPreset(processor->getCurrentPreset(), false, false);
    presetBox.setMenuLookAndFeel(&processor->getLookAndFeel());

    // The click actions run on the message thread with the window alive: the buttons are
    // its members.
    prevButton.onClick = [this] { presetActions->selectPreviousPreset(); };
    nextButton.onClick = [this] { presetActions->selectNextPreset(); };
    saveButton.onClick = [this] { presetActions->savePresetWithDialog(); };
    deleteButton.onClick = [this] { presetActions->deletePresetWithConfirmation(); };
    randomButton.onClick = [this] { randomizePatch(); };
}

void RavoPluginWindow::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &presetBox && presetActions != nullptr)
        presetActions->loadChosenPreset();
}

void RavoPluginWindow::presetLoaded()
{
    for (auto* knob : knobList)
        knob->updateFromParameter();
    routingWindow.syncOrderFromProcessor();
    for (auto* button : buttonList)
        button->updateFromParameter();
}

void RavoPluginWindow::randomizePatch()
{
    std::vector<ravo::RandomControl> knobControls, buttonControls;
    for (auto* knob : knobList)
        knobControls.push_back({knob->getParameter(), knob->locked, knob->randomLocked});
    for (auto* button : buttonList)
        buttonControls.push_back({button->getParameter(), button->locked, false});

    const auto changes =
        ravo::PatchRandomiser::choose(processor->getRavoParameters(), knobControls, buttonControls, random);

    // Through the controls, so every change reaches the parameter and the host the way a
    // user edit does: knob values without a gesture, each switch inside its own.
    for (const auto& change : changes)
    {
        switch (change.target)
        {
        case ravo::RandomChange::Target::knob:
        {
            auto* knob = knobList[change.control];
            knob->setValue(change.value, juce::sendNotificationSync);
            knob->updateValueText();
            break;
        }
        case ravo::RandomChange::Target::button:
            buttonList[change.control]->setToggleState(change.value > 0.5f, juce::sendNotification);
            break;
        case ravo::RandomChange::Target::choice:
            vortel::ParameterBinding(change.parameter).setValueWithoutGesture(change.value);
            break;
        }
    }
}
