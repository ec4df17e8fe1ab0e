#pragma once

#include "base/VortelParameterCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vortel
{
// A host parameter choosing one of a list of labels; it has no smoother.
class VortelParameterChoice final : public juce::RangedAudioParameter
{
public:
    // Index, maximum length -> text.
    using ValueToText = std::function<juce::String(int index, int maximumLength)>;
    // Typed text -> index (-1 when unknown).
    using TextToValue = std::function<int(const juce::String& text)>;

    VortelParameterChoice(const juce::ParameterID& nameAndVersion, float normalisedDefault,
                          ParameterChangeCallback changeCallback, const juce::StringArray& labels);

    ~VortelParameterChoice() override;

    float getValue() const override;
    // Any thread: selects the index nearest to the value and calls the change callback.
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText(float normalisedValue, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    bool isAutomatable() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    // Message thread, while the processor is being built (the "Init" sound): the index
    // that hosts and resets return to.
    void setDefaultValue(float newDefaultIndex) noexcept
    {
        defaultValue = range.snapToLegalValue(newDefaultIndex);
    }

    // The selected index.
    int getIndex() const noexcept { return juce::roundToInt(value.load()); }

    // The labels in index order.
    const juce::StringArray choices;

private:
    juce::NormalisableRange<float> range;
    std::atomic<float> value{0.0f};
    float defaultValue = 0.0f;
    ValueToText valueToText;
    TextToValue textToValue;
    ParameterChangeCallback onChange;
    bool automatable = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelParameterChoice)
};
} // namespace vortel
