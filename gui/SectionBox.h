#pragma once

#include "gui/TextureOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// A captioned section of the panel: a coloured header band with the title, a footer
// band, both grained by a texture of their own, and a thin line down the left edge (and
// the right one for the last section of a row). Passive and buffered to an image.
// Message thread.
class SectionBox final : public juce::Component
{
public:
    SectionBox();
    ~SectionBox() override = default;

    // Header colours by style: 0 red, 1 blue, anything else light.
    static constexpr juce::uint32 redHeader = 0xff8f3233;
    static constexpr juce::uint32 blueHeader = 0xff3665ae;
    static constexpr juce::uint32 lightHeader = 0xffcecbbb;
    static constexpr juce::uint32 darkTitle = 0xff2b2a27;
    static constexpr juce::uint32 lightTitle = 0xfff0f0f0;
    static constexpr juce::uint32 edgeLine = 0xffc7c7c7;
    static constexpr float titleHeight = 15.5f;

    void setTitle(const juce::String& newTitle);
    void setStyle(int newStyle);
    // Draws the right edge line too; never undone.
    void setRightEdge();

    const juce::String& getTitle() const { return title; }
    int getStyle() const { return style; }
    bool hasRightEdge() const { return rightEdge; }

    static juce::Colour headerColourFor(int style);

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    int style = 0;
    bool rightEdge = false;
    juce::String title{"NA"};
    TextureOverlay headerTexture;
    TextureOverlay footerTexture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SectionBox)
};
} // namespace vortel
