// The panel's click actions besides its controls: the option labels and waveform symbols
// that select an option, and the effects master rocker. The page buttons and the
// envelope switch get theirs where the builder makes them (MainPanel.cpp). The next
// refresh recolours the labels. Message thread only.
#include "core/RavoProcessor.h"
#include "editor/RavoPluginWindow.h"

void RavoPluginWindow::installClickActions()
{
    for (const auto& set : labelSets)
    {
        if (!set.options || set.litLabel || set.parameter == nullptr || set.labels.size() < 2)
            continue;
        const int n = static_cast<int>(set.labels.size());
        for (int i = 0; i < n; ++i)
        {
            // The label that a click selects is the one the refresh lights.
            const int option = set.reversed ? n - 1 - i : i;
            const float value = static_cast<float>(option) / static_cast<float>(n - 1);
            set.labels[static_cast<std::size_t>(i)]->onClick =
                [this, parameter = set.parameter, value, gesture = set.clickIsGesture]
            { selectOption(parameter, value, gesture); };
        }
    }

    // A switch's symbols select its two states, without a gesture.
    for (const auto& pair : iconPairs)
    {
        pair.first->onClick = [this, parameter = pair.parameter] { selectOption(parameter, 0.0f, false); };
        pair.second->onClick = [this, parameter = pair.parameter] { selectOption(parameter, 1.0f, false); };
    }

    if (effectsMaster != nullptr)
        effectsMaster->onClick = [this] { effectsMasterClicked(); };
}

void RavoPluginWindow::selectOption(juce::RangedAudioParameter* parameter, float value, bool withGesture)
{
    const vortel::ParameterBinding binding(parameter);
    if (withGesture)
        binding.setValueAsCompleteGesture(value);
    else
        binding.setValueWithoutGesture(value);
}

// After the click has toggled the rocker: off remembers which effects were on and
// switches all four off; on brings back the remembered ones, or all four when none was
// remembered. No gestures.
void RavoPluginWindow::effectsMasterClicked()
{
    const auto& parameters = processor->getRavoParameters();
    // In the order of the processor's remembered flags.
    juce::RangedAudioParameter* const enables[] = {parameters.driveEnable, parameters.phaserEnable,
                                                   parameters.echoEnable, parameters.springEnable};
    if (!effectsMaster->getToggleState())
    {
        for (int i = 0; i < 4; ++i)
            processor->setRememberedEffectEnable(i, enables[i]->getValue() >= 0.5f);
        for (auto* enable : enables)
            vortel::ParameterBinding(enable).setValueWithoutGesture(0.0f);
        return;
    }
    bool anyRemembered = false;
    for (int i = 0; i < 4; ++i)
        anyRemembered = anyRemembered || processor->getRememberedEffectEnable(i);
    for (int i = 0; i < 4; ++i)
        vortel::ParameterBinding(enables[i])
            .setValueWithoutGesture(!anyRemembered || processor->getRememberedEffectEnable(i) ? 1.0f : 0.0f);
    if (!anyRemembered)
        for (int i = 0; i < 4; ++i)
            processor->setRememberedEffectEnable(i, true);
}
