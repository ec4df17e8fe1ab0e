/*
 * Shows the about panel: a fixed-size box is centred in the component, painted as a rounded box,
 * and filled with a logo and eleven labels laid out from a static table. Each show or resize moves
 * the box and rebuilds that content, so it always follows the current size. show fades the panel
 * in with the component animator and resets the click count; a mouse-down anywhere on the panel
 * hides it.
 */
#include "gui/AboutWindow.h"

#include "base/EmbeddedResources.h"

namespace vortel
{
namespace
{
// Duration in milliseconds of both the fade-in and the fade-out.
constexpr int aboutFadeMs = 35;
constexpr float boxCorner = 7.0f;
const juce::Colour boxFill{0xf2d2d2d2};
const juce::Colour boxOutline{0x73969696};

// One text line of the box: where it stands (relative to the box), its font and text.
struct LineLayout
{
    // Top of the label, in pixels below the top of the content box; height is the label's height.
    int y;
    int height;
    bool bold;
    float fontHeight;
    const char* text; // UTF-8
};

// Lines A to K. The bold headings stand 16 pixels above the lines they head; the
// credits name what the product ships from others (see resources/CREDITS.md).
const LineLayout lineLayouts[AboutWindow::lineCount] = {
    {73, 20, true, 16.0f, "RAVO"},
    {93, 20, false, 12.0f, "Polyphonic synthesizer, version 1.0.0"},
    {125, 22, true, 14.0f, "Made by"},
    {141, 22, false, 14.0f, "Quenlor"},
    {170, 22, true, 14.0f, "Typeface"},
    {186, 32, false, 14.0f, "Open Sans, \xc2\xa9 2010-2011 Google,\nApache License 2.0"},
    {225, 22, true, 14.0f, "Pictures and icons"},
    {241, 22, false, 14.0f, "Drawn by Quenlor for RAVO"},
    {270, 22, true, 14.0f, "Service marks"},
    {286, 22, false, 14.0f, "belong to their owners"},
    {318, 42, false, 14.0f, "\xc2\xa9 Quenlor.\nAll rights reserved."},
};
} // namespace

AboutWindow::AboutWindow()
{
    // The labels stay empty until buildContent fills them from the layout table.
    for (auto& line : lines)
        line.setText({}, juce::dontSendNotification);
    setAlwaysOnTop(true);
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::show()
{
    // Recentres the box and rebuilds its content before fading in.
    resized();
    animator.fadeIn(this, aboutFadeMs);
    clickCount = 0;
}

void AboutWindow::hide()
{
    // A panel that is already fully transparent is left as it is.
    if (getAlpha() <= 0.0f)
        return;
    if (isShowing())
        animator.fadeOut(this, aboutFadeMs);
    setVisible(false);
}

void AboutWindow::mouseDown(const juce::MouseEvent&)
{
    if (++clickCount >= 1)
        hide();
}

void AboutWindow::paint(juce::Graphics& g)
{
    // Inset by one pixel on each side so the one-pixel outline stays inside the content area.
    const auto box = juce::Rectangle<int>(contentArea.getX() + 1, contentArea.getY() + 1, contentWidth - 2,
                                          contentHeight - 2)
                         .toFloat();
    g.setColour(boxFill);
    g.fillRoundedRectangle(box, boxCorner);
    g.setColour(boxOutline);
    g.drawRoundedRectangle(box, boxCorner, 1.0f);
}

void AboutWindow::resized()
{
    // Integer centring: a window of 800 x 600 puts the box at (280, 115).
    contentArea.setPosition((getWidth() - contentWidth) / 2, (getHeight() - contentHeight) / 2);
    buildContent();
}

void AboutWindow::buildContent()
{
    const auto x = contentArea.getX();
    const auto y = contentArea.getY();

    // The previous logo is detached before it is released, so no child pointer outlives it.
    if (logo != nullptr)
        removeChildComponent(logo.get());
    logo.reset();
    // When the resource is absent or does not parse, the logo stays null and only the text lines
    // show.
    if (const auto svg = ravo::findEmbeddedResource("quenlor-logo.svg"); svg.exists())
        logo = juce::Drawable::createFromImageData(svg.data, static_cast<size_t>(svg.size));
    if (logo != nullptr)
    {
        addAndMakeVisible(*logo);
        logo->setInterceptsMouseClicks(false, false);
        if (contentWidth > 0)
            logo->setTransformToFit(juce::Rectangle<int>(x, y + 11, contentWidth, 48).toFloat(),
                                    juce::RectanglePlacement::centred);
        // The logo's black is redrawn in the label text colour.
        logo->replaceColour(juce::Colours::black, findColour(juce::Label::textColourId));
    }

    // lines and lineLayouts both have lineCount entries, matched by index.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& layout = lineLayouts[i];
        auto& line = lines[i];
        addAndMakeVisible(line);
        line.setJustificationType(juce::Justification::centred);
        // Clicks pass through the labels to the panel, whose mouseDown hides it.
        line.setInterceptsMouseClicks(false, false);
        line.setBounds(x, y + layout.y, contentWidth, layout.height);
        line.setFont(juce::Font(layout.fontHeight, layout.bold ? juce::Font::bold : juce::Font::plain));
        // The table holds UTF-8 bytes, so the text is decoded explicitly.
        line.setText(juce::String::fromUTF8(layout.text), juce::dontSendNotification);
    }
}
} // namespace vortel
