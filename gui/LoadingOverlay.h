#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The waiting panel over the whole window while the shared pictures are regenerated:
// a veil, the word "Loading" with dots that count up on every timer tick, and a dashed
// frame. Its owner shows it and starts the timer (350 ms), and stops and hides it when
// the pictures are back. Always on top. Message thread.
class LoadingOverlay final : public juce::Component, public juce::Timer
{
public:
    LoadingOverlay();
    ~LoadingOverlay() override = default;

    // The word left of the dots.
    static constexpr const char* loadingWord = "Loading";
    // The veil's colour and alpha, and the text's colour before it is brightened.
    static constexpr juce::uint32 veilColour = 0xffc9c9c9;
    static constexpr float veilAlpha = 0.55f;
    static constexpr juce::uint32 textColour = 0xff202020;

    // "", ".", "..", "...", then empty again.
    const juce::String& getDots() const { return dots; }

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

private:
    juce::String dots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoadingOverlay)
};
} // namespace vortel
