#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The dark rounded panel behind a selector box: a fill, an outline and a lower outline
// one pixel taller than the fill, which shows as a thin line under the box. Clicks pass
// through to what lies below. Message thread.
class RoundedBox final : public juce::Component
{
public:
    RoundedBox();
    ~RoundedBox() override = default;

    int cornerRadius = 3;
    juce::Colour fillColour{0xff1f2020};
    juce::Colour outlineColour{0xff000000};
    juce::Colour lowerOutlineColour{0xff1f2122};

    void setCornerRadius(int radius);
    void setColours(juce::Colour outline, juce::Colour lowerOutline, juce::Colour fill);

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RoundedBox)
};

// The two framed areas of the top bar, drawn like RoundedBox. The top bar sets its
// colour members directly and repaints. Clicks pass through. Message thread.
class VortelTopBox final : public juce::Component
{
public:
    VortelTopBox();
    ~VortelTopBox() override = default;

    int cornerRadius = 3;
    juce::Colour fillColour{0xff1f2020};
    juce::Colour outlineColour{0xff000000};
    juce::Colour lowerOutlineColour{0xff1f2122};

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelTopBox)
};
} // namespace vortel
