// The look-and-feel: which embedded face each font gets, its colours over the framework's
// scheme, and the drawing and placement rules that a user sees (menu rows, tick boxes,
// tooltips, combo-box lists, menus opened inside the editor).
#include "gui/VortelLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using vortel::VortelLookAndFeel;

// One parameter case: a font family, style flags made from juce::Font flags, and whether the
// look-and-feel should give it the bold embedded face; name labels the case in test output.
struct FontCase
{
    const char* name;
    const char* family;
    int styleFlags;
    bool getsBoldFace;

    // gtest calls this to print the case, so failure messages and instance names show the case
    // name instead of the struct's raw bytes.
    friend void PrintTo(const FontCase& c, std::ostream* out) { *out << c.name; }
};

class FontMapping : public ::testing::TestWithParam<FontCase>
{
};

// The rule under test is that only style flags equal to bold alone pick the bold face. Adding
// italic or underlined sends a font to the regular face, and an empty or set family makes no
// difference.
TEST_P(FontMapping, OnlyExactlyBoldFontsGetTheBoldFace)
{
    const auto& c = GetParam();
    VortelLookAndFeel lookAndFeel;
    const auto regular = VortelLookAndFeel::getRegularTypeface();
    const auto bold = VortelLookAndFeel::getBoldTypeface();
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    // Both faces must exist and differ, or the face comparisons below could not tell which rule
    // picked a face.
    ASSERT_NE(regular, bold);

    const juce::Font font(c.family, 17.0f, c.styleFlags);
    EXPECT_EQ(lookAndFeel.getTypefaceForFont(font), c.getsBoldFace ? bold : regular);

    // A label's font keeps its size and moves onto the face the rule picks.
    juce::Label label;
    label.setFont(font);
    const auto labelFont = lookAndFeel.getLabelFont(label);
    EXPECT_EQ(labelFont.getTypefacePtr(), c.getsBoldFace ? bold : regular);
    EXPECT_FLOAT_EQ(labelFont.getHeightInPoints(), font.getHeightInPoints());
    // Label fonts carry no extra kerning, unlike the popup menu font, which is checked for 0.01
    // further down.
    EXPECT_EQ(labelFont.getExtraKerningFactor(), 0.0f);
}

// PrintToStringParamName uses PrintTo, so each instance is named by FontCase::name, for example
// Cases/FontMapping.OnlyExactlyBoldFontsGetTheBoldFace/BoldItalic.
INSTANTIATE_TEST_SUITE_P(Cases, FontMapping,
                         ::testing::Values(FontCase{"Bold", "Some Family", juce::Font::bold, true},
                                           FontCase{"BoldWithoutFamily", "", juce::Font::bold, true},
                                           FontCase{"Plain", "Some Family", juce::Font::plain, false},
                                           FontCase{"BoldItalic", "Some Family",
                                                    juce::Font::bold | juce::Font::italic, false},
                                           FontCase{"ItalicWithoutFamily", "", juce::Font::italic, false},
                                           FontCase{"BoldUnderlined", "Some Family",
                                                    juce::Font::bold | juce::Font::underlined, false}),
                         ::testing::PrintToStringParamName());

// Every fixed font shown here is on the regular face: menus at height 16 with kerning 0.01, combo
// boxes at 14, and text buttons at 16 for a button height of 40.
TEST(VortelLookAndFeel, OwnFontsUseTheEmbeddedFacesAndTheirSizes)
{
    VortelLookAndFeel lookAndFeel;
    juce::TextButton button;
    juce::ComboBox box;

    const auto menu = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ(menu.getTypefacePtr(), VortelLookAndFeel::getRegularTypeface());
    EXPECT_FLOAT_EQ(menu.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ(menu.getExtraKerningFactor(), 0.01f);

    const auto combo = lookAndFeel.getComboBoxFont(box);
    EXPECT_EQ(combo.getTypefacePtr(), VortelLookAndFeel::getRegularTypeface());
    EXPECT_FLOAT_EQ(combo.getHeight(), 14.0f);

    EXPECT_FLOAT_EQ(lookAndFeel.getTextButtonFont(button, 40).getHeight(), 16.0f);
    EXPECT_EQ(lookAndFeel.getTextButtonFont(button, 40).getTypefacePtr(),
              VortelLookAndFeel::getRegularTypeface());
}

// A fresh LookAndFeel_V4 supplies the framework's scheme. The listed IDs must hold their own ARGB
// values, such as a fully transparent menu background, while unlisted IDs like the window
// background and tooltip outline must equal the framework's.
TEST(VortelLookAndFeel, ColoursOverrideTheFrameworkSchemeOnlyWhereListed)
{
    VortelLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 framework;

    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::backgroundColourId), juce::Colour(0x00000000u));
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId),
              juce::Colour(0xffd2d2d2u));
    EXPECT_EQ(lookAndFeel.findColour(juce::ComboBox::textColourId), juce::Colour(0xffd2d2d2u));
    EXPECT_EQ(lookAndFeel.findColour(juce::BubbleComponent::backgroundColourId), juce::Colour(0xf2d2d2d2u));
    EXPECT_EQ(lookAndFeel.findColour(juce::Slider::backgroundColourId), juce::Colour(0xff18191au));
    EXPECT_EQ(lookAndFeel.findColour(juce::ResizableWindow::backgroundColourId),
              framework.findColour(juce::ResizableWindow::backgroundColourId));
    EXPECT_EQ(lookAndFeel.findColour(juce::TooltipWindow::outlineColourId),
              framework.findColour(juce::TooltipWindow::outlineColourId));
    // Constructing the look-and-feel must not install it as the framework's default.
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), &lookAndFeel);
}

// The image is cleared to transparent, so any pixel with alpha above zero was drawn by the call
// under test.
juce::Image blank(int w, int h)
{
    return juce::Image(juce::Image::ARGB, w, h, true);
}

TEST(VortelLookAndFeel, HighlightedMenuRowIsDarkerAndSeparatorIsAThinInsetLine)
{
    VortelLookAndFeel lookAndFeel;

    auto row = blank(200, 24);
    {
        juce::Graphics g(row);
        // Draws an active, highlighted, unticked row without a submenu, icon or text colour. The
        // fill at (12, 12) is 0xc6c6c6, darker than the listed highlight colour 0xd2d2d2.
        lookAndFeel.drawPopupMenuItem(g, {0, 0, 200, 24}, false, true, true, false, false, "Item", {},
                                      nullptr, nullptr);
    }
    // Inside the rounded fill and left of the text column.
    EXPECT_EQ(row.getPixelAt(12, 12), juce::Colour(0xffc6c6c6u));
    EXPECT_EQ(row.getPixelAt(2, 12).getAlpha(), 0) << "the fill starts 5 pixels in";

    auto separator = blank(100, 9);
    {
        juce::Graphics g(separator);
        // The separator is drawn with isSeparator set, active, not highlighted and with empty
        // text.
        lookAndFeel.drawPopupMenuItem(g, {0, 0, 100, 9}, true, true, false, false, false, {}, {}, nullptr,
                                      nullptr);
    }
    // Of the 9 rows, only the middle row 4 is inked, at alpha 0x4c, and columns 4 and 95 stay
    // clear. With the two checks after the loop, this gives a one-pixel line from x 5 to x 94,
    // inset 5 pixels from each side of the 100-pixel area.
    for (int y = 0; y < 9; ++y)
    {
        EXPECT_EQ(separator.getPixelAt(50, y).getAlpha(), y == 4 ? 0x4c : 0) << "row " << y;
        EXPECT_EQ(separator.getPixelAt(4, y).getAlpha(), 0);
        EXPECT_EQ(separator.getPixelAt(95, y).getAlpha(), 0);
    }
    EXPECT_EQ(separator.getPixelAt(5, 4).getAlpha(), 0x4c);
    EXPECT_EQ(separator.getPixelAt(94, 4).getAlpha(), 0x4c);
}

TEST(VortelLookAndFeel, DisabledToggleButtonDimsItsTextButNotItsTickBox)
{
    VortelLookAndFeel lookAndFeel;
    // Both renders use the same ticked button and bounds, neither highlighted nor pressed, so the
    // enabled flag is the only difference.
    auto render = [&](bool enabled)
    {
        juce::ToggleButton button("Soft clip");
        button.setBounds(0, 0, 120, 20);
        button.setToggleState(true, juce::dontSendNotification);
        button.setEnabled(enabled);
        auto image = blank(120, 20);
        juce::Graphics g(image);
        lookAndFeel.drawToggleButton(g, button, false, false);
        return image;
    };
    const auto enabled = render(true);
    const auto disabled = render(false);

    // The tick box ends before the text column (at 20 pixels for this height).
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 18; ++x)
        {
            // Columns 0 to 17 must match pixel for pixel, so the tick box is drawn identically
            // whether the button is enabled or not.
            EXPECT_EQ(enabled.getPixelAt(x, y), disabled.getPixelAt(x, y)) << x << ", " << y;
            inked += enabled.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        }
    // More than 20 inked pixels shows the equality above compared real drawing and not two blank
    // areas.
    EXPECT_GT(inked, 20);
    // The ticked dot fills the middle of the box.
    EXPECT_EQ(enabled.getPixelAt(7, 10).getAlpha(), 255);

    // Counts pixels of the text column, from x 21, where the enabled render has a higher alpha
    // than the disabled one.
    int brighterText = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 21; x < 120; ++x)
            if (enabled.getPixelAt(x, y).getAlpha() > disabled.getPixelAt(x, y).getAlpha())
                ++brighterText;
    EXPECT_GT(brighterText, 0) << "the enabled text is drawn more strongly";
}

TEST(VortelLookAndFeel, TooltipOpensAwayFromTheParentsMiddleAndStaysInside)
{
    VortelLookAndFeel lookAndFeel;
    // The parent's middle is at (500, 400), and each mouse position below sits on one side of it.
    const juce::Rectangle<int> parent(0, 0, 1000, 800);

    // The mouse at x 700 is right of 500, so the tip ends 12 pixels left of it. At y 100, above
    // 400, its top falls 6 pixels below the mouse, at 106.
    const auto rightHalf = lookAndFeel.getTooltipBounds("Cutoff", {700, 100}, parent);
    EXPECT_EQ(rightHalf.getRight(), 700 - 12) << "opens to the left of the mouse";
    EXPECT_EQ(rightHalf.getY(), 106);

    // At (100, 700) the tip starts 24 pixels right of the mouse, at x 124, and being below 400 it
    // ends 6 pixels above the mouse.
    const auto leftLower = lookAndFeel.getTooltipBounds("Cutoff", {100, 700}, parent);
    EXPECT_EQ(leftLower.getX(), 124);
    EXPECT_EQ(leftLower.getBottom(), 700 - 6) << "opens above the mouse in the lower half";

    // Opening to the right of the mouse would cross the parent's right edge.
    const juce::Rectangle<int> small(10, 10, 80, 80);
    // The small parent spans x 10 to 90 with its middle at 50. The mouse at x 40 opens the tip
    // rightwards, and it is pushed back so its right edge is 90; y is 26 = 20 + 6.
    const auto pushed = lookAndFeel.getTooltipBounds("Tip", {40, 20}, small);
    EXPECT_TRUE(small.contains(pushed)) << pushed.toString();
    EXPECT_EQ(pushed.getRight(), small.getRight());
    EXPECT_EQ(pushed.getY(), 26);
}

TEST(VortelLookAndFeel, MenusOpenInsideTheEditorAndListsDoNotJumpToTheCurrentItem)
{
    VortelLookAndFeel lookAndFeel;
    juce::Component window;
    juce::ComboBox box;
    juce::Label label;
    // The box needs a parent so the menu can be given a component to open inside.
    window.addAndMakeVisible(box);
    box.setBounds(10, 10, 120, 24);
    label.setSize(120, 20);
    box.addItemList({"One", "Two", "Three"}, 1);
    // Id 3 is selected, yet the options below ask for item 0 to be visible, so the list does not
    // jump to the current item.
    box.setSelectedId(3, juce::dontSendNotification);

    const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu(box, label);
    EXPECT_EQ(options.getTargetComponent(), &box);
    // The menu's minimum width equals the box's width of 120, and its item height equals the
    // label's height of 20.
    EXPECT_EQ(options.getMinimumWidth(), 120);
    EXPECT_EQ(options.getMaximumNumColumns(), 1);
    EXPECT_EQ(options.getStandardItemHeight(), 20);
    EXPECT_EQ(options.getItemThatMustBeVisible(), 0);

    // A target's parent is the menu's parent, and with no target the result is null. An explicit
    // parent component is used even when the target has no parent of its own.
    EXPECT_EQ(lookAndFeel.getParentComponentForMenuOptions(options), &window);
    EXPECT_EQ(lookAndFeel.getParentComponentForMenuOptions(juce::PopupMenu::Options()), nullptr);
    juce::Component lonely;
    EXPECT_EQ(lookAndFeel.getParentComponentForMenuOptions(
                  juce::PopupMenu::Options().withTargetComponent(&lonely).withParentComponent(&window)),
              &window);
}
} // namespace
