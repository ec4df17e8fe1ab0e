#pragma once

#include "gui/GuiConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The editor's one look-and-feel: dark text on light grey over the framework's dark
// scheme, every font of its own (and every label font) on the two embedded typefaces,
// and redrawn menus, text and toggle buttons, tick boxes, tooltips and corner resizer.
// Each processor owns one and the editor sets it on its window; it is never made the
// framework's default. Message thread.
class VortelLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    VortelLookAndFeel();
    ~VortelLookAndFeel() override = default;

    // The embedded faces, made on first use and shared by the whole process; the
    // platform's default sans-serif stands in for a face the build does not carry.
    static juce::Typeface::Ptr getRegularTypeface();
    static juce::Typeface::Ptr getBoldTypeface();

    // A font on the embedded face that the style names.
    static juce::Font fontFor(const TextStyle& style);

    // How much darker the highlighted menu row is than the menu.
    const float menuHighlightDarkening = 0.06f;
    // Alpha of the menu and of its highlighted row; also the shortcut text's width scale.
    const float menuAlpha = 1.0f;
    // Added to the vertical position of a ticked menu item's dot.
    const float menuTickOffsetY = 0.0f;

    int getMinimumScrollbarThumbSize(juce::ScrollBar& scrollBar) override;
    // Exactly bold (not italic, not underlined) gets the bold face, everything else the
    // regular one; the family name is ignored.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                     bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow(juce::Graphics& g, int width, int height, bool isScrollUpArrow) override;
    int getDefaultMenuBarHeight() override;
    // Menus open inside the editor: in the parent of the component they were opened from.
    juce::Component* getParentComponentForMenuOptions(const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;

    juce::Font getLabelFont(juce::Label& label) override;
    juce::Font getSliderPopupFont(juce::Slider& slider) override;

    void drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border) override;

    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    juce::TextLayout layoutTooltipText(const juce::String& text, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelLookAndFeel)
};
} // namespace vortel
