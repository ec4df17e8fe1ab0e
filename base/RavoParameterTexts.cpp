#include "base/RavoParameterTexts.h"

#include "base/ParameterTextFormat.h"

#include <cmath>

namespace ravo
{
using vortel::formatFixed;
using vortel::VortelParameterBool;

const std::array<const char*, 24> lfoDivisions{"1/64",  "1/64T",  "1/64D",  "1/32",   "1/32T",  "1/32D",
                                               "1/16",  "1/16T",  "1/16D",  "1/8",    "1/8T",   "1/8D",
                                               "1/4",   "1/4T",   "1/4D",   "1/2",    "1/2T",   "1/2D",
                                               "1 BAR", "2 BARS", "3 BARS", "4 BARS", "6 BARS", "8 BARS"};

const std::array<const char*, 21> echoDivisions{"2 BARS", "1 BAR", "1/2D", "1/1T",  "1/2",   "1/4D", "1/2T",
                                                "1/4",    "1/8D",  "1/4T", "1/8",   "1/16D", "1/8T", "1/16",
                                                "1/32D",  "1/16T", "1/32", "1/64D", "1/32T", "1/64", "1/64T"};

// Index 1 and 4 are the triplets of four and of two whole notes: 1024 and 512 ticks at
// 96 ticks per quarter note (10 2/3 and 5 1/3 quarter notes).
const std::array<const char*, 24> arpeggiatorDivisions{
    "2/1D", "4/1T", "2/1", "1/1D",  "2/1T", "1/1",  "1/2D",  "1/1T",  "1/2",  "1/4D",  "1/2T",  "1/4",
    "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64"};

namespace
{
// Free LFO rate in Hz at v = 0 and its span up to v = 1 on a fourth-power travel.
constexpr float lfoSlowestHz = 0.125f;
constexpr float lfoRateSpanHz = 23.875f;
// Free echo time: 1 s at v = 0 down to 1 ms at v = 1.
constexpr float echoTimeSpanSeconds = 0.999f;
// Free arpeggiator rate: 1 Hz at v = 0 up to 25 Hz at v = 1 on a square-law travel.
constexpr float arpeggiatorSlowestHz = 1.0f;
constexpr float arpeggiatorRateSpanHz = 24.0f;
constexpr float springPreDelayMaxMs = 500.0f;
// Tune spans -7 to +7 semitones.
constexpr float tuneSpanSemitones = 14.0f;

bool isOn(VortelParameterBool* const* slot)
{
    return *slot != nullptr && (*slot)->get();
}

float limited(float v)
{
    return juce::jlimit(0.0f, 1.0f, v);
}

float startNumber(const juce::String& text)
{
    return text.getFloatValue();
}

// The index of a note-value name among `names`, ignoring case and surrounding blanks; -1
// for none.
template <size_t count>
int divisionNamed(const std::array<const char*, count>& names, const juce::String& text)
{
    const auto typed = text.trim();
    for (size_t k = 0; k < count; ++k)
        if (typed.equalsIgnoreCase(names[k]))
            return static_cast<int>(k);
    return -1;
}

// The smallest 0..1 value whose trunc(v x span) is k, the way the texts and the engine
// compute the synced index in single precision.
float lowestValueOfStep(int k, float span)
{
    auto v = static_cast<float>(k) / span;
    while (v < 1.0f && static_cast<int>(v * span) < k)
        v = std::nextafter(v, 2.0f);
    return v;
}

// Reads a synced rate's text: a note-value name (the LFO's run fastest first, so its
// step index is reversed), else a rate in Hz when the text says Hz or sync is off;
// a bare number while synced reads as hundredths of the travel.
template <size_t count>
float syncedRateParse(const std::array<const char*, count>& names, bool reversed, bool synced,
                      const juce::String& text, float (*valueOfHz)(float))
{
    constexpr auto lastStep = static_cast<int>(count) - 1;
    if (synced)
    {
        const auto k = divisionNamed(names, text);
        if (k >= 0)
            return lowestValueOfStep(reversed ? lastStep - k : k, static_cast<float>(lastStep));
        if (!text.containsIgnoreCase("hz"))
            return startNumber(text) / 100.0f;
    }
    return limited(valueOfHz(startNumber(text)));
}

float lfoValueOfHz(float hz)
{
    return std::pow(juce::jmax(0.0f, (hz - lfoSlowestHz) / lfoRateSpanHz), 0.25f);
}

float arpeggiatorValueOfHz(float hz)
{
    return std::sqrt(juce::jmax(0.0f, (hz - arpeggiatorSlowestHz) / arpeggiatorRateSpanHz));
}

// Milliseconds of a typed echo time: "sec" or "s" after the number means seconds,
// anything else (ms, or no unit) milliseconds.
float echoMilliseconds(const juce::String& text)
{
    const auto typed = text.trim().toLowerCase();
    const auto number = startNumber(typed);
    const auto inSeconds = !typed.endsWith("ms") && (typed.endsWith("sec") || typed.endsWith("s"));
    return inSeconds ? number * 1000.0f : number;
}
} // namespace

int echoDivisionIndex(float value) noexcept
{
    const float scaled = value * 20.0f;
    return juce::jlimit(0, static_cast<int>(echoDivisions.size()) - 1, static_cast<int>(scaled));
}

FloatTexts lfoRateTexts(VortelParameterBool* const& lfoSync)
{
    FloatTexts texts;
    texts.text = [sync = &lfoSync](float v, float, int) -> juce::String
    {
        if (*sync == nullptr)
            return {};
        if ((*sync)->get())
        {
            const auto k = juce::jlimit(0, 23, static_cast<int>(v * 23.0f));
            return lfoDivisions[static_cast<size_t>(23 - k)];
        }
        const auto hz = v * v * v * v * lfoRateSpanHz + lfoSlowestHz;
        const auto decimals = hz >= 10.0f ? 1 : (hz >= 1.0f ? 2 : 3);
        return formatFixed(hz, decimals) + "Hz";
    };
    texts.parse = [sync = &lfoSync](const juce::String& text)
    { return syncedRateParse(lfoDivisions, true, isOn(sync), text, lfoValueOfHz); };
    return texts;
}

FloatTexts dcoLfoTexts(VortelParameterBool* const& dcoLfoExtended)
{
    // Depth in semitones at full travel: 12 when extended, else 2.
    FloatTexts texts;
    texts.text = [extended = &dcoLfoExtended](float v, float, int)
    { return formatFixed(v * (isOn(extended) ? 12.0f : 2.0f), 1) + "st"; };
    texts.parse = [extended = &dcoLfoExtended](const juce::String& text)
    { return limited(startNumber(text) / (isOn(extended) ? 12.0f : 2.0f)); };
    return texts;
}

FloatTexts chorusRateTexts()
{
    // Rate factor: 0.1x to 1x over the lower half, 1x to 4x over the upper half.
    FloatTexts texts;
    texts.text = [](float v, float, int)
    {
        const auto factor = v > 0.5f ? (v - 0.5f) * 6.0f + 1.0f : v * 1.8f + 0.1f;
        return formatFixed(factor, 2) + "x";
    };
    texts.parse = [](const juce::String& text)
    {
        const auto y = startNumber(text);
        return limited(y > 1.0f ? (y - 1.0f) * 0.16666667f + 0.5f : (y - 0.1f) * 0.5555556f);
    };
    return texts;
}

FloatTexts echoRateTexts(VortelParameterBool* const& echoSync)
{
    FloatTexts texts;
    texts.text = [sync = &echoSync](float v, float, int) -> juce::String
    {
        if (isOn(sync))
            return echoDivisions[static_cast<size_t>(echoDivisionIndex(v))];
        const auto seconds = 1.0f - v * echoTimeSpanSeconds;
        if (seconds < 1.0f)
            return juce::String(static_cast<int>(seconds * 1000.0f)) + "ms";
        return formatFixed(seconds, 1) + "sec";
    };
    texts.parse = [sync = &echoSync](const juce::String& text)
    {
        if (isOn(sync))
        {
            const auto k = divisionNamed(echoDivisions, text);
            return k >= 0 ? static_cast<float>(k) * 0.05f : 0.5f;
        }
        return (1000.0f - echoMilliseconds(text)) * 0.001001001f;
    };
    return texts;
}

FloatTexts springPreDelayTexts()
{
    FloatTexts texts;
    texts.text = [](float v, float, int)
    { return juce::String(static_cast<int>(v * springPreDelayMaxMs)) + " ms"; };
    texts.parse = [](const juce::String& text) { return startNumber(text) / springPreDelayMaxMs; };
    return texts;
}

FloatTexts arpeggiatorRateTexts(VortelParameterBool* const& arpeggiatorSync)
{
    FloatTexts texts;
    texts.text = [sync = &arpeggiatorSync](float v, float, int) -> juce::String
    {
        if (*sync == nullptr)
            return {};
        if ((*sync)->get())
        {
            const auto k = juce::jlimit(0, 23, static_cast<int>(v * 23.0f));
            return arpeggiatorDivisions[static_cast<size_t>(k)];
        }
        return formatFixed(v * v * arpeggiatorRateSpanHz + arpeggiatorSlowestHz, 1) + " Hz";
    };
    texts.parse = [sync = &arpeggiatorSync](const juce::String& text)
    { return syncedRateParse(arpeggiatorDivisions, false, isOn(sync), text, arpeggiatorValueOfHz); };
    return texts;
}

FloatTexts bendDcoTexts()
{
    // Pitch-bend depth: up to 12 semitones.
    FloatTexts texts;
    texts.text = [](float v, float, int) { return formatFixed(v * 12.0f, 1) + "st"; };
    texts.parse = [](const juce::String& text) { return limited(startNumber(text) / 12.0f); };
    return texts;
}

FloatTexts modDcoTexts()
{
    // Modulation-wheel pitch depth: -12 to +12 semitones, none at the centre.
    FloatTexts texts;
    texts.text = [](float v, float, int) { return formatFixed((v - 0.5f) * 24.0f, 1) + "st"; };
    texts.parse = [](const juce::String& text) { return limited(startNumber(text) / 24.0f + 0.5f); };
    return texts;
}

FloatTexts modVcfTexts()
{
    // Modulation-wheel filter depth: -100% to +100%, none at the centre.
    FloatTexts texts;
    texts.text = [](float v, float, int) { return formatFixed((v - 0.5f) * 200.0f, 1) + "%"; };
    texts.parse = [](const juce::String& text) { return limited(startNumber(text) / 200.0f + 0.5f); };
    return texts;
}

FloatTexts tuneTexts()
{
    FloatTexts texts;
    texts.text = [](float v, float, int) -> juce::String
    {
        const auto semitones = v * tuneSpanSemitones - 7.0f;
        if (semitones == 0.0f)
            return "0 st";
        if (semitones > 0.0f)
            return "+" + formatFixed(semitones, 1) + " st";
        return formatFixed(semitones, 1) + " st";
    };
    texts.parse = [](const juce::String& text) { return limited((startNumber(text) + 7.0f) * 0.071428575f); };
    return texts;
}
} // namespace ravo
