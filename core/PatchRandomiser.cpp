#include "core/PatchRandomiser.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ravo
{
namespace
{
// The window's controls as the dice sees them, with the lookups the named steps need.
class Controls
{
public:
    Controls(const std::vector<RandomControl>& k, const std::vector<RandomControl>& b,
             std::vector<RandomChange>& c)
        : knobs(k), buttons(b), changes(c)
    {
    }

    int knobOf(const juce::RangedAudioParameter* parameter) const { return find(knobs, parameter); }
    int buttonOf(const juce::RangedAudioParameter* parameter) const { return find(buttons, parameter); }

    void setKnob(int index, float value)
    {
        changes.push_back(
            {RandomChange::Target::knob, index, knobs[static_cast<size_t>(index)].parameter, value});
    }

    void setButton(int index, bool on)
    {
        changes.push_back({RandomChange::Target::button, index, buttons[static_cast<size_t>(index)].parameter,
                           on ? 1.0f : 0.0f});
    }

    // A named knob with a distribution of its own, unless it is random-locked or missing.
    template <typename Draw> void setNamedKnob(const juce::RangedAudioParameter* parameter, Draw&& draw)
    {
        const auto index = knobOf(parameter);
        if (index >= 0 && !knobs[static_cast<size_t>(index)].randomLocked)
            setKnob(index, draw());
    }

    const std::vector<RandomControl>& knobs;
    const std::vector<RandomControl>& buttons;

private:
    static int find(const std::vector<RandomControl>& list, const juce::RangedAudioParameter* parameter)
    {
        if (parameter == nullptr)
            return -1;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].parameter == parameter)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<RandomChange>& changes;
};
} // namespace

float PatchRandomiser::nextUnitFloat(juce::Random& random) noexcept
{
    return juce::jmin(random.nextFloat(), 0.9999999f);
}

std::vector<RandomChange> PatchRandomiser::choose(const RavoParameters& p,
                                                  const std::vector<RandomControl>& knobs,
                                                  const std::vector<RandomControl>& buttons,
                                                  juce::Random& random)
{
    std::vector<RandomChange> changes;
    Controls controls(knobs, buttons, changes);
    const auto unit = [&random] { return nextUnitFloat(random); };

    const juce::RangedAudioParameter* const arpeggiatorSelectors[] = {p.arpeggiatorMode, p.arpeggiatorRange,
                                                                      p.arpeggiatorBarReset};
    const auto isArpeggiatorSelector = [&](const juce::RangedAudioParameter* parameter)
    {
        return std::find(std::begin(arpeggiatorSelectors), std::end(arpeggiatorSelectors), parameter) !=
               std::end(arpeggiatorSelectors);
    };

    // Every free knob on the hundredths below 1, the named ones included (the draws below
    // set them again).
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& knob = knobs[i];
        if (knob.parameter == nullptr || knob.locked || knob.parameter == p.tune ||
            isArpeggiatorSelector(knob.parameter))
            continue;
        controls.setKnob(static_cast<int>(i), std::floor(unit() * knobSteps) / knobSteps);
    }

    // A level in the middle range.
    controls.setNamedKnob(p.volume, [&] { return unit() * volumeSpan + volumeLowest; });

    // The arpeggiator's selectors take one of their options through the parameter, so the
    // engine plays the mode its selector shows.
    for (const auto* selector : arpeggiatorSelectors)
    {
        const auto index = controls.knobOf(selector);
        if (index < 0 || knobs[static_cast<size_t>(index)].locked)
            continue;
        auto* parameter = knobs[static_cast<size_t>(index)].parameter;
        const auto options = juce::jmax(1, parameter->getNumSteps());
        const auto option = random.nextInt(options);
        changes.push_back({RandomChange::Target::choice, -1, parameter,
                           parameter->convertTo0to1(static_cast<float>(option))});
    }

    // Little age and chorus noise; moderate echo and reverb.
    controls.setNamedKnob(p.age, [&] { return unit() * unit() * ageScale; });
    controls.setNamedKnob(p.chorusNoise, [&] { return unit() * unit() * chorusNoiseScale; });
    const auto drawEffectAmounts = [&]
    {
        for (const auto* amount : {p.echoMix, p.echoFeedback, p.springMix})
            controls.setNamedKnob(amount, [&] { return unit() * effectAmountScale; });
    };
    drawEffectAmounts();

    // Every free switch but "Hold" and the power button.
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto& button = buttons[i];
        if (button.parameter == nullptr || button.locked || button.parameter == p.hold ||
            button.parameter == p.bypass)
            continue;
        controls.setButton(static_cast<int>(i), random.nextBool());
    }

    // The echo and reverb amounts again: these are the ones that stay.
    drawEffectAmounts();

    // Each effect switch has a second chance in four of being drawn again.
    for (const auto* enable : {p.echoEnable, p.driveEnable, p.phaserEnable, p.springEnable})
    {
        const auto index = controls.buttonOf(enable);
        if (index < 0 || buttons[static_cast<size_t>(index)].locked)
            continue;
        if (random.nextBool() && random.nextBool())
            controls.setButton(index, random.nextBool());
    }

    return changes;
}

void PatchRandomiser::apply(const std::vector<RandomChange>& changes)
{
    for (const auto& change : changes)
    {
        auto* parameter = change.parameter;
        if (parameter == nullptr)
            continue;

        if (change.target == RandomChange::Target::button)
        {
            const auto value = change.value > 0.5f ? 1.0f : 0.0f;
            if ((parameter->getValue() > 0.5f) == (value > 0.5f))
                continue;
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(value);
            parameter->endChangeGesture();
        }
        else if (parameter->getValue() != change.value)
        {
            parameter->setValueNotifyingHost(change.value);
        }
    }
}
} // namespace ravo
