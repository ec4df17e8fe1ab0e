// The window's refresh cycle: nothing is pushed from the processor to the editor, the
// window polls. Timer 0 (every editor refresh period) brings every control, label set
// and indicator in line with the parameters, the engine's bend and wheel and the
// processor's pages, and the preset box with the processor's preset; timer 1 applies the stored parameter
// locks once. Each step writes only what changed. Message thread only.
#include "base/VortelParameterChoice.h"
#include "core/RavoProcessor.h"
#include "editor/RavoPluginWindow.h"
#include "gui/GuiConstants.h"

#include <cmath>

namespace
{
// The interval that leaves a knob continuous: one over the step count that every
// continuous parameter reports.
constexpr double continuousInterval = 1.0 / 2147483647.0;
constexpr double echoSyncedInterval = 0.05;
constexpr double rateSyncedInterval = 1.0 / 22.0;
bool isOn(const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr && parameter->getValue() >= 0.5f;
}
} // namespace

void RavoPluginWindow::timerCallback(int timerId)
{
    if (timerId == refreshTimer)
    {
        refreshControls();
        refreshFromParameters(false);
        const int page = processor->getPanelPage();
        refreshPageIndicators(page);
        const auto& parameters = processor->getRavoParameters();
        refreshRateInterval(lfoRateKnob, parameters.lfoSync, lastLfoSync, rateSyncedInterval);
        refreshRateInterval(arpeggiatorRateKnob, parameters.arpeggiatorSync, lastArpeggiatorSync,
                            rateSyncedInterval);
        refreshEffectModules();
        refreshTexture();
        notificationsButton.setToggleState(notificationWindow.isVisible(), juce::dontSendNotification);
        // A state loaded by the host or the standalone program names its preset.
        if (presetActions != nullptr)
            presetActions->followProcessorPreset();
    }
    else if (timerId == lockTimer)
    {
        applyLockList();
        stopTimer(lockTimer);
    }
}

// Every control re-reads its parameter (each skips itself while pressed and writes only a
// change); knobs also show the controller the processor learned for them.
void RavoPluginWindow::refreshControls()
{
    const int learning = processor->getMidiLearnParameterIndex();
    for (auto* knob : knobList)
    {
        knob->updateFromParameter();
        if (auto* parameter = knob->getParameter(); parameter != nullptr && knob->midiLearnEnabled)
        {
            const int index = parameter->getParameterIndex();
            // A knob still waiting for its controller keeps waiting.
            if (!(knob->midiLearnState == 1 && learning == index))
                knob->showLearnedController(processor->getMidiLearnController(index));
        }
    }
    for (auto* button : buttonList)
        button->updateFromParameter();
    for (auto* box : boxList)
        box->updateFromParameter();
}

// The levers show the engine's bend and wheel (also when MIDI moved them), the effects
// master shows whether any effect is on, and the echo rate snaps while synchronised.
void RavoPluginWindow::refreshPageIndicators(int page)
{
    if ((page == 0 || page == 1) && bendLever != nullptr && !bendLever->mouseIsDown)
    {
        bendLever->setValue((processor->getPitchBend() + 1.0f) * 0.5f, juce::dontSendNotification);
        bendLever->updateValueText();
    }
    if (page == 1 && modLever != nullptr && !modLever->mouseIsDown)
    {
        modLever->setValue(processor->getModWheel(), juce::dontSendNotification);
        modLever->updateValueText();
    }
    if (page == 2)
    {
        const auto& parameters = processor->getRavoParameters();
        if (effectsMaster != nullptr)
            effectsMaster->setToggleState(isOn(parameters.driveEnable) || isOn(parameters.phaserEnable) ||
                                              isOn(parameters.echoEnable) || isOn(parameters.springEnable),
                                          juce::dontSendNotification);
        refreshRateInterval(echoRateKnob, parameters.echoSync, lastEchoSync, echoSyncedInterval);
    }
}

void RavoPluginWindow::refreshRateInterval(vortel::VortelKnob* knob, const juce::RangedAudioParameter* sync,
                                           int& lastSync, double syncedInterval)
{
    if (knob == nullptr || sync == nullptr)
        return;
    const int synced = isOn(sync) ? 1 : 0;
    if (synced == lastSync)
        return;
    lastSync = synced;
    knob->setRange(0.0, 1.0, synced != 0 ? syncedInterval : continuousInterval);
}

void RavoPluginWindow::refreshEffectModules()
{
    routingWindow.updateModuleStates();
    for (int id = 0; id < 4; ++id)
    {
        auto& module = routingWindow.getModule(id);
        if (module.enableParameter != nullptr)
            module.disabledLayer.setVisible(module.enableParameter->getValue() < 0.5f);
    }
}

// "Age" adds grain to the panel; a higher value adds dots without moving the others.
void RavoPluginWindow::refreshTexture()
{
    const auto* age = processor->getRavoParameters().age;
    if (age == nullptr)
        return;
    const float value = age->getValue();
    if (value == lastAge)
        return;
    lastAge = value;
    textureOverlay.density = vortel::TextureOverlay::densityForAge(value);
    textureOverlay.repaint();
}

void RavoPluginWindow::applyLockList()
{
    const auto locked = processor->getLockedParameters();
    auto isLocked = [&locked](const juce::RangedAudioParameter* parameter)
    { return parameter != nullptr && locked.contains(parameter->getName(50)); };
    for (auto* knob : knobList)
        if (isLocked(knob->getParameter()))
            knob->setLocked(true);
    for (auto* button : buttonList)
        if (isLocked(button->getParameter()))
        {
            if (button->lockMenuEnabled)
                button->setLocked(true);
            else
                button->locked = true;
        }
    for (auto* box : boxList)
        if (isLocked(box->getParameter()))
            box->setLocked(true);
}

// Adds the label sets that follow something other than a control's parameter: the page
// labels and the effects master's "ON". Run by the panel builder after its last label,
// which has given the controls' own sets their rows' rules.
void RavoPluginWindow::prepareLabelRefresh()
{
    using When = LabelSet::When;
    const auto& parameters = processor->getRavoParameters();

    LabelSet pages{nullptr, {pageLabels.begin(), pageLabels.end()}, true};
    pages.lastIndex = LabelSet::neverColoured;
    pages.when = When::always;
    pages.recolourWhenForced = true;
    pages.litLabel = [this] { return processor->getPanelPage(); };
    labelSets.push_back(std::move(pages));

    if (!effectsLabelList.isEmpty())
    {
        LabelSet master{nullptr, {effectsLabelList.getFirst()}, true};
        master.lastIndex = LabelSet::neverColoured;
        master.when = When::fxPageOnly;
        master.litLabel = [this]
        { return effectsMaster != nullptr && effectsMaster->getToggleState() ? 0 : -1; };
        labelSets.push_back(std::move(master));
    }

    lfoRateKnob = arpeggiatorRateKnob = nullptr;
    for (auto* knob : knobList)
        if (knob->getParameter() == parameters.lfoRate)
            lfoRateKnob = knob;
        else if (knob->getParameter() == parameters.arpeggiatorRate)
            arpeggiatorRateKnob = knob;
    lastLfoSync = lastArpeggiatorSync = -1;
}

void RavoPluginWindow::refreshFromParameters(bool force)
{
    // Until the panel has made its last label there is nothing to colour.
    if (!labelsBuilt)
        return;
    using When = LabelSet::When;
    const int page = processor->getPanelPage();
    const bool secondEnvelope = processor->getEnvelopePage() != 0;

    for (auto& set : labelSets)
    {
        if (set.when == When::never || (set.when == When::extraPageOnly && page != 1) ||
            (set.when == When::fxPageOnly && page != 2))
            continue;
        if (set.options)
        {
            updateOptionLabels(set, force);
            continue;
        }
        const bool useSecond = secondEnvelope && set.secondParameter != nullptr;
        const auto* parameter = useSecond ? set.secondParameter : set.parameter;
        if (parameter == nullptr)
            continue;
        updateScaleLabels(set, parameter->getValue(), useSecond ? set.secondLastValue : set.lastValue, force,
                          static_cast<int>(set.labels.size()));
    }

    for (auto& pair : iconPairs)
    {
        if (pair.parameter == nullptr)
            continue;
        const int state = isOn(pair.parameter) ? 1 : 0;
        if (state == pair.lastState && !(force && pair.recolourWhenForced))
            continue;
        pair.lastState = state;
        pair.first->highlighted = state == 0;
        pair.second->highlighted = state == 1;
        pair.first->repaint();
        pair.second->repaint();
    }
}

void RavoPluginWindow::updateScaleLabels(LabelSet& set, float value, float& remembered, bool force, int n)
{
    if (!force && value == remembered)
        return;
    remembered = value;
    if (n < 2)
        return;
    for (int i = 0; i < n; ++i)
    {
        const auto position = static_cast<float>(i);
        // With two labels only the side the value leans to lights; with three each label
        // lights fully at its own value and fades out half a spacing away.
        const float level = n == 2 ? 1.0f - std::abs(2.0f * value - 1.0f - (2.0f * position - 1.0f))
                                   : 1.0f - std::abs(value - position / static_cast<float>(n - 1)) *
                                                static_cast<float>(n - 1);
        colourLabel(*set.labels[static_cast<std::size_t>(i)], level);
    }
}

void RavoPluginWindow::updateOptionLabels(LabelSet& set, bool force)
{
    const int n = static_cast<int>(set.labels.size());
    int lit = -1;
    if (set.litLabel)
        lit = set.litLabel();
    else if (set.parameter != nullptr)
    {
        if (dynamic_cast<const vortel::VortelParameterChoice*>(set.parameter) != nullptr)
        {
            const int index = juce::roundToInt(set.parameter->convertFrom0to1(set.parameter->getValue()));
            lit = set.reversed ? n - 1 - index : index;
        }
        else
        {
            lit = isOn(set.parameter) ? 1 : 0;
        }
    }
    if (lit == set.lastIndex && !(force && set.recolourWhenForced))
        return;
    set.lastIndex = lit;
    for (int i = 0; i < n; ++i)
        colourLabel(*set.labels[static_cast<std::size_t>(i)], i == lit ? 1.0f : 0.0f);
}

void RavoPluginWindow::colourLabel(vortel::VortelLabel& label, float level)
{
    const auto colour =
        juce::Colour(vortel::colours::panelText)
            .interpolatedWith(juce::Colour(vortel::colours::panelLit), juce::jlimit(0.0f, 1.0f, level));
    label.setColour(juce::Label::textColourId, colour);
}
