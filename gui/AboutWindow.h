#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace vortel
{
// The about panel: a transparent overlay over the whole plug-in window with a rounded
// box in its middle that shows the logo, the product's name and version, who made it
// and the credits of what it ships from others. The settings menu opens it; any click
// closes it. Message thread.
class AboutWindow final : public juce::Component
{
public:
    AboutWindow();
    ~AboutWindow() override;

    // Rebuilds the content and fades the panel in.
    void show();
    // Fades the panel out, when it shows at all.
    void hide();

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    static constexpr int contentWidth = 240;
    static constexpr int contentHeight = 370;
    static constexpr int lineCount = 11;

    // The text lines, top to bottom.
    const juce::Label& getLine(int index) const { return lines[static_cast<size_t>(index)]; }
    juce::Rectangle<int> getContentArea() const { return contentArea; }
    int getClickCount() const noexcept { return clickCount; }
    const juce::Drawable* getLogo() const noexcept { return logo.get(); }

private:
    void buildContent();

    std::unique_ptr<juce::Drawable> logo;
    std::array<juce::Label, lineCount> lines;
    juce::ComponentAnimator animator;
    juce::Rectangle<int> contentArea{1, 1, contentWidth, contentHeight};
    int clickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutWindow)
};
} // namespace vortel
