#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The eleven tick lines beside a row of faders, the first, middle and last bolder. The
// component spans the faders of its group and lies under them, so the marks show
// between and beside them. Passive and buffered to an image. Message thread.
class SliderIncrements final : public juce::Component
{
public:
    SliderIncrements();
    ~SliderIncrements() override = default;

    static constexpr juce::uint32 markColour = 0xffc1c1c1;
    static constexpr float markAlpha = 0.9f;
    static constexpr int markCount = 11;

    // Where the marks for faderCount faders go, the first fader at these bounds and the
    // others beside it, 2 pixels apart.
    static juce::Rectangle<int> boundsBeside(juce::Rectangle<int> firstFader, int faderCount);

    // The y of mark i (0 to 10) at this height.
    static float markY(int index, int height);

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderIncrements)
};

// The tick lines around a knob, from lower left over the top to lower right; the knob
// drawn over them hides their inner part. Passive and buffered to an image. Message
// thread.
class KnobIncrements final : public juce::Component
{
public:
    KnobIncrements();
    ~KnobIncrements() override = default;

    static constexpr juce::uint32 markColour = 0xffc1c1c1;
    static constexpr float markThickness = 1.5f;

    // How many marks, and the angles of the first and last (radians, 0 pointing right,
    // growing clockwise on screen); the panel's factory sets these values.
    int numMarks = 11;
    float startAngle = -1.25f * juce::MathConstants<float>::pi;
    float endAngle = 0.25f * juce::MathConstants<float>::pi;

    // Mark i as a line at the given size; the marks run from radius r - 5 to r + 10.
    static juce::Line<float> markLine(int index, int numMarks, float startAngle, float endAngle, int width,
                                      int height);

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobIncrements)
};
} // namespace vortel
