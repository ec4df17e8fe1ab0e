// The panel's click actions besides its controls: the option labels and waveform symbols
// that select an option, and the effects master rocker. The page buttons and the
// envelope switch get theirs where the builder makes them (MainPanel.cpp). The next
// refresh recolours the labels. Message thread only.
#include "core/RavoProcessor.h"
#include "editor/RavoPluginWindow.h"

namespace
{
// The two selectors whose label clicks reach the host as a gesture of their own.
bool clickIsGesture(const juce::RangedAudioParameter& parameter)
{
    const auto name = parameter.getName(100);
    return name == "DCO Modulation" || name == "LFO Trigger Mode";
}
} // namespace

void RavoPluginWindow::installClickActions()
{
    const auto& parameters = processor->getRavoParameters();
    for (const auto& set : labelSets)
    {
        if (!set.options || set.litLabel || set.parameter == nullptr || set.labels.size() < 2)
            continue;
        auto* parameter = parameters.find(set.parameter->getName(100));
        if (parameter == nullptr)
            continue;
        const int n = static_cast<int>(set.labels.size());
        const bool gesture = clickIsGesture(*parameter);
        for (int i = 0; i < n; ++i)
        {
            // The label that a click selects is the one the refresh lights.
            const int option = set.reversed ? n - 1 - i : i;
            const float value = static_cast<float>(option) / static_cast<float>(n - 1);
            set.labels[static_cast<std::size_t>(i)]->onClick = [this, parameter, value, gesture]
            { selectOption(parameter, value, gesture); };
        }
    }

    auto iconAction = [this](vortel::WaveformIcon& icon, juce::RangedAudioParameter* parameter, float value)
    { icon.onClick = [this, parameter, value] { selectOption(parameter, value, false); }; };
    iconAction(vcfEnvelopeIcon, parameters.vcfEnvelopeMode, 0.0f);
    iconAction(vcfInvertedEnvelopeIcon, parameters.vcfEnvelopeMode, 1.0f);
    iconAction(vcaEnvelopeIcon, parameters.vcaMode, 0.0f);
    iconAction(vcaGateIcon, parameters.vcaMode, 1.0f);

    if (effectsMaster != nullptr)
        effectsMaster->onClick = [this] { effectsMasterClicked(); };
}

void RavoPluginWindow::selectOption(juce::RangedAudioParameter* parameter, float value, bool withGesture)
{
    if (parameter == nullptr)
        return;
    if (withGesture)
        parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(value);
    if (withGesture)
        parameter->endChangeGesture();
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
            enable->setValueNotifyingHost(0.0f);
        return;
    }
    bool anyRemembered = false;
    for (int i = 0; i < 4; ++i)
        anyRemembered = anyRemembered || processor->getRememberedEffectEnable(i);
    for (int i = 0; i < 4; ++i)
        enables[i]->setValueNotifyingHost(!anyRemembered || processor->getRememberedEffectEnable(i) ? 1.0f
                                                                                                    : 0.0f);
    if (!anyRemembered)
        for (int i = 0; i < 4; ++i)
            processor->setRememberedEffectEnable(i, true);
}
