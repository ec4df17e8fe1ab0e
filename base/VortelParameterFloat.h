#pragma once

#include "base/LinearSmoother.h"
#include "base/VortelParameterCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vortel
{
// The value mappings and texts the kind-form continuous parameter offers.
enum RangeKind : int
{
    percent = 0,          // 0..1, "66%"
    bipolarPercent = 1,   // 0..1, "+50%", "-50%", "off" at the centre
    gain = 2,             // gain factor, square law below unity, "-6.0 dB", "-inf"
    decibels = 3,         // gain factor on a logarithmic travel, "-6.0 dB"
    frequency = 4,        // Hz on a logarithmic travel, "440Hz", "1.5kHz"
    frequencyQuartic = 5, // Hz on a fourth-power travel
    signedLinear = 6,     // linear, "+1.5"
    squareLaw = 7,        // square-law travel, "1.5"
    pan = 8,              // -100..100, "30L", "Center", "30R"
    stereoWidth = 9,      // 0..1, "mono", "off", "wide"
    bipolarHundred = 10,  // -100..100, "+50", "-50", "off"
    negativeHundreds = 11 // -200..0 on the identity travel, texts as bipolarHundred
};

// A continuous host parameter with its own texts, a change callback and a value smoother
// that the audio thread reads sample by sample.
class VortelParameterFloat final : public juce::RangedAudioParameter
{
public:
    // Value in range units, normalised value, maximum length -> text.
    using ValueToText = std::function<juce::String(float value, float normalisedValue, int maximumLength)>;
    // Typed text -> value in range units.
    using TextToValue = std::function<float(const juce::String& text)>;

    // Kind form: the range and texts come from `kind` (with start and end where it uses them).
    VortelParameterFloat(const juce::ParameterID& nameAndVersion, float normalisedDefault,
                         ParameterChangeCallback changeCallback, RangeKind kind, float start, float end);

    // Range form: the creator's range and texts; empty text functions get plain numbers.
    VortelParameterFloat(const juce::ParameterID& nameAndVersion, float normalisedDefault,
                         juce::NormalisableRange<float> valueRange, ValueToText toText, TextToValue fromText,
                         ParameterChangeCallback changeCallback);

    ~VortelParameterFloat() override;

    float getValue() const override;
    // Any thread: stores the value and calls the change callback; the smoother is not
    // touched here but picks the value up at the next updateSmoother().
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText(float normalisedValue, int maximumLength) const override;
    // Never the audio thread (it builds texts): the normalised value of a typed text. The
    // parameter's own texts read back to a value that shows the same text again (ignoring
    // case).
    float getValueForText(const juce::String& text) const override;
    bool isMetaParameter() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    // Message thread, while the processor is being built (the "Init" sound): the value in
    // range units that hosts and resets return to.
    void setDefaultValue(float newDefault) noexcept { defaultValue = range.snapToLegalValue(newDefault); }

    // The current value in range units.
    float get() const noexcept { return value.load(); }

    // Audio thread, at a block boundary (or prepareToPlay): hands the smoother the current
    // value as its target.
    void updateSmoother() noexcept { valueSmoother.setTarget(value.load()); }

    // Follows the value in range units; driven by the audio thread only.
    LinearSmoother valueSmoother;

private:
    juce::NormalisableRange<float> range;
    std::atomic<float> value{0.0f};
    float defaultValue = 0.0f;
    ValueToText valueToText;
    TextToValue textToValue;
    ParameterChangeCallback onChange;
    bool metaParameter = false;

    void initialise(float normalisedDefault);
    juce::String textShownAfterSetting(float normalised) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelParameterFloat)
};
} // namespace vortel
