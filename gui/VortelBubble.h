#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// A rounded bubble with one line of text that fades out when clicked or told to. It is
// created hidden, always on top and fully opaque; its owner shows it (and, after a
// completed fade, which leaves its alpha at 0, makes it opaque again). Listeners hear a
// change message after each fade-out. The fade's timer and proxy belong to the bubble's
// own animator, so nothing outlives the bubble. Message thread.
class VortelBubble final : public juce::Component, public juce::ChangeBroadcaster
{
public:
    VortelBubble();
    ~VortelBubble() override = default;

    static constexpr int fadeOutMilliseconds = 300;
    static constexpr float cornerSize = 4.0f;

    juce::Font font;

    void setText(const juce::String& newText);
    const juce::String& getText() const { return text; }

    // Hides the bubble, fading a picture of it out when it is showing, and tells the
    // listeners; does nothing once its alpha is 0.
    void fadeOut();

    // Whether a fade-out is still running.
    bool isFading() const { return animator.isAnimating(); }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    juce::String text;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelBubble)
};
} // namespace vortel
