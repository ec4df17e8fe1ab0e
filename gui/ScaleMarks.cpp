/*
 * Computes and draws tick marks. SliderIncrements spaces eleven horizontal ticks evenly down a
 * group of faders. KnobIncrements spreads numMarks radial ticks between two angles around a knob's
 * circle. The geometry helpers are static and take the sizes as arguments; paint calls them with
 * the component's current size.
 */
#include "gui/ScaleMarks.h"

#include <cmath>

namespace vortel
{
namespace
{
// The first mark's distance from the top, and the height left over below the last.
constexpr float firstMarkY = 13.0f;
constexpr int unmarkedHeight = 31;
constexpr int faderGap = 2;

// The knob's drawing area inside the marks' component, and how far the marks reach
// inside and outside the knob's radius.
constexpr int knobMargin = 20;
constexpr float innerReach = 5.0f;
constexpr float outerReach = 10.0f;
} // namespace

SliderIncrements::SliderIncrements()
{
    setInterceptsMouseClicks(false, false);
    setBufferedToImage(true);
}

juce::Rectangle<int> SliderIncrements::boundsBeside(juce::Rectangle<int> firstFader, int faderCount)
{
    // Five pixels of margin on the left and four on the right frame the faders. For example, a
    // first fader at x 100 and 20 wide, in a group of 3, gives x 95 and width 3 * 22 + 9 = 75.
    return {firstFader.getX() - 5, firstFader.getY(), faderCount * (firstFader.getWidth() + faderGap) + 9,
            firstFader.getHeight()};
}

float SliderIncrements::markY(int index, int height)
{
    // The eleven marks split the unmarked-free height into ten steps. At height 131 the spacing is
    // (131 - 31) / 10 = 10, so the marks sit at 13, 23, ... 113, leaving 18 pixels below the last.
    const auto spacing = static_cast<float>(height - unmarkedHeight) / 10.0f;
    return firstMarkY + static_cast<float>(index) * spacing;
}

void SliderIncrements::paint(juce::Graphics& g)
{
    // The ticks run from x 4 to 5 pixels short of the right edge.
    const auto right = static_cast<float>(getWidth() - 5);
    g.setColour(juce::Colour(markColour).withAlpha(markAlpha));
    for (int i = 0; i < markCount; ++i)
    {
        const auto y = markY(i, getHeight());
        const auto bold = i == 0 || i == 5 || i == 10;
        g.drawLine(4.0f, y, right, y, bold ? 2.0f : 1.0f);
    }
}

KnobIncrements::KnobIncrements()
{
    setInterceptsMouseClicks(false, false);
    setBufferedToImage(true);
}

juce::Line<float> KnobIncrements::markLine(int index, int marks, float firstAngle, float lastAngle, int width,
                                           int height)
{
    // The knob's area is the component less a 20-pixel margin, clamped at zero, and centred 10
    // pixels in. The radius comes from the shorter side: at 70 x 70 the radius is 25 about (35,
    // 35), so the marks run 20 to 35 pixels from the centre.
    const auto a = static_cast<float>(juce::jmax(0, height - knobMargin));
    const auto b = static_cast<float>(juce::jmax(0, width - knobMargin));
    const auto radius = juce::jmin(a, b) / 2.0f;
    const juce::Point<float> centre(b / 2.0f + 10.0f, a / 2.0f + 10.0f);

    // A single mark stands at the first angle.
    const auto step = marks > 1 ? (lastAngle - firstAngle) / static_cast<float>(marks - 1) : 0.0f;
    const auto angle = firstAngle + static_cast<float>(index) * step;
    const juce::Point<float> direction(std::cos(angle), std::sin(angle));
    return {centre + direction * (radius - innerReach), centre + direction * (radius + outerReach)};
}

void KnobIncrements::paint(juce::Graphics& g)
{
    // A count of zero or less draws nothing.
    if (numMarks <= 0)
        return;

    g.setColour(juce::Colour(markColour));
    for (int i = 0; i < numMarks; ++i)
        g.drawLine(markLine(i, numMarks, startAngle, endAngle, getWidth(), getHeight()), markThickness);
}
} // namespace vortel
