// The three parameter classes: range kinds (mapping, texts, parsing), the two-state and
// choice rules, the change callback and the value smoother's block-boundary hand-over.
#include "base/VortelParameterBool.h"
#include "base/VortelParameterChoice.h"
#include "base/VortelParameterFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using vortel::RangeKind;
using vortel::VortelParameterBool;
using vortel::VortelParameterChoice;
using vortel::VortelParameterFloat;

namespace
{
// Builds a float parameter of the given range kind with ID "Test Value", version 1, default 0 and
// no change callback.
std::unique_ptr<VortelParameterFloat> kindParameter(RangeKind kind, float start, float end)
{
    return std::make_unique<VortelParameterFloat>(juce::ParameterID{"Test Value", 1}, 0.0f, nullptr, kind,
                                                  start, end);
}

struct MappingCase
{
    RangeKind kind;
    float start, end;
    float normalised;
    // The plain value that normalised maps to under this kind and range.
    float value; // in range units
};

TEST(RangeKinds, MapNormalisedValuesBothWays)
{
    // Geometric kinds put the centre on the geometric mean of the range: sqrt(20 * 20000) =
    // 632.4555, sqrt(0.01 * 20) = 0.4472136 and sqrt(0.001 * 1) = 0.0316228. The quartic case
    // gives 0.01 + 9.99 * 0.5^4 = 0.634375. Gain over 0..2 gives (0.25 / 0.5)^2 = 0.25 below unity
    // and 1 + 0.25 * 2 = 1.5 above it.
    const std::vector<MappingCase> cases{
        // clang-format off
        { vortel::percent, 0.0f, 0.0f, 0.66f, 0.66f },
        { vortel::stereoWidth, 5.0f, 9.0f, 0.25f, 0.25f }, // start and end ignored
        { vortel::gain, 0.0f, 2.0f, 0.0f, 0.0f },
        { vortel::gain, 0.0f, 2.0f, 0.25f, 0.25f },        // square law below unity
        { vortel::gain, 0.0f, 2.0f, 0.5f, 1.0f },          // unity at the centre
        { vortel::gain, 0.0f, 2.0f, 0.75f, 1.5f },         // linear above unity
        { vortel::gain, 0.0f, 2.0f, 1.0f, 2.0f },
        { vortel::gain, 0.0f, 1.0f, 0.5f, 0.25f },         // range within unity: square law throughout
        { vortel::gain, 1.0f, 4.0f, 0.5f, 2.0f },          // range above unity: logarithmic
        { vortel::decibels, 0.001f, 1.0f, 0.5f, 0.0316228f },
        { vortel::frequency, 20.0f, 20000.0f, 0.5f, 632.4555f },
        { vortel::frequency, 0.01f, 20.0f, 0.5f, 0.4472136f },
        { vortel::frequencyQuartic, 0.01f, 10.0f, 0.5f, 0.634375f },
        { vortel::signedLinear, -2.0f, 2.0f, 0.75f, 1.0f },
        { vortel::squareLaw, 0.0f, 4.0f, 0.5f, 1.0f },
        { vortel::pan, 0.0f, 0.0f, 0.35f, -30.0f },
        { vortel::bipolarHundred, 0.0f, 0.0f, 0.75f, 50.0f },
        { vortel::negativeHundreds, 0.0f, 0.0f, 0.25f, -150.0f },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " range " << c.start << ".." << c.end << " v " << c.normalised);
        const auto p = kindParameter(c.kind, c.start, c.end);
        // The tolerance is relative (1e-5 of the value) plus an absolute 1e-5, so both -30 and 0
        // are checked to a sensible precision.
        EXPECT_NEAR(p->convertFrom0to1(c.normalised), c.value, std::abs(c.value) * 1.0e-5f + 1.0e-5f);
        EXPECT_NEAR(p->convertTo0to1(c.value), c.normalised, 1.0e-5f);
    }
}

struct TextCase
{
    RangeKind kind;
    float start, end;
    float value; // in range units
    const char* text;
};

TEST(RangeKinds, ShowValuesAsText)
{
    // Gain text is 20 * log10 of the value: 0.25 gives -12.0 dB, and 1e-7 would give -140 but
    // stops at the -100 dB floor; 0 shows as "-inf". Frequencies below 0.1 Hz show three decimals
    // and below 10 Hz two, whole hertz are not rounded up (440.7 shows "440"), and kHz starts by
    // 1500. For bipolarHundred, 0.5 shows as "+0", so only exact zero shows "off".
    const std::vector<TextCase> cases{
        // clang-format off
        { vortel::percent, 0, 0, 0.66f, "66%" },
        { vortel::percent, 0, 0, 1.0f, "100%" },
        { vortel::bipolarPercent, 0, 0, 0.5f, "off" },
        { vortel::bipolarPercent, 0, 0, 0.75f, "+50%" },
        { vortel::bipolarPercent, 0, 0, 0.25f, "-50%" },
        { vortel::gain, 0, 2, 0.0f, "-inf" },
        { vortel::gain, 0, 2, 1.0f, "0.0 dB" },
        { vortel::gain, 0, 2, 2.0f, "6.0 dB" },
        { vortel::gain, 0, 2, 0.25f, "-12.0 dB" },
        { vortel::gain, 0, 2, 1.0e-7f, "-100.0 dB" }, // the floor
        { vortel::decibels, 0.001f, 1.0f, 0.001f, "-60.0 dB" },
        { vortel::frequency, 0.01f, 20000.0f, 0.05f, "0.050Hz" },
        { vortel::frequency, 0.01f, 20000.0f, 2.5f, "2.50Hz" },
        { vortel::frequency, 0.01f, 20000.0f, 440.7f, "440Hz" },
        { vortel::frequency, 0.01f, 20000.0f, 1500.0f, "1.5kHz" },
        { vortel::frequencyQuartic, 0.01f, 20000.0f, 2.5f, "2.50Hz" },
        { vortel::signedLinear, -2, 2, 1.0f, "+1.0" },
        { vortel::signedLinear, -2, 2, -1.0f, "-1.0" },
        { vortel::squareLaw, 0, 4, 1.0f, "1.0" },
        { vortel::pan, 0, 0, 0.0f, "Center" },
        { vortel::pan, 0, 0, -30.0f, "30L" },
        { vortel::pan, 0, 0, 30.0f, "30R" },
        { vortel::stereoWidth, 0, 0, 0.0f, "mono" },
        { vortel::stereoWidth, 0, 0, 0.5f, "off" },
        { vortel::stereoWidth, 0, 0, 1.0f, "wide" },
        { vortel::stereoWidth, 0, 0, 0.25f, "25%" },
        { vortel::bipolarHundred, 0, 0, 0.0f, "off" },
        { vortel::bipolarHundred, 0, 0, 50.0f, "+50" },
        { vortel::bipolarHundred, 0, 0, -50.0f, "-50" },
        { vortel::bipolarHundred, 0, 0, 0.5f, "+0" },
        { vortel::negativeHundreds, 0, 0, -100.0f, "-100" },
        { vortel::negativeHundreds, 0, 0, 0.0f, "off" },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
        const auto p = kindParameter(c.kind, c.start, c.end);
        // The text is asked for at the normalised value, so each case also goes back through the
        // mapping.
        EXPECT_EQ(p->getText(p->convertTo0to1(c.value), 0), juce::String(c.text));
    }
}

struct ParseCase
{
    RangeKind kind;
    float start, end;
    const char* text;
    float value; // in range units, after the range limits it
};

TEST(RangeKinds, ParseTypedText)
{
    const auto infinity = std::numeric_limits<float>::infinity();
    // Typed numbers are in display units: percent "66" is 0.66, gain "-6.0206" dB is 0.5, and
    // "1.5k" multiplies by 1000 only with a lower-case k. Values outside the range are limited, so
    // "250" percent becomes 1 and "1.5k" on a 1 kHz range becomes 1000. "30l" reads as 30 to the
    // right.
    const std::vector<ParseCase> cases{
        // clang-format off
        { vortel::percent, 0, 0, "66", 0.66f },
        { vortel::percent, 0, 0, "66.9", 0.669f },
        { vortel::percent, 0, 0, "250", 1.0f },       // beyond the range: its end
        { vortel::percent, 0, 0, "abc", 0.0f },       // unreadable: 0
        { vortel::bipolarPercent, 0, 0, "-50", 0.25f },
        { vortel::bipolarPercent, 0, 0, "off", 0.5f },
        { vortel::gain, 0, 2, "0", 1.0f },
        { vortel::gain, 0, 2, "-6.0206", 0.5f },
        { vortel::gain, 0, 2, "-inf", 0.0f },
        { vortel::gain, 0, 2, "-100", 0.0f },
        { vortel::decibels, 0.001f, 1.0f, "-20", 0.1f },
        { vortel::frequency, 0.01f, 20000.0f, "1.5k", 1500.0f },
        { vortel::frequency, 0.01f, 20000.0f, "440", 440.0f },
        { vortel::frequency, 0.01f, 1000.0f, "1.5k", 1000.0f }, // lands on the range end
        { vortel::frequency, 0.01f, 20000.0f, "1.5K", 1.5f },   // "k" is case-sensitive
        { vortel::frequencyQuartic, 0.01f, 20000.0f, "2k", 2000.0f },
        { vortel::signedLinear, -2, 2, "-1.5", -1.5f },
        { vortel::pan, 0, 0, "30L", -30.0f },
        { vortel::pan, 0, 0, "30R", 30.0f },
        { vortel::pan, 0, 0, "30l", 30.0f },                    // "L" is case-sensitive
        { vortel::stereoWidth, 0, 0, "25", 0.25f },
        { vortel::bipolarHundred, 0, 0, "off", 0.0f },
        { vortel::bipolarHundred, 0, 0, "50", 50.0001f },
        { vortel::bipolarHundred, 0, 0, "-50", -50.0001f },
        // clang-format on
    };
    // Checks that JUCE reads "-inf" as negative infinity, which the gain "-inf" case relies on.
    ASSERT_EQ(juce::String("-inf").getFloatValue(), -infinity);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " text " << c.text);
        const auto p = kindParameter(c.kind, c.start, c.end);
        // A relative tolerance of 2e-5 gives room for the rounding on the bipolarHundred cases:
        // 50.0001 is within about 0.001 of 50.
        EXPECT_NEAR(p->convertFrom0to1(p->getValueForText(c.text)), c.value,
                    std::abs(c.value) * 2.0e-5f + 1.0e-6f);
    }

    const auto feedback = kindParameter(vortel::bipolarHundred, 0, 0);
    EXPECT_FLOAT_EQ(feedback->getValueForText("off"), 0.5f);
    // Typed whole numbers read back as themselves despite float rounding.
    EXPECT_EQ(feedback->getText(feedback->getValueForText("37"), 0), "+37");
    EXPECT_EQ(feedback->getText(feedback->getValueForText("-37"), 0), "-37");
}

TEST(VortelParameterFloat, LimitsValuesOutsideTheRangeAndReportsTheNormalisedValue)
{
    std::vector<float> received;
    // ID "Drive Tone" version 2 with default 0.25 normalised; the callback receives the name and
    // each normalised value.
    VortelParameterFloat p(
        {"Drive Tone", 2}, 0.25f,
        [&](const juce::String& name, float v)
        {
            EXPECT_EQ(name, "Drive Tone");
            received.push_back(v);
        },
        vortel::signedLinear, -2.0f, 2.0f);

    // Construction reports the default twice: once as built, once through setValue.
    ASSERT_EQ(received, (std::vector<float>{0.25f, 0.25f}));
    // A normalised 0.25 on a -2..2 linear range is -1.
    EXPECT_FLOAT_EQ(p.get(), -1.0f);
    EXPECT_FLOAT_EQ(p.getDefaultValue(), 0.25f);

    // setValue limits its input to 0..1, so 1.5 becomes 1 (plain value 2) and -0.5 becomes 0
    // (plain value -2); the callback gets the limited value.
    p.setValue(1.5f);
    EXPECT_FLOAT_EQ(p.get(), 2.0f);
    EXPECT_FLOAT_EQ(received.back(), 1.0f);

    p.setValue(-0.5f);
    EXPECT_FLOAT_EQ(p.get(), -2.0f);
    EXPECT_FLOAT_EQ(received.back(), 0.0f);

    // getText also limits its input, so 7 shows as the range end, "+2.0".
    EXPECT_EQ(p.getText(7.0f, 0), "+2.0");
    EXPECT_FLOAT_EQ(p.getDefaultValue(), 0.25f);
}

TEST(VortelParameterFloat, CutsTheCallbackNameToFiftyCharacters)
{
    // "Ab " repeated 30 times gives a 90-character name with spaces.
    const juce::String longName = juce::String::repeatedString("Ab ", 30);
    juce::String received;
    VortelParameterFloat p(
        {longName, 1}, 0.0f, [&](const juce::String& name, float) { received = name; }, vortel::percent, 0,
        0);
    // The name stays whole and the ID is the name with its spaces removed, but the callback
    // receives only the first 50 characters.
    EXPECT_EQ(p.getName(1000), longName);
    EXPECT_EQ(p.getParameterID(), longName.removeCharacters(" "));
    EXPECT_EQ(received, longName.substring(0, 50));
}

TEST(VortelParameterFloat, RangeFormWritesPlainNumbersWhenGivenNoTexts)
{
    struct Case
    {
        float interval;
        float value;
        int maximumLength;
        const char* text;
    };
    // With no text functions, the decimals follow the interval: none for an interval of 0, which
    // gives seven; none for 1; two for 0.25; one for 0.1. A maximum length of 4 cuts "2.5000000"
    // to "2.50".
    const std::vector<Case> cases{
        // clang-format off
        { 0.0f, 2.5f, 0, "2.5000000" },
        { 1.0f, 3.0f, 0, "3" },
        { 0.25f, 2.5f, 0, "2.50" },
        { 0.1f, 2.5f, 0, "2.5" },
        { 0.0f, 2.5f, 4, "2.50" },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval);
        VortelParameterFloat p({"Plain", 1}, 0.0f, juce::NormalisableRange<float>(0.0f, 10.0f, c.interval),
                               nullptr, nullptr, nullptr);
        EXPECT_EQ(p.getText(p.convertTo0to1(c.value), c.maximumLength), juce::String(c.text));
        // Parsing reads the leading number and drops " units"; with an interval of 1, 7.5 snaps to
        // 8.
        EXPECT_FLOAT_EQ(p.convertFrom0to1(p.getValueForText("7.5 units")), c.interval == 1.0f ? 8.0f : 7.5f);
    }
}

TEST(VortelParameterFloat, AnswersTheHostAsAContinuousParameter)
{
    const auto p = kindParameter(vortel::percent, 0, 0);
    // A continuous parameter reports int max as its step count.
    EXPECT_EQ(p->getNumSteps(), std::numeric_limits<int>::max());
    EXPECT_FALSE(p->isDiscrete());
    EXPECT_FALSE(p->isBoolean());
    EXPECT_FALSE(p->isMetaParameter());
    EXPECT_TRUE(p->isAutomatable());
    EXPECT_FALSE(p->isOrientationInverted());
    EXPECT_TRUE(p->getLabel().isEmpty());
    EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
}

TEST(VortelParameterBool, ReadsWordsLabelsAndNumbers)
{
    struct Case
    {
        const char* off;
        const char* on;
        const char* text;
        bool state;
    };
    // A bool reads on-words such as "Enabled" and "YES" and any non-zero number, "  -3" included,
    // as on. Text that is not a number, and off-words such as "disable", read as off. The labels
    // match regardless of case.
    const std::vector<Case> cases{
        // clang-format off
        { "off", "on", "Enabled", true },
        { "off", "on", "YES", true },
        { "off", "on", "2", true },
        { "off", "on", "  -3", true },
        { "off", "on", "abc", false },
        { "off", "on", "disable", false },
        { "off", "on", "0", false },
        { "ENVELOPE", "GATE", "gate", true },
        { "ENVELOPE", "GATE", "GATE", true },
        { "ENVELOPE", "GATE", "envelope", false },
        { "on", "off", "on", true }, // on-words are tried before the labels
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.off << "/" << c.on << " text " << c.text);
        VortelParameterBool p({"Mode", 1}, false, nullptr, {c.off, c.on});
        EXPECT_EQ(p.getValueForText(c.text), c.state ? 1.0f : 0.0f);
    }
}

TEST(VortelParameterBool, KeepsTheValueAsGivenAndIsOnFromOneHalf)
{
    int calls = 0;
    float received = -1.0f;
    // Unlike the float parameter, a bool's constructor calls the callback zero times.
    VortelParameterBool p({"VCA Mode", 1}, true,
                          [&](const juce::String&, float v)
                          {
                              ++calls;
                              received = v;
                          },
                          {"ENVELOPE", "GATE"});
    EXPECT_EQ(calls, 0); // construction reports nothing
    EXPECT_EQ(p.getValue(), 1.0f);
    EXPECT_EQ(p.getDefaultValue(), 1.0f);

    // The value is stored as given, 0.7, not snapped to 1; the callback receives 0.7 as well.
    p.setValue(0.7f);
    EXPECT_FLOAT_EQ(p.getValue(), 0.7f);
    EXPECT_FLOAT_EQ(received, 0.7f);
    EXPECT_TRUE(p.get());
    EXPECT_EQ(p.getCurrentValueAsText(), "GATE");

    // The state is on from 0.5 up, so 0.49 is off while getText(0.5) shows the on label.
    p.setValue(0.49f);
    EXPECT_FALSE(p.get());
    EXPECT_EQ(p.getText(0.5f, 0), "GATE");
    EXPECT_EQ(p.getText(0.2f, 0), "ENVELOPE");

    EXPECT_EQ(p.getNumSteps(), 2);
    EXPECT_TRUE(p.isDiscrete());
    EXPECT_TRUE(p.isBoolean());
}

TEST(VortelParameterChoice, SelectsTheNearestIndexWithHalvesGoingToEven)
{
    struct Case
    {
        int labels;
        float normalised;
        int index;
    };
    // The index is normalised * (labels - 1) rounded to the nearest, with halves to even: 0.5 * 3
    // = 1.5 goes to 2, 1/6 * 3 = 0.5 goes to 0, and 5/6 * 3 = 2.5 goes to 2. A normalised value
    // outside 0..1 ends on the first or last label.
    const std::vector<Case> cases{
        // clang-format off
        { 4, 0.5f, 2 },        // 1.5 -> 2
        { 4, 1.0f / 6.0f, 0 }, // 0.5 -> 0
        { 4, 5.0f / 6.0f, 2 }, // 2.5 -> 2
        { 3, 0.5f, 1 },
        { 3, 1.7f, 2 },        // limited to the last label
        { 3, -0.3f, 0 },
        { 27, 1.0f, 26 },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.labels << " labels, v " << c.normalised);
        juce::StringArray labels;
        for (int i = 0; i < c.labels; ++i)
            labels.add(juce::String::charToString(static_cast<juce::juce_wchar>('A' + i)));

        float received = -1.0f;
        VortelParameterChoice p(
            {"Pick", 1}, 0.0f, [&](const juce::String&, float v) { received = v; }, labels);
        p.setValue(c.normalised);
        EXPECT_EQ(p.getIndex(), c.index);
        // The callback receives the snapped value index / (labels - 1), not the raw input.
        EXPECT_FLOAT_EQ(received, static_cast<float>(c.index) / static_cast<float>(c.labels - 1));
        EXPECT_EQ(p.getText(c.normalised, 0), labels[c.index]);
        EXPECT_EQ(p.getNumSteps(), c.labels);
    }
}

TEST(VortelParameterChoice, ParsesLabelsExactlyAndUnknownTextsAsTheFirst)
{
    int calls = 0;
    VortelParameterChoice p({"Octave", 1}, 1.0f, [&](const juce::String&, float) { ++calls; },
                            {"DOWN", "NORMAL", "UP"});
    EXPECT_EQ(calls, 0);
    // A default of 1.0 normalised on three labels selects index 2, and the constructor calls the
    // callback zero times.
    EXPECT_EQ(p.getIndex(), 2);
    EXPECT_FLOAT_EQ(p.getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ(p.getValueForText("NORMAL"), 0.5f);
    // Labels match case-sensitively; any text that is not a label gives index 0.
    EXPECT_FLOAT_EQ(p.getValueForText("normal"), 0.0f);
    EXPECT_FLOAT_EQ(p.getValueForText("SIDEWAYS"), 0.0f);
    EXPECT_TRUE(p.isDiscrete());
    EXPECT_FALSE(p.isBoolean());
    EXPECT_TRUE(p.isAutomatable());
}

// setValue may run on any thread; the smoother belongs to the audio thread and only takes
// a new value at the block boundary, through updateSmoother.
TEST(ParameterSmoother, TakesNewValuesOnlyAtTheBlockBoundary)
{
    VortelParameterFloat p({"Mix", 1}, 0.0f, nullptr, vortel::percent, 0, 0);
    // 48 kHz for 0.01 s gives 480 steps. Calling reset again after updateSmoother starts from the
    // current value with no ramp running.
    p.valueSmoother.reset(48000.0, 0.01);
    p.updateSmoother();
    p.valueSmoother.reset(48000.0, 0.01);
    ASSERT_EQ(p.valueSmoother.steps, 480);
    ASSERT_EQ(p.valueSmoother.next(), 0.0f);

    // setValue changes the parameter but not the smoother, whose target stays 0 until the next
    // updateSmoother.
    p.setValue(1.0f);
    EXPECT_EQ(p.valueSmoother.target, 0.0f);
    EXPECT_EQ(p.valueSmoother.next(), 0.0f);

    p.updateSmoother();
    EXPECT_EQ(p.valueSmoother.target, 1.0f);
    float last = 0.0f;
    // After updateSmoother, the first 479 values rise strictly and stay below 1; call 480 lands
    // exactly on 1 and holds there.
    for (int i = 0; i < 479; ++i)
    {
        const auto v = p.valueSmoother.next();
        EXPECT_GT(v, last);
        last = v;
    }
    EXPECT_LT(last, 1.0f);
    EXPECT_EQ(p.valueSmoother.next(), 1.0f); // ends exactly on the target after `steps` calls
    EXPECT_EQ(p.valueSmoother.next(), 1.0f);
}

TEST(ParameterSmoother, AnEqualTargetKeepsTheRunningRampAndResetSnaps)
{
    VortelParameterBool p({"Echo Enable", 1}, false, nullptr);
    EXPECT_EQ(p.valueSmoother.target, 0.01f); // untouched until the first block
    p.updateSmoother();
    p.valueSmoother.reset(44100.0, 0.01);
    ASSERT_EQ(p.valueSmoother.next(), 0.0f);

    // Starts a 441-step ramp (44.1 kHz for 0.01 s) and runs 100 steps of it.
    p.setValue(1.0f);
    p.updateSmoother();
    for (int i = 0; i < 100; ++i)
        p.valueSmoother.next();
    const auto midway = p.valueSmoother.peek();

    p.setValue(1.0f);
    p.updateSmoother();
    // Setting the same target again leaves the countdown and the current value as they were,
    // instead of restarting the ramp.
    EXPECT_EQ(p.valueSmoother.countdown, 441 - 100);
    EXPECT_EQ(p.valueSmoother.peek(), midway);

    // reset recomputes the step count, 960 at 96 kHz, and jumps straight to the target.
    p.valueSmoother.reset(96000.0, 0.01);
    EXPECT_EQ(p.valueSmoother.steps, 960);
    EXPECT_EQ(p.valueSmoother.next(), 1.0f);
}
} // namespace

namespace
{
// Each class reads a new default in its own units: float in range units, bool as a normalised
// value kept as given, and choice as a label index.
TEST(ParameterDefaults, TakeANewDefaultInTheirOwnUnits)
{
    VortelParameterFloat feedback({"Phaser Feedback", 2}, 0.5f, nullptr, vortel::bipolarHundred, 0, 0);
    // Plain value 50 on the bipolarHundred range is 0.75 normalised; 500 is limited to the range
    // end, 1.0.
    feedback.setDefaultValue(50.0f);
    EXPECT_FLOAT_EQ(feedback.getDefaultValue(), 0.75f);
    feedback.setDefaultValue(500.0f); // limited to the range
    EXPECT_FLOAT_EQ(feedback.getDefaultValue(), 1.0f);

    VortelParameterBool sync({"Echo Sync", 1}, true, nullptr);
    sync.setDefaultValue(0.3f);
    EXPECT_FLOAT_EQ(sync.getDefaultValue(), 0.3f);

    VortelParameterChoice octave({"Octave", 1}, 0.0f, nullptr, {"DOWN", "NORMAL", "UP"});
    // Index 1 of three labels is 1 / 2 = 0.5 normalised.
    octave.setDefaultValue(1.0f);
    EXPECT_FLOAT_EQ(octave.getDefaultValue(), 0.5f);
    EXPECT_EQ(octave.getIndex(), 0); // the current value is left alone
}
} // namespace
