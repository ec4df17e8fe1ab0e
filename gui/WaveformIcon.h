#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vortel
{
// A small waveform symbol beside a switch: 0 pulse with a width mark, 1 saw, 2 square,
// 3 envelope, 4 inverted envelope, 5 gate; any other type draws nothing. Drawn lit
// while highlighted. Those beside the envelope-mode and VCA-mode switches select their
// option through onClick. Buffered to an image. Message thread.
class WaveformIcon final : public juce::Component
{
public:
    WaveformIcon();
    ~WaveformIcon() override = default;

    enum Type
    {
        pulse = 0,
        saw = 1,
        square = 2,
        envelope = 3,
        invertedEnvelope = 4,
        gate = 5
    };

    static constexpr juce::uint32 unlitColour = 0xffc1c1c1;
    static constexpr juce::uint32 litColour = 0xffffac5c;
    static constexpr float strokeThickness = 1.25f;

    // Run on mouse-down, with any button; empty for the symbols that only decorate.
    std::function<void()> onClick;
    // Drawn in the lit colour; the refresh writes it and repaints.
    bool highlighted = false;

    void setWaveform(int type);
    int getWaveform() const { return waveformType; }

    // The symbol's outline at this size; empty for an unknown type.
    static juce::Path pathFor(int type, int width, int height);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    int waveformType = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveformIcon)
};
} // namespace vortel
