// Ravo's 83 host parameters: host order, identity, defaults and the texts of their own,
// including those that depend on a sync switch.
#include "base/RavoParameterTexts.h"
#include "plugin/ParameterTestProcessor.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using ravo::test::ParameterTestProcessor;
using vortel::VortelParameterBool;
using vortel::VortelParameterChoice;
using vortel::VortelParameterFloat;

namespace
{
using ravo::test::continuousSteps;
using ravo::test::Expected;
using ravo::test::expectedParameters;

char kindOf(juce::RangedAudioParameter* p)
{
    if (dynamic_cast<VortelParameterFloat*>(p) != nullptr)
        return 'F';
    if (dynamic_cast<VortelParameterBool*>(p) != nullptr)
        return 'B';
    if (dynamic_cast<VortelParameterChoice*>(p) != nullptr)
        return 'C';
    return '?';
}

class RavoParametersTest : public testing::Test
{
protected:
    // createRavoParameters runs in the body, after both members are initialised; the reference is
    // bound to the processor's RavoParameters object, so it sees the parameters made here.
    RavoParametersTest() { processor.createRavoParameters(); }

    // Reads the text at any normalised position without moving the parameter, so a case can probe
    // positions while the parameter keeps its own value. The length limit of 1024 is generous, so
    // the full text is compared.
    static juce::String textAt(juce::RangedAudioParameter* p, float normalised)
    {
        return p->getText(normalised, 1024);
    }

    // Declared before the reference below: members initialise in declaration order, and the
    // reference reads processor.parameters.
    ParameterTestProcessor processor;
    RavoParameters& parameters = processor.parameters;
};

// Walks the expected table and the host list in step. Entry i must be host parameter i and
// parameters.all[i], with the same name, ID, version, kind, default, steps and default text, and
// it must be found again by its name.
TEST_F(RavoParametersTest, AreCreatedInHostOrderWithTheirIdentityAndDefaults)
{
    const auto& hostList = processor.getParameters();
    // Both sizes are asserted so that the loop below never indexes past the host list or
    // parameters.all.
    ASSERT_EQ(hostList.size(), static_cast<int>(expectedParameters.size()));
    ASSERT_EQ(RavoParameters::count, static_cast<int>(expectedParameters.size()));

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        // Numbers the trace from 1, so a failure names the parameter by its place in host order
        // and by its name.
        SCOPED_TRACE(testing::Message() << "#" << i + 1 << " " << e.name);
        auto* p = parameters.all[i];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(hostList[static_cast<int>(i)], p);
        EXPECT_EQ(p->getName(100), juce::String(e.name));
        // The ID is the display name with its spaces removed: "LFO Rate" becomes "LFORate", the
        // first attribute name the state test expects.
        EXPECT_EQ(p->getParameterID(), juce::String(e.name).removeCharacters(" "));
        EXPECT_EQ(p->getVersionHint(), e.version);
        EXPECT_EQ(kindOf(p), e.kind);
        EXPECT_NEAR(p->getDefaultValue(), e.defaultValue, 1.0e-6f);
        // The current value is checked as well as the default, so creation must leave each
        // parameter at its default.
        EXPECT_NEAR(p->getValue(), e.defaultValue, 1.0e-6f);
        EXPECT_EQ(p->getNumSteps(), e.steps);
        EXPECT_EQ(p->getCurrentValueAsText(), juce::String(e.defaultText));
        EXPECT_EQ(parameters.find(e.name), p);
    }
}

// A sample of the named members runs from the first parameter in host order ("LFO Rate") to the
// last ("Bypass"). Each must be the very object find returns for its display name.
TEST_F(RavoParametersTest, NamedPointersMatchTheirPlaceInHostOrder)
{
    struct Case
    {
        juce::RangedAudioParameter* parameter;
        const char* name;
    };
    const std::vector<Case> cases{
        // clang-format off
        { parameters.lfoRate, "LFO Rate" },
        { parameters.dcoLfoExtended, "DCO LFO Extended" },
        { parameters.vcfFrequency, "VCF Frequency" },
        { parameters.chorus2, "Chorus II" },
        { parameters.echoSync, "Echo Sync" },
        { parameters.phaserFeedback, "Phaser Feedback" },
        { parameters.arpeggiatorRate, "Arpeggiator Rate" },
        { parameters.arpeggiatorSync, "Arpeggiator Sync" },
        { parameters.tune, "Tune" },
        { parameters.unisonAmount, "Unison Amount" },
        { parameters.bypass, "Bypass" },
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.parameter, parameters.find(c.name)) << c.name;
    // An unknown name gives nullptr, not some other parameter.
    EXPECT_EQ(parameters.find("No Such Parameter"), nullptr);
}

TEST_F(RavoParametersTest, EveryParameterReportsToTheChangeCallback)
{
    // Taking the difference from the count before ignores anything counted while the parameters
    // were created. Each of the count parameters must add exactly one.
    const auto before = processor.changes.load();
    for (auto* p : parameters.all)
        p->setValueNotifyingHost(0.3f);
    EXPECT_EQ(processor.changes.load() - before, RavoParameters::count);
}

// The numbers fit a linear depth of 2 st at full travel with the switch off and 12 st with it on.
// Off, 0.5 shows 1.0st and "1.5" parses to 1.5 / 2 = 0.75. On, 0.5 shows 6.0st, "3" parses to 3 /
// 12 = 0.25, and "30" lies past the top and parses to 1.0.
TEST_F(RavoParametersTest, DcoLfoDepthTextFollowsTheExtendedSwitch)
{
    parameters.dcoLfo->setValue(0.5f);
    EXPECT_EQ(parameters.dcoLfo->getCurrentValueAsText(), "1.0st");
    EXPECT_FLOAT_EQ(parameters.dcoLfo->getValueForText("1.5"), 0.75f);

    parameters.dcoLfoExtended->setValue(1.0f);
    EXPECT_EQ(parameters.dcoLfo->getCurrentValueAsText(), "6.0st");
    // Turning the switch on changes only how the value reads; the stored normalised value stays
    // 0.5.
    EXPECT_FLOAT_EQ(parameters.dcoLfo->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(parameters.dcoLfo->getValueForText("3"), 0.25f);
    EXPECT_FLOAT_EQ(parameters.dcoLfo->getValueForText("30"), 1.0f);
}

TEST_F(RavoParametersTest, EchoRateReadsDivisionsWhenSyncedAndMillisecondsWhenFree)
{
    auto* rate = parameters.echoRate;
    // Echo sync is on by default, and the first half of this test depends on that.
    ASSERT_TRUE(parameters.echoSync->get());
    // Synced positions run in steps of 0.05: "1/16" parses to 13 × 0.05 = 0.65 and "2 bars" to
    // division 0.
    EXPECT_FLOAT_EQ(rate->getValueForText("1/16"), 0.65f);
    EXPECT_FLOAT_EQ(rate->getValueForText("2 bars"), 0.0f);
    EXPECT_FLOAT_EQ(rate->getValueForText("dotted"), 0.5f);

    // Each division's value k / 20 selects division k, in the text as in the parse.
    for (int k = 0; k < 21; ++k)
    {
        SCOPED_TRACE(k);
        const juce::String name(ravo::echoDivisions[static_cast<size_t>(k)]);
        const auto parsed = rate->getValueForText(name);
        // parsed is compared with k * 0.05 within a few ulps. Both it and the exact k / 20 must
        // give division k, so a value one rounding step away still selects the same division.
        EXPECT_FLOAT_EQ(parsed, static_cast<float>(k) * 0.05f);
        EXPECT_EQ(textAt(rate, parsed), name);
        EXPECT_EQ(textAt(rate, static_cast<float>(k) / 20.0f), name);
        EXPECT_EQ(ravo::echoDivisionIndex(static_cast<float>(k) / 20.0f), k);
        EXPECT_EQ(ravo::echoDivisionIndex(parsed), k);
    }

    // With sync off the rate is a time that falls as the value rises: position 0 reads 1.0sec and
    // 0.5 reads 500ms.
    parameters.echoSync->setValue(0.0f);
    const auto v = rate->getValueForText("500");
    // The parse is checked through the mapping 1 - v * 0.999 rather than a fixed value. For "500",
    // v is about 0.5005 (the last test pins it), and 1 - 0.5005 × 0.999 ≈ 0.5. "1000" parses to 0,
    // which matches the 1.0sec at position 0.
    EXPECT_NEAR(1.0f - v * 0.999f, 0.5f, 1.0e-6f);
    EXPECT_EQ(textAt(rate, 0.0f), "1.0sec");
    EXPECT_EQ(textAt(rate, 0.5f), "500ms");
    EXPECT_FLOAT_EQ(rate->getValueForText("1000"), 0.0f);
}

TEST_F(RavoParametersTest, LfoAndArpeggiatorRatesShowDivisionsOrFreeRates)
{
    struct Case
    {
        VortelParameterFloat* rate;
        VortelParameterBool* sync;
        bool synced;
        float v;
        const char* text;
    };
    // The synced arpeggiator positions are given in 23rds, the same grid whose edges the
    // round-trip test below probes. The free arpeggiator text carries a space before "Hz", while
    // the LFO text does not.
    const std::vector<Case> cases{
        // clang-format off
        { parameters.lfoRate, parameters.lfoSync, false, 0.0f, "0.125Hz" },
        { parameters.lfoRate, parameters.lfoSync, false, 0.5f, "1.62Hz" },
        { parameters.lfoRate, parameters.lfoSync, false, 1.0f, "24.0Hz" },
        { parameters.lfoRate, parameters.lfoSync, true, 0.0f, "8 BARS" },
        { parameters.lfoRate, parameters.lfoSync, true, 0.5f, "1/4" },
        { parameters.lfoRate, parameters.lfoSync, true, 1.0f, "1/64" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, false, 0.5f, "7.0 Hz" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, false, 1.0f, "25.0 Hz" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, true, 0.0f, "2/1D" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, true, 1.5f / 23.0f, "4/1T" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, true, 4.5f / 23.0f, "2/1T" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, true, 0.5f, "1/4" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, true, 1.0f, "1/64" },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate->getName(100) << (c.synced ? " synced " : " free ") << c.v);
        // The case sets its own switch first, because the rate's text depends on the sync state at
        // the moment getText is called.
        c.sync->setValue(c.synced ? 1.0f : 0.0f);
        EXPECT_EQ(textAt(c.rate, c.v), juce::String(c.text));
    }
    // These parses run with the switch states the last cases left, and both of those are synced.
    EXPECT_FLOAT_EQ(parameters.lfoRate->getValueForText("25"), 0.25f);
    EXPECT_FLOAT_EQ(parameters.arpeggiatorRate->getValueForText("25"), 0.25f);
}

TEST_F(RavoParametersTest, OwnTextsShowAndParseTheirUnits)
{
    struct Case
    {
        VortelParameterFloat* parameter;
        float v;
        const char* text;
        const char* typed;
        float parsed;
    };
    // The numbers fit these ranges. Chorus rate runs from 0.10x to 4.00x, and "9" is past the top,
    // so it gives 1.0. Pre-delay is linear to 500 ms, so "100" gives 0.2. Bend is 0 to 12 st. Mod
    // DCO (±12 st), Mod VCF (±100%) and tune (±7 st) are centred at 0.5, and tune clamps "-20" to
    // 0.
    const std::vector<Case> cases{
        // clang-format off
        { parameters.chorusRate, 0.0f, "0.10x", "0.55", 0.25f },
        { parameters.chorusRate, 1.0f, "4.00x", "2.5", 0.75f },
        { parameters.chorusRate, 0.5f, "1.00x", "9", 1.0f },
        { parameters.springPreDelay, 0.5f, "250 ms", "100", 0.2f },
        { parameters.bendDco, 0.5f, "6.0st", "3", 0.25f },
        { parameters.modDco, 0.75f, "6.0st", "-6", 0.25f },
        { parameters.modVcf, 0.25f, "-50.0%", "50", 0.75f },
        { parameters.tune, 0.75f, "+3.5 st", "3.5", 0.75f },
        { parameters.tune, 0.25f, "-3.5 st", "-3.5", 0.25f },
        { parameters.tune, 0.5f, "0 st", "-20", 0.0f },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.parameter->getName(100) << " " << c.v);
        EXPECT_EQ(textAt(c.parameter, c.v), juce::String(c.text));
        // The typed texts carry no unit, so each parse must accept a bare number.
        EXPECT_NEAR(c.parameter->getValueForText(c.typed), c.parsed, 1.0e-6f);
    }
}

// A host's value field types the parameter's own text back in: over the whole travel
// (dense steps, the edges of the synced note values, the neighbours of the centre) and in
// both states of the switches the texts follow, every text reads back to a value that
// shows the same text.
TEST_F(RavoParametersTest, EveryOwnTextReadsBackToTheSameText)
{
    // These are the switches that other texts depend on. They are set all off for one pass and all
    // on for the other.
    VortelParameterBool* const switches[] = {parameters.lfoSync, parameters.echoSync,
                                             parameters.arpeggiatorSync, parameters.dcoLfoExtended};

    std::vector<float> positions;
    // 2001 evenly spaced positions, both ends included.
    for (int i = 0; i <= 2000; ++i)
        positions.push_back(static_cast<float>(i) / 2000.0f);
    // A span of 20 covers the echo's 21 synced divisions and a span of 23 covers the 23rds grid.
    // Each edge k / span gets the nearest float on either side.
    for (const auto span : {20.0f, 23.0f})
        for (int k = 0; k <= static_cast<int>(span); ++k)
        {
            const auto edge = static_cast<float>(k) / span;
            // nextafter toward -1 gives the largest float below the edge and toward 2 the smallest
            // above it. At k = 0 the lower one is negative and at k = span the upper one is over
            // 1; jlimit clamps both back into range.
            positions.push_back(std::nextafter(edge, -1.0f));
            positions.push_back(std::nextafter(edge, 2.0f));
        }
    // These are the neighbours of the centre, where the centred texts change sign around tune's "0
    // st".
    for (const auto offset : {1.0e-7f, 1.0e-6f, 1.0e-5f, 1.0e-4f, 2.0e-3f})
    {
        positions.push_back(0.5f - offset);
        positions.push_back(0.5f + offset);
    }

    for (const auto switchedOn : {false, true})
        for (auto* parameter : parameters.all)
            for (const auto position : positions)
            {
                // The switches are reset before every position because the parameter under test
                // may itself be one of them, and the previous position would have moved it.
                for (auto* s : switches)
                    s->setValue(switchedOn ? 1.0f : 0.0f);
                parameter->setValue(juce::jlimit(0.0f, 1.0f, position));
                const auto text = parameter->getCurrentValueAsText();
                // The text is parsed and set back. Only the text must come out the same; the value
                // may differ.
                parameter->setValue(parameter->getValueForText(text));
                // ASSERT stops at the first mismatch, so one fault does not produce thousands of
                // failures over 2 × 83 × positions steps.
                ASSERT_EQ(parameter->getCurrentValueAsText(), text)
                    << parameter->getName(100) << " at " << position << " with its switch "
                    << (switchedOn ? "on" : "off");
            }
}

// Typed texts in the units the rates show, and the note values in any case.
TEST_F(RavoParametersTest, RatesReadTheirUnitsAndNoteValues)
{
    struct Case
    {
        VortelParameterFloat* parameter;
        VortelParameterBool* sync;
        bool synced;
        const char* typed;
        const char* shown;
    };
    // Typed units are read case-insensitively and with surrounding spaces trimmed. A value past
    // the top clamps ("100Hz" shows 24.0Hz). A free rate typed while synced lands on 8 BARS, the
    // text of position 0. Seconds convert to the millisecond text ("0.5 sec" shows 500ms).
    const std::vector<Case> cases{
        // clang-format off
        { parameters.lfoRate, parameters.lfoSync, false, "2Hz", "2.00Hz" },
        { parameters.lfoRate, parameters.lfoSync, false, "2", "2.00Hz" },
        { parameters.lfoRate, parameters.lfoSync, false, "0.125 hz", "0.125Hz" },
        { parameters.lfoRate, parameters.lfoSync, false, "100Hz", "24.0Hz" },
        { parameters.lfoRate, parameters.lfoSync, true, "1/4", "1/4" },
        { parameters.lfoRate, parameters.lfoSync, true, " 1/16t ", "1/16T" },
        { parameters.lfoRate, parameters.lfoSync, true, "8 bars", "8 BARS" },
        { parameters.lfoRate, parameters.lfoSync, true, "0.125Hz", "8 BARS" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, false, "13.0 Hz", "13.0 Hz" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, false, "7", "7.0 Hz" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, true, "1/4", "1/4" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, true, "4/1t", "4/1T" },
        { parameters.arpeggiatorRate, parameters.arpeggiatorSync, true, "2/1D", "2/1D" },
        { parameters.echoRate, parameters.echoSync, false, "1.0sec", "1.0sec" },
        { parameters.echoRate, parameters.echoSync, false, "0.5 sec", "500ms" },
        { parameters.echoRate, parameters.echoSync, false, "0.25s", "250ms" },
        { parameters.echoRate, parameters.echoSync, false, "230ms", "230ms" },
        { parameters.echoRate, parameters.echoSync, true, "1/4t", "1/4T" },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.parameter->getName(100) << (c.synced ? " synced " : " free ") << c.typed);
        // Sync is set before the parse, because the parse depends on the switch just as the text
        // does.
        c.sync->setValue(c.synced ? 1.0f : 0.0f);
        c.parameter->setValue(c.parameter->getValueForText(c.typed));
        EXPECT_EQ(c.parameter->getCurrentValueAsText(), juce::String(c.shown));
    }
}

// A plain test with no fixture: the text objects are built with a null switch, as happens before
// the switch is created.
TEST(RavoParameterTexts, SyncedTextsBeforeTheirSyncSwitchExists)
{
    VortelParameterBool* notYetCreated = nullptr;
    // With no switch, the LFO and arpeggiator rates give an empty text.
    EXPECT_EQ(ravo::lfoRateTexts(notYetCreated).text(0.5f, 0.5f, 0), "");
    EXPECT_EQ(ravo::arpeggiatorRateTexts(notYetCreated).text(0.5f, 0.5f, 0), "");

    // The echo acts as if sync were off.
    const auto echo = ravo::echoRateTexts(notYetCreated);
    EXPECT_EQ(echo.text(0.0f, 0.0f, 0), "1.0sec");
    // This number matches the free mapping checked earlier: 1 - 0.5005005 × 0.999 ≈ 0.5.
    EXPECT_NEAR(echo.parse("500"), 0.5005005f, 1.0e-6f);
}
} // namespace
