/*
 * Implements the choice parameter. The value is kept as an index from 0 to n-1 in label units,
 * converted through a range that scales 0..1 by n-1 and snaps by rounding half to even. setValue
 * stores the snapped index and calls the callback. getValue reports index / (n-1). Texts are the
 * labels at those indices, and typed text is matched against the labels.
 */
#include "base/VortelParameterChoice.h"

#include <cmath>

namespace vortel
{
namespace
{
// Nearest whole number, a half going to the even one, whatever the rounding mode.
float roundHalfToEven(float x)
{
    const auto lower = std::floor(x);
    const auto fraction = x - lower;
    if (fraction < 0.5f)
        return lower;
    if (fraction > 0.5f)
        return lower + 1.0f;
    // A tie goes to the even neighbour: 2.5 gives 2 and 1.5 gives 2.
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

// Needs at least two labels, because with one label end is 0 and the reverse mapping divides by
// it.
juce::NormalisableRange<float> indexRange(int numberOfLabels)
{
    juce::NormalisableRange<float> range(
        0.0f, static_cast<float>(numberOfLabels - 1),
        [](float, float end, float v) { return juce::jlimit(0.0f, end, v * end); },
        [](float, float end, float x) { return juce::jlimit(0.0f, 1.0f, x / end); },
        [](float start, float end, float x) { return roundHalfToEven(juce::jlimit(start, end, x)); });
    range.interval = 1.0f;
    return range;
}
} // namespace

VortelParameterChoice::VortelParameterChoice(const juce::ParameterID& nameAndVersion, float normalisedDefault,
                                             ParameterChangeCallback changeCallback,
                                             const juce::StringArray& labels)
    : juce::RangedAudioParameter(parameterIdOf(nameAndVersion), nameAndVersion.getParamID()), choices(labels),
      range(indexRange(labels.size()))
{
    jassert(choices.size() >= 2);

    // The default is given normalised and snapped like a set value: with 5 labels, 0.625 becomes
    // index 2.5 and then 2.
    const auto initial = convertFrom0to1(normalisedDefault);
    value.store(initial);
    defaultValue = initial;
    onChange = std::move(changeCallback);

    valueToText = [this](int index, int) { return choices[index]; };
    // Exact, case-sensitive match. Unknown text gives -1, which getValueForText clamps and snaps
    // to index 0, so it reads as the first label.
    textToValue = [this](const juce::String& text) { return choices.indexOf(text); };
}

VortelParameterChoice::~VortelParameterChoice() = default;

float VortelParameterChoice::getValue() const
{
    return convertTo0to1(value.load());
}

void VortelParameterChoice::setValue(float newValue)
{
    // For example, with 5 labels, 0.375 scales to 1.5, which snaps to index 2, and getValue then
    // reports 0.5.
    value.store(convertFrom0to1(newValue));

    if (onChange)
        onChange(callbackName(name), getValue());
}

float VortelParameterChoice::getDefaultValue() const
{
    return convertTo0to1(defaultValue);
}

int VortelParameterChoice::getNumSteps() const
{
    // One step per label.
    return choices.size();
}

bool VortelParameterChoice::isDiscrete() const
{
    return true;
}

bool VortelParameterChoice::isBoolean() const
{
    return false;
}

juce::String VortelParameterChoice::getText(float normalisedValue, int maximumLength) const
{
    // The index is already whole after snapping, so the cast only changes its type.
    return valueToText(static_cast<int>(convertFrom0to1(normalisedValue)), maximumLength);
}

float VortelParameterChoice::getValueForText(const juce::String& text) const
{
    return convertTo0to1(static_cast<float>(textToValue(text)));
}

bool VortelParameterChoice::isAutomatable() const
{
    return automatable;
}

const juce::NormalisableRange<float>& VortelParameterChoice::getNormalisableRange() const
{
    return range;
}
} // namespace vortel
