#include "base/VortelParameterFloat.h"

#include "base/ParameterTextFormat.h"

#include <cmath>

namespace vortel
{
namespace
{
using Range = juce::NormalisableRange<float>;
using Remap = Range::ValueRemapFunction;

// How far getValueForText looks around a parsed value for one that shows the typed text:
// this many single float steps to each side, then doubling strides up to this far (in
// normalised units), enough for the narrowest text ("+0" of the bipolar kinds).
constexpr int singleStepsToTry = 64;
constexpr float widestStride = 0.01f;

// Smallest level the decibel texts show, in dB.
constexpr float decibelFloor = -100.0f;

Range makeRange(float start, float end, Remap fromNormalised, Remap toNormalised)
{
    return Range(start, end, std::move(fromNormalised), std::move(toNormalised));
}

Range logarithmicRange(float s, float e)
{
    return makeRange(
        s, e,
        [](float start, float end, float v)
        { return std::exp(std::log(start) + (std::log(end) - std::log(start)) * v); },
        [](float start, float end, float x)
        {
            if (x <= 0.0f)
                return 0.0f;
            return (std::log(x) - std::log(start)) / (std::log(end) - std::log(start));
        });
}

// Square law up to unity gain; above unity (when the range reaches past it) the upper
// half of the travel is linear, so unity sits at the centre.
Range gainRange(float s, float e)
{
    if (s >= 1.0f)
        return logarithmicRange(s, e);

    if (e <= 1.0f)
        return makeRange(
            s, e,
            [](float start, float end, float v)
            {
                const auto g = start + (end - start) * v;
                return g * g;
            },
            [](float start, float end, float x) { return (std::sqrt(x) - start) / (end - start); });

    return makeRange(
        s, e,
        [](float start, float end, float v)
        {
            if (v <= 0.5f)
            {
                const auto g = start + (1.0f - start) * 2.0f * v;
                return g * g;
            }
            return 1.0f + (end - 1.0f) * 2.0f * (v - 0.5f);
        },
        [](float start, float end, float x)
        {
            if (x <= 1.0f)
                return (std::sqrt(x) - start) * 0.5f / (1.0f - start);
            return 0.5f + 0.5f * (x - 1.0f) / (end - 1.0f);
        });
}

Range powerRange(float s, float e, float power)
{
    return makeRange(
        s, e, [power](float start, float end, float v) { return start + (end - start) * std::pow(v, power); },
        [power](float start, float end, float x)
        { return std::pow((x - start) / (end - start), 1.0f / power); });
}

Range linearRange(float s, float e)
{
    return makeRange(
        s, e, [](float start, float end, float v) { return start + (end - start) * v; },
        [](float start, float end, float x) { return (x - start) / (end - start); });
}

Range bipolarHundredRange()
{
    return makeRange(
        -100.0f, 100.0f, [](float, float, float v) { return 200.0f * v - 100.0f; },
        [](float, float, float x) { return (x + 100.0f) * 0.005f; });
}

Range rangeOfKind(RangeKind kind, float s, float e)
{
    switch (kind)
    {
    case gain:
        return gainRange(s, e);
    case decibels:
    case frequency:
        return logarithmicRange(s, e);
    case frequencyQuartic:
        return powerRange(s, e, 4.0f);
    case signedLinear:
        return linearRange(s, e);
    case squareLaw:
        return powerRange(s, e, 2.0f);
    case pan:
    case bipolarHundred:
        return bipolarHundredRange();
    case negativeHundreds:
        // Linear over its whole travel, so every value of the range can be reached.
        return linearRange(-200.0f, 0.0f);
    case percent:
    case bipolarPercent:
    case stereoWidth:
    default:
        return linearRange(0.0f, 1.0f);
    }
}

juce::String decibelText(float x)
{
    const auto db = x <= 0.0f ? decibelFloor : juce::jmax(decibelFloor, 20.0f * std::log10(x));
    return formatFixed(db, 1) + " dB";
}

float decibelParse(const juce::String& text)
{
    const auto y = text.getFloatValue();
    return y > decibelFloor ? std::pow(10.0f, y / 20.0f) : 0.0f;
}

juce::String hertzText(float x)
{
    if (x > 999.0f)
        return formatFixed(x / 1000.0f, 1) + "kHz";
    if (x < 0.1f)
        return formatFixed(x, 3) + "Hz";
    if (x < 20.0f)
        return formatFixed(x, 2) + "Hz";
    return juce::String(static_cast<int>(x)) + "Hz";
}

juce::String bipolarHundredText(float x)
{
    if (x > 0.001f)
        return "+" + juce::String(static_cast<int>(x));
    if (x < -0.001f)
        return "-" + juce::String(static_cast<int>(-x));
    return "off";
}

juce::String textOfKind(RangeKind kind, float x)
{
    switch (kind)
    {
    case percent:
        return juce::String(static_cast<int>(x * 100.0f)) + "%";
    case bipolarPercent:
        if (x > 0.5f)
            return "+" + juce::String(static_cast<int>((x - 0.5f) * 200.0f)) + "%";
        if (x < 0.5f)
            return "-" + juce::String(static_cast<int>((1.0f - 2.0f * x) * 100.0f)) + "%";
        return "off";
    case gain:
        return x == 0.0f ? juce::String("-inf") : decibelText(x);
    case decibels:
        return decibelText(x);
    case frequency:
    case frequencyQuartic:
        return hertzText(x);
    case signedLinear:
        return x > 0.0f ? "+" + formatFixed(x, 1) : formatFixed(x, 1);
    case squareLaw:
        return formatFixed(x, 1);
    case pan:
        if (x > 0.0f)
            return juce::String(static_cast<int>(x)) + "R";
        if (x < 0.0f)
            return juce::String(static_cast<int>(-x)) + "L";
        return "Center";
    case stereoWidth:
        if (x == 0.0f)
            return "mono";
        if (x == 0.5f)
            return "off";
        if (x == 1.0f)
            return "wide";
        return juce::String(static_cast<int>(x * 100.0f)) + "%";
    case bipolarHundred:
    case negativeHundreds:
    default:
        return bipolarHundredText(x);
    }
}

float parseOfKind(RangeKind kind, const juce::String& text)
{
    const auto y = text.getFloatValue();

    switch (kind)
    {
    case percent:
    case stereoWidth:
        return y / 100.0f;
    case bipolarPercent:
        return 0.5f + y / 200.0f;
    case gain:
    case decibels:
        return decibelParse(text);
    case frequency:
    case frequencyQuartic:
        return text.contains("k") ? y * 1000.0f : y;
    case pan:
        return text.contains("L") ? -y : y;
    case bipolarHundred:
    case negativeHundreds:
        // The nudge keeps a typed whole number from truncating to the one below.
        if (y > 0.0f)
            return y + 0.0001f;
        if (y < 0.0f)
            return y - 0.0001f;
        return 0.0f;
    case signedLinear:
    case squareLaw:
    default:
        return y;
    }
}

// Decimals of the default text of a creator's range: all seven for a continuous range,
// none for a whole-number step, else as many as the step has.
int decimalsOfInterval(float interval)
{
    constexpr int maximumDecimals = 7;
    if (interval == 0.0f)
        return maximumDecimals;
    if (interval == std::floor(interval))
        return 0;

    auto scaled = static_cast<long long>(std::llround(static_cast<double>(interval) * 1.0e7));
    int decimals = maximumDecimals;
    while (decimals > 0 && scaled % 10 == 0)
    {
        scaled /= 10;
        --decimals;
    }
    return decimals;
}
} // namespace

VortelParameterFloat::VortelParameterFloat(const juce::ParameterID& nameAndVersion, float normalisedDefault,
                                           ParameterChangeCallback changeCallback, RangeKind kind,
                                           float start, float end)
    : juce::RangedAudioParameter(parameterIdOf(nameAndVersion), nameAndVersion.getParamID()),
      range(rangeOfKind(kind, start, end))
{
    valueToText = [kind](float x, float, int) { return textOfKind(kind, x); };
    textToValue = [kind](const juce::String& text) { return parseOfKind(kind, text); };
    onChange = std::move(changeCallback);
    initialise(normalisedDefault);
}

VortelParameterFloat::VortelParameterFloat(const juce::ParameterID& nameAndVersion, float normalisedDefault,
                                           juce::NormalisableRange<float> valueRange, ValueToText toText,
                                           TextToValue fromText, ParameterChangeCallback changeCallback)
    : juce::RangedAudioParameter(parameterIdOf(nameAndVersion), nameAndVersion.getParamID()),
      range(std::move(valueRange))
{
    if (toText)
    {
        valueToText = std::move(toText);
    }
    else
    {
        const auto decimals = decimalsOfInterval(range.interval);
        valueToText = [decimals](float x, float, int maximumLength)
        {
            const auto text = formatFixed(x, decimals);
            return maximumLength > 0 ? text.substring(0, maximumLength) : text;
        };
    }

    if (fromText)
        textToValue = std::move(fromText);
    else
        textToValue = [](const juce::String& text) { return text.getFloatValue(); };

    onChange = std::move(changeCallback);
    initialise(normalisedDefault);
}

VortelParameterFloat::~VortelParameterFloat() = default;

void VortelParameterFloat::initialise(float normalisedDefault)
{
    const auto initial = convertFrom0to1(normalisedDefault);
    value.store(initial);
    defaultValue = initial;

    if (onChange)
        onChange(callbackName(name), getValue());

    setValue(normalisedDefault);
}

float VortelParameterFloat::getValue() const
{
    return convertTo0to1(value.load());
}

void VortelParameterFloat::setValue(float newValue)
{
    value.store(convertFrom0to1(newValue));

    if (onChange)
        onChange(callbackName(name), getValue());
}

float VortelParameterFloat::getDefaultValue() const
{
    return convertTo0to1(defaultValue);
}

int VortelParameterFloat::getNumSteps() const
{
    return std::numeric_limits<int>::max();
}

bool VortelParameterFloat::isDiscrete() const
{
    return false;
}

bool VortelParameterFloat::isBoolean() const
{
    return false;
}

juce::String VortelParameterFloat::getText(float normalisedValue, int maximumLength) const
{
    return valueToText(convertFrom0to1(normalisedValue), normalisedValue, maximumLength);
}

float VortelParameterFloat::getValueForText(const juce::String& text) const
{
    const auto parsed = convertTo0to1(textToValue(text));
    const auto typed = text.trim();
    const auto shows = [this, &typed](float normalised)
    { return textShownAfterSetting(normalised).equalsIgnoreCase(typed); };
    if (typed.isEmpty() || shows(parsed))
        return parsed;

    // A host's value field types the parameter's own text back in, and must get that text
    // again. The parse lands on the value the text names, but a text that truncates (or
    // rounds, or marks the sign of a zero) can fall one float step outside the values that
    // show it. Look nearby, nearest first: single steps, then doubling strides.
    auto up = parsed;
    auto down = parsed;
    for (int step = 0; step < singleStepsToTry; ++step)
    {
        up = std::nextafter(up, 2.0f);
        down = std::nextafter(down, -1.0f);
        if (up <= 1.0f && shows(up))
            return up;
        if (down >= 0.0f && shows(down))
            return down;
    }
    for (auto stride = (up - parsed) * 2.0f; stride <= widestStride; stride *= 2.0f)
    {
        if (parsed + stride <= 1.0f && shows(parsed + stride))
            return parsed + stride;
        if (parsed - stride >= 0.0f && shows(parsed - stride))
            return parsed - stride;
    }
    return parsed;
}

juce::String VortelParameterFloat::textShownAfterSetting(float normalised) const
{
    // A host sets the value, which is kept in range units, and then shows what getValue
    // reports: the text of the value after that round.
    return getText(convertTo0to1(convertFrom0to1(normalised)), 1024);
}

bool VortelParameterFloat::isMetaParameter() const
{
    return metaParameter;
}

const juce::NormalisableRange<float>& VortelParameterFloat::getNormalisableRange() const
{
    return range;
}
} // namespace vortel
