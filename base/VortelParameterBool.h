#pragma once

#include "base/LinearSmoother.h"
#include "base/VortelParameterCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vortel
{
// A two-state host parameter named by two labels (off first, on second), with a change
// callback and a value smoother that the audio thread reads sample by sample.
class VortelParameterBool final : public juce::RangedAudioParameter
{
public:
    // State, maximum length -> text.
    using ValueToText = std::function<juce::String(bool state, int maximumLength)>;
    // Typed text -> state.
    using TextToValue = std::function<bool(const juce::String& text)>;

    VortelParameterBool(const juce::ParameterID& nameAndVersion, bool defaultState,
                        ParameterChangeCallback changeCallback,
                        const juce::StringArray& labels = {"off", "on"});

    ~VortelParameterBool() override;

    float getValue() const override;
    // Any thread: stores the value as given and calls the change callback; the smoother
    // picks the value up at the next updateSmoother().
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText(float normalisedValue, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    // Message thread, while the processor is being built (the "Init" sound): the value,
    // stored as given, that hosts and resets return to.
    void setDefaultValue(float newDefault) noexcept { defaultValue = newDefault; }

    // True when the stored value is 0.5 or more.
    bool get() const noexcept { return value.load() >= 0.5f; }

    // Audio thread, at a block boundary (or prepareToPlay): hands the smoother the stored
    // value as its target.
    void updateSmoother() noexcept { valueSmoother.setTarget(value.load()); }

    // Follows the stored value; driven by the audio thread only.
    LinearSmoother valueSmoother;

private:
    juce::NormalisableRange<float> range{0.0f, 1.0f, 1.0f};
    std::atomic<float> value{0.0f};
    float defaultValue = 0.0f;
    ValueToText valueToText;
    TextToValue textToValue;
    ParameterChangeCallback onChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelParameterBool)
};
} // namespace vortel
