/*
 * Sets up the editor's look: the constructor fills the colour table and switches on native alert
 * windows, and the two embedded typefaces are each loaded once and then handed to every font
 * request through fontFor and getTypefaceForFont. The remaining members are drawing and layout
 * hooks the framework calls for buttons, toggle buttons, popup menus, combo boxes, labels, the
 * corner resizer and tooltips. menuAlpha sets the opacity of the menu background overlay and of
 * the highlight on a hovered row. Popup menus open inside the target component's parent, which the
 * knob's context menu depends on.
 */
#include "gui/VortelLookAndFeel.h"

#include "base/EmbeddedResources.h"

#include <cstring>

namespace vortel
{
namespace
{
// The alpha byte of a menu alpha given as 0 to 1.
juce::uint8 alphaByte(float alpha)
{
    // Values outside 0 to 1 are clamped; 0.5 gives roundToInt(127.5), which is 128.
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(juce::roundToInt(alpha * 255.0f));
}

// An embedded face, or the platform's default sans-serif in that style when the build
// does not carry the file.
juce::Typeface::Ptr loadTypeface(const char* fileName, int fallbackStyle)
{
    const auto resource = ravo::findEmbeddedResource(fileName);
    // The embedded face is used only when its data is present and parses into a typeface.
    if (resource.exists())
        if (auto face =
                juce::Typeface::createSystemTypefaceFor(resource.data, static_cast<size_t>(resource.size)))
            return face;

    // The fallback is the default sans-serif at 16 points in the requested style.
    return juce::Font::getDefaultTypefaceForFont(
        juce::Font(juce::Font::getDefaultSansSerifFontName(), 16.0f, fallbackStyle));
}

// The corner resizer's icon, parsed anew for every paint.
std::unique_ptr<juce::Drawable> createCornerIcon()
{
    const auto resource = ravo::findEmbeddedResource(resizer::iconFile);
    if (resource.exists())
        return juce::Drawable::createFromImageData(resource.data, static_cast<size_t>(resource.size));

    // Without the embedded file, the icon is parsed from a text document whose length is found
    // with strlen.
    return juce::Drawable::createFromImageData(resizer::iconDocument, std::strlen(resizer::iconDocument));
}
} // namespace

VortelLookAndFeel::VortelLookAndFeel()
{
    // Each table entry gives a colour ID and its ARGB value.
    for (const auto& setting : colours::lookAndFeelColours)
        setColour(setting.colourId, juce::Colour(setting.argb));

    setUsingNativeAlertWindows(true);
}

juce::Typeface::Ptr VortelLookAndFeel::getRegularTypeface()
{
    // The static local loads the face once, on first use, and shares it with every instance.
    static const juce::Typeface::Ptr face = loadTypeface(fonts::regularFile, juce::Font::plain);
    return face;
}

juce::Typeface::Ptr VortelLookAndFeel::getBoldTypeface()
{
    static const juce::Typeface::Ptr face = loadTypeface(fonts::boldFile, juce::Font::bold);
    return face;
}

juce::Font VortelLookAndFeel::fontFor(const TextStyle& style)
{
    return juce::Font(style.bold ? getBoldTypeface() : getRegularTypeface())
        .withHeight(style.height)
        .withExtraKerningFactor(style.kerning);
}

int VortelLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& scrollBar)
{
    // A 10 pixel wide bar gets a thumb at least 20 pixels long.
    return 2 * juce::jmin(scrollBar.getWidth(), scrollBar.getHeight());
}

juce::Typeface::Ptr VortelLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // Only the bold flag on its own picks the bold face; bold italic and every other style get the
    // regular face.
    return font.getStyleFlags() == juce::Font::bold ? getBoldTypeface() : getRegularTypeface();
}

//==============================================================================
void VortelLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // One pixel comes off each size because the outline starts at 0.5; a button too small for that
    // draws nothing.
    const auto width = static_cast<float>(button.getWidth()) - 1.0f;
    const auto height = static_cast<float>(button.getHeight()) - 1.0f;
    if (width <= 0.0f || height <= 0.0f)
        return;

    // Disabled buttons are filled at half the alpha of enabled ones.
    auto fill = backgroundColour.withMultipliedAlpha(button.isEnabled() ? 0.9f : 0.5f);
    if (shouldDrawButtonAsHighlighted)
        fill = fill.darker(0.15f);

    // A corner stays square where the button joins a neighbour on either of its edges.
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    juce::Path outline;
    outline.addRoundedRectangle(0.5f, 0.5f, width, height, 3.0f, 3.0f, !(left || top), !(right || top),
                                !(left || bottom), !(right || bottom));

    g.setColour(fill);
    g.fillPath(outline);

    // The edge colour comes from the look-and-feel, not from the button, and darkens while the
    // button is pressed.
    auto edge = findColour(juce::TextButton::textColourOffId);
    if (shouldDrawButtonAsDown)
        edge = edge.darker(0.2f);
    g.setColour(edge);
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

juce::Font VortelLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return fontFor(textStyles::textButton);
}

void VortelLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont(button, button.getHeight());
    g.setFont(font);
    // The same colour whether the button is on or off.
    g.setColour(button.findColour(juce::TextButton::textColourOnId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));

    const auto width = button.getWidth(), height = button.getHeight();
    // The vertical indent is at most 4 pixels; a 6 pixel high button gets 3.
    const auto yIndent = juce::jmin(4, juce::roundToInt(height * 0.5f));
    // A 100 by 24 button gets 24 / 8 + 2 = 5 pixels of horizontal indent, capped at the font
    // height.
    const auto indent = juce::jmin(juce::jmin(width, height) / 8 + 2, juce::roundToInt(font.getHeight()));
    g.drawText(button.getButtonText(), indent, yIndent, width - 2 * indent, height - 2 * yIndent,
               juce::Justification::centred, true);
}

void VortelLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The outline also shows when a child of the button has focus.
    if (button.hasKeyboardFocus(true))
    {
        g.setColour(button.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(button.getLocalBounds());
    }

    const auto height = static_cast<float>(button.getHeight());
    // The text is at most 14 points; a 16 pixel high button gets 12, with a 13.2 pixel tick area.
    const auto fontSize = juce::jmin(height * 0.75f, 14.0f);
    const auto tickWidth = fontSize * 1.1f;
    drawTickBox(g, button, 4.0f, (height - tickWidth) * 0.5f, tickWidth, tickWidth, button.getToggleState(),
                button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // A disabled button dims its text only, not its tick box.
    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(fontFor(textStyles::toggleButton));
    if (!button.isEnabled())
        g.setOpacity(0.5f);

    // The text starts 5 pixels after the tick area.
    const auto textLeft = static_cast<int>(tickWidth) + 5;
    g.drawFittedText(button.getButtonText(), textLeft, 0, button.getWidth() - textLeft - 2,
                     button.getHeight(), juce::Justification::centredLeft, 10);
}

void VortelLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                    float h, bool ticked, bool, bool, bool)
{
    // The tick box is a circle 70 percent of the tick width, drawn 2 pixels left of x and centred
    // vertically.
    const auto size = w * 0.7f;
    const auto left = x - 2.0f;
    const auto top = y + 0.5f + (h - size) * 0.5f;

    g.setColour(findColour(juce::ToggleButton::textColourId));
    g.drawEllipse(left, top, size, size, 1.0f);

    if (ticked)
    {
        // The dot sits 3 pixels inside the ring on each side and never goes below zero size.
        const auto dot = juce::jmax(0.0f, size - 6.0f);
        g.setColour(component.findColour(juce::ToggleButton::tickColourId));
        g.fillEllipse(left + 3.0f, top + 3.0f, dot, dot);
    }
}

//==============================================================================
void VortelLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    // A translucent overlay of the highlight colour, with alpha from menuAlpha, is drawn over the
    // plain background.
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));

    const juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId).withAlpha(alphaByte(menuAlpha)));
    g.fillRoundedRectangle(area, 2.0f);
    g.setColour(juce::Colour(colours::menuOutline));
    g.drawRoundedRectangle(area, 2.0f, 1.0f);
}

void VortelLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                          bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                          bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                          const juce::Colour* textColour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isSeparator)
    {
        // A one-pixel line at the row's middle, inset 5 pixels from both sides.
        const auto rowHeight = juce::jmax(h, 0);
        const auto offset = juce::jmin(rowHeight, juce::roundToInt(rowHeight * 0.5 - 0.5));
        g.setColour(findColour(juce::PopupMenu::textColourId).withAlpha(colours::separatorAlpha));
        g.fillRect(x + 5, y + offset, juce::jmax(0, w - 10), juce::jmin(1, rowHeight - offset));
        return;
    }

    // Item contents are inset 1 pixel on each side.
    const auto left = x + 1, top = y + 1;
    const auto width = juce::jmax(0, w - 2), height = juce::jmax(0, h - 2);
    const auto font = getPopupMenuFont();
    g.setFont(font);

    auto colour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    if (isHighlighted)
    {
        // The highlight is drawn with menuAlpha as its alpha, and is inset 5 pixels from the left
        // and 3 from the top.
        const auto fill = findColour(juce::PopupMenu::highlightedBackgroundColourId)
                              .darker(menuHighlightDarkening)
                              .withAlpha(alphaByte(menuAlpha));
        g.setColour(fill);
        g.fillRoundedRectangle(static_cast<float>(x + 5), static_cast<float>(y + 3),
                               static_cast<float>(width - 8), static_cast<float>(height - 4), 3.0f);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    // Inactive items are drawn at 30 percent of their colour's alpha.
    if (!isActive)
        colour = colour.withMultipliedAlpha(0.3f);

    // The icon column is as wide as the row is high; the text starts after it.
    const auto iconColumn = juce::jmin(width, height);
    const auto textLeft = left + iconColumn;
    auto textWidth = width - iconColumn;
    const auto iconWidth = static_cast<float>(juce::jmax(0, iconColumn - 2));
    const auto iconHeight = static_cast<float>(juce::jmax(0, height - 2));

    if (icon != nullptr)
    {
        // The icon only ever shrinks to fit its box, never grows, and stays centred in it.
        icon->drawWithin(g,
                         {static_cast<float>(x + 9), static_cast<float>(y + 5),
                          juce::jmax(0.0f, iconWidth - 6.0f), juce::jmax(0.0f, iconHeight - 6.0f)},
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
    }
    else if (isTicked)
    {
        g.setColour(colour);
        // A ticked item without an icon shows a 6 pixel dot in the icon column.
        g.fillEllipse(static_cast<float>(x) + iconWidth * 0.5f + 4.0f,
                      static_cast<float>(y) + iconHeight * 0.5f - 2.0f + menuTickOffsetY, 6.0f, 6.0f);
    }

    if (hasSubMenu)
    {
        // The arrow is 65 percent of the font ascent high, no wider than the text area, and that
        // width is taken from the text.
        const auto arrowHeight = 0.65f * font.getAscent();
        const auto arrowWidth = juce::jmin(static_cast<int>(arrowHeight), textWidth);
        const auto arrowLeft = static_cast<float>(textLeft + textWidth - arrowWidth - 5);
        textWidth -= arrowWidth;
        const auto centreY = static_cast<float>(top) + static_cast<float>(height) * 0.5f;

        juce::Path arrow;
        arrow.addTriangle(arrowLeft, centreY - arrowHeight * 0.5f, arrowLeft, centreY + arrowHeight * 0.5f,
                          arrowLeft + 0.6f * arrowHeight, centreY);
        g.setColour(colour);
        g.fillPath(arrow);
    }

    // The text starts 7 pixels after the icon column and loses up to 9 pixels of width.
    const juce::Rectangle<int> textArea(textLeft + 7, y, textWidth - juce::jmin(textWidth, 9), height);
    g.setColour(colour);
    g.drawFittedText(text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont(font.withHeight(font.getHeight() * 0.75f).withHorizontalScale(menuAlpha));
        // Shortcut text is right-aligned in the same area as the item text.
        g.drawText(shortcutKeyText, textArea.toFloat(), juce::Justification::centredRight, true);
    }
}

void VortelLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   const juce::String& sectionName)
{
    g.setFont(fontFor(textStyles::menuSectionHeader));
    g.setColour(findColour(juce::PopupMenu::headerTextColourId));
    // The header is inset 12 pixels from the left and sits at the bottom of the top 80 percent of
    // the row.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     static_cast<int>(static_cast<float>(area.getHeight()) * 0.8f),
                     juce::Justification::bottomLeft, 1);
}

juce::Font VortelLookAndFeel::getPopupMenuFont()
{
    return fontFor(textStyles::popupMenu);
}

// The menu's scroll arrows are drawn as nothing.
void VortelLookAndFeel::drawPopupMenuUpDownArrow(juce::Graphics&, int, int, bool) {}

int VortelLookAndFeel::getDefaultMenuBarHeight()
{
    return 24;
}

// Menus open inside the target's parent. Without a target, or with a target that has no parent,
// the options' own parent is used.
juce::Component* VortelLookAndFeel::getParentComponentForMenuOptions(const juce::PopupMenu::Options& options)
{
    if (auto* target = options.getTargetComponent())
        if (auto* parent = target->getParentComponent())
            return parent;

    return options.getParentComponent();
}

int VortelLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

//==============================================================================
void VortelLookAndFeel::drawComboBox(juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

juce::Font VortelLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return fontFor(textStyles::comboBox);
}

void VortelLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label spans the box's full width, inset 1 pixel at the top and bottom.
    label.setBounds(1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
    label.repaint();
}

// The list is at least as wide as the box, uses a single column, and each row is as high as the
// box's label.
juce::PopupMenu::Options VortelLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box,
                                                                           juce::Label& label)
{
    // Unlike the framework's, the list does not scroll to the current item.
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withMinimumWidth(box.getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(label.getHeight());
}

//==============================================================================
juce::Font VortelLookAndFeel::getLabelFont(juce::Label& label)
{
    const auto& font = label.getFont();
    // The label's point height is kept, while the typeface is replaced by the matching embedded
    // face.
    return juce::Font(getTypefaceForFont(font)).withPointHeight(font.getHeightInPoints());
}

juce::Font VortelLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    // Plain style, with height and kerning taken from the slider popup style.
    return juce::Font(textStyles::sliderPopup.height, juce::Font::plain)
        .withExtraKerningFactor(textStyles::sliderPopup.kerning);
}

//==============================================================================
void VortelLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // When the icon fails to parse, nothing is drawn.
    auto icon = createCornerIcon();
    if (icon == nullptr)
        return;

    // The icon is fitted inside a 2 pixel margin only when there is room for it.
    if (w - 4 > 0 && h - 4 > 0)
        icon->setTransformToFit({2.0f, 2.0f, static_cast<float>(w - 4), static_cast<float>(h - 4)},
                                juce::RectanglePlacement::stretchToFit);

    // Black parts of the icon are recoloured with the hover or idle colour.
    icon->replaceColour(juce::Colours::black,
                        juce::Colour(isMouseOver ? colours::resizerHover : colours::resizerIdle));
    icon->draw(g, 1.0f);
}

// Resizable frames are drawn as nothing.
void VortelLookAndFeel::drawResizableFrame(juce::Graphics&, int, int, const juce::BorderSize<int>&) {}

//==============================================================================
juce::TextLayout VortelLookAndFeel::layoutTooltipText(const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centred);
    attributed.append(text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    // Lines are balanced in length, with at most 400 pixels of width.
    layout.createLayoutWithBalancedLineLengths(attributed, 400.0f);
    return layout;
}

juce::Rectangle<int> VortelLookAndFeel::getTooltipBounds(const juce::String& tipText,
                                                         juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea)
{
    // Only the size matters here, so the colour is arbitrary.
    const auto layout = layoutTooltipText(tipText, juce::Colours::black);
    // The tip is padded by 18 pixels across and 9 pixels down.
    const auto w = static_cast<int>(layout.getWidth() + 18.0f);
    const auto h = static_cast<int>(layout.getHeight() + 9.0f);

    // The tip opens away from the parent's middle, so it stays clear of the pointer.
    const auto x =
        screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y =
        screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6 : screenPos.y + 6;
    // The final box is kept inside the parent area.
    return juce::Rectangle<int>(x, y, w, h).constrainedWithin(parentArea);
}

void VortelLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 3.0f);

    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f), 3.0f, 1.0f);

    // The text is laid out again, now in the tooltip text colour, and centred in the whole tip.
    layoutTooltipText(text, findColour(juce::TooltipWindow::textColourId)).draw(g, {0.0f, 0.0f, w, h});
}
} // namespace vortel
