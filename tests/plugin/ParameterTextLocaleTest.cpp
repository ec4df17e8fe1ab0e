// Parameter texts do not follow the host process's number format: under a comma-decimal
// locale they still show a point, read back to the same values, and match the C locale's
// "%.*f" byte for byte.
#include "base/ParameterTextFormat.h"
#include "plugin/ParameterTestProcessor.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{
using ravo::test::ParameterTestProcessor;

// Switches LC_NUMERIC for its lifetime, as a host that follows the user's settings does.
class ScopedNumericLocale final
{
public:
    // Records the current LC_NUMERIC name before switching, so the destructor can put it back;
    // when the query returns null, the stored name stays "C".
    explicit ScopedNumericLocale(const char* name)
    {
        // A null name only queries; the returned string may be overwritten by the next setlocale
        // call, so it is copied before switching.
        if (const auto* current = std::setlocale(LC_NUMERIC, nullptr))
            previous = current;
        // False when the named locale is not available; setlocale then leaves the locale
        // unchanged, and callers assert or skip on this flag.
        applied = std::setlocale(LC_NUMERIC, name) != nullptr;
    }

    // Restores even when the switch failed or the test stopped early, so later tests run in the
    // earlier locale.
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, previous.c_str()); }

    bool applied = false;

private:
    std::string previous = "C";
};

// Reference text comes from the C library, which follows the current LC_NUMERIC; the comma-locale
// check below relies on that.
std::string printed(double number, int decimals)
{
    // Holds 63 characters plus the terminator; snprintf cuts longer output, such as 1.0e308 with
    // seven decimals, and formatFixed must give the same cut text.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, number);
    return buffer;
}

TEST(ParameterTextLocale, FixedDecimalsMatchTheCLocaleExactly)
{
    const ScopedNumericLocale locale("C");
    ASSERT_TRUE(locale.applied);

    // Halves that round to even, values just below a carry, negative zero, the widest
    // numbers (cut to 63 characters) and the non-numbers.
    std::vector<double> numbers{0.0,
                                -0.0,
                                0.125,
                                0.375,
                                2.5,
                                3.5,
                                -3.45,
                                1.62,
                                0.0005,
                                999.95,
                                0.04999,
                                -0.04,
                                1.0e20,
                                -1.0e300,
                                1.0e308,
                                1.0e-9,
                                24.0,
                                -100.0,
                                0.44721,
                                19.995,
                                1.0 / 3.0,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    // Adds 4001 values from a quadratic in i, from about -0.05 up to about 3667 (i = 2000: 27.4 +
    // 3640); only i from -15 to -1 gives a negative value.
    for (int i = -2000; i <= 2000; ++i)
        numbers.push_back(i * 0.0137 + i * i * 0.00091);

    for (const auto number : numbers)
        for (int decimals = 0; decimals <= 7; ++decimals)
            ASSERT_EQ(vortel::formatFixed(number, decimals).toStdString(), printed(number, decimals))
                << number << " with " << decimals << " decimals";
}

TEST(ParameterTextLocale, TextsAndTheirReadingStayTheSameUnderACommaDecimalLocale)
{
    ParameterTestProcessor processor;
    processor.createRavoParameters();
    auto& parameters = processor.parameters;
    const float positions[] = {0.0f, 0.013f, 0.25f, 0.5f, 0.75f, 0.987f, 1.0f};

    struct Reading
    {
        juce::String text;
        float value;
    };
    // Walks parameters.all in order and, for each parameter, every position: entry i belongs to
    // parameter i / 7 and position i % 7, which the comparison loop relies on.
    const auto readAll = [&]
    {
        std::vector<Reading> readings;
        for (auto* parameter : parameters.all)
            for (const auto v : positions)
            {
                const auto text = parameter->getText(v, 1024);
                readings.push_back({text, parameter->getValueForText(text)});
            }
        return readings;
    };

    // The C readings are taken in an inner scope so that C is restored before the German locale is
    // tried.
    std::vector<Reading> inC;
    {
        const ScopedNumericLocale c("C");
        ASSERT_TRUE(c.applied);
        inC = readAll();
    }

    const ScopedNumericLocale german("de_DE.UTF-8");
    if (!german.applied)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed on this machine (scripts/setup.sh "
                        "generates it), so the comma-decimal case cannot run";
    // Guards against a locale that is present but still writes a point, which would let the
    // comparison pass without testing anything.
    ASSERT_EQ(printed(1.5, 1), "1,5") << "de_DE.UTF-8 is expected to write a decimal comma";

    EXPECT_EQ(parameters.lfoRate->getText(0.5f, 1024), "1.62Hz");
    EXPECT_EQ(parameters.tune->getText(0.75f, 1024), "+3.5 st");
    // Reading back under the comma locale ignores it too: the point-decimal text returns the same
    // position.
    EXPECT_FLOAT_EQ(parameters.tune->getValueForText("+3.5 st"), 0.75f);

    const auto inGerman = readAll();
    ASSERT_EQ(inGerman.size(), inC.size());
    for (size_t i = 0; i < inC.size(); ++i)
    {
        const auto* parameter = parameters.all[i / std::size(positions)];
        SCOPED_TRACE(testing::Message()
                     << parameter->getName(100) << " at " << positions[i % std::size(positions)]);
        EXPECT_EQ(inGerman[i].text, inC[i].text);
        // Values must match exactly, not within a tolerance.
        EXPECT_EQ(inGerman[i].value, inC[i].value);
    }
}
} // namespace
