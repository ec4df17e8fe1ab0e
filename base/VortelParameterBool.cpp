/*
 * Implements the two-state parameter. The constructor stores the default as 0 or 1, keeps the
 * change callback, and builds a text function from the off and on labels plus a parser that
 * accepts common on and off words. setValue stores whatever float it is given in an atomic and
 * then calls the callback with the name cut to 50 characters. getText and get both count 0.5 and
 * above as on, and getValueForText turns a parsed state back into exactly 0 or 1.
 */
#include "base/VortelParameterBool.h"

namespace vortel
{
namespace
{
// Exact, case-sensitive comparison, so the caller lower-cases the word first.
bool isOneOf(const juce::String& word, std::initializer_list<const char*> words)
{
    for (const auto* w : words)
        if (word == w)
            return true;
    return false;
}
} // namespace

VortelParameterBool::VortelParameterBool(const juce::ParameterID& nameAndVersion, bool defaultState,
                                         ParameterChangeCallback changeCallback,
                                         const juce::StringArray& labels)
    : juce::RangedAudioParameter(parameterIdOf(nameAndVersion), nameAndVersion.getParamID())
{
    jassert(labels.size() >= 2);
    const auto offLabel = labels[0];
    const auto onLabel = labels[1];

    // The default is always exactly 0 or 1, whatever value a later setValue stores.
    value.store(defaultState ? 1.0f : 0.0f);
    defaultValue = defaultState ? 1.0f : 0.0f;
    onChange = std::move(changeCallback);

    valueToText = [offLabel, onLabel](bool state, int) { return state ? onLabel : offLabel; };

    // On-words win over off-words; anything else counts as a number, on when not 0.
    textToValue = [offWord = offLabel.toLowerCase(), onWord = onLabel.toLowerCase()](const juce::String& text)
    {
        const auto word = text.toLowerCase();
        if (isOneOf(word, {"on", "yes", "true", "enable", "enabled"}) || word == onWord)
            return true;
        if (isOneOf(word, {"off", "no", "false", "disable", "disabled"}) || word == offWord)
            return false;
        // A number is on when it is not 0: "2" reads as on, while "0" or an unknown word such as
        // "maybe" reads as off.
        return text.getIntValue() != 0;
    };
}

VortelParameterBool::~VortelParameterBool() = default;

float VortelParameterBool::getValue() const
{
    return value.load();
}

void VortelParameterBool::setValue(float newValue)
{
    // The value is neither clamped nor rounded, so 0.7 stays 0.7, and get() and getText read it as
    // on.
    value.store(newValue);

    if (onChange)
        onChange(callbackName(name), getValue());
}

float VortelParameterBool::getDefaultValue() const
{
    return defaultValue;
}

int VortelParameterBool::getNumSteps() const
{
    return 2;
}

bool VortelParameterBool::isDiscrete() const
{
    return true;
}

bool VortelParameterBool::isBoolean() const
{
    return true;
}

juce::String VortelParameterBool::getText(float normalisedValue, int maximumLength) const
{
    return valueToText(normalisedValue >= 0.5f, maximumLength);
}

float VortelParameterBool::getValueForText(const juce::String& text) const
{
    return textToValue(text) ? 1.0f : 0.0f;
}

const juce::NormalisableRange<float>& VortelParameterBool::getNormalisableRange() const
{
    return range;
}
} // namespace vortel
