// The about panel inside a plug-in-sized parent: its layout, its texts and credits, and
// opening and closing.
#include "gui/AboutWindow.h"
#include "gui/VortelLookAndFeel.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using vortel::AboutWindow;

class AboutWindowTest : public ::testing::Test
{
protected:
    AboutWindowTest()
    {
        parent.setLookAndFeel(&lookAndFeel);
        parent.setSize(1200, 625);
        // addChildComponent adds the panel without making it visible, so each test starts with it
        // hidden until show() is called.
        parent.addChildComponent(about);
        about.setBounds(parent.getLocalBounds());
        ravo::test::showOnDesktop(parent);
    }

    // The parent's pointer to the look-and-feel is cleared here, before the members are destroyed.
    ~AboutWindowTest() override { parent.setLookAndFeel(nullptr); }

    // Pumps messages until the panel is visible and fully opaque; returns false if hungTestLimitMs
    // passes first.
    bool fadedIn()
    {
        return ravo::test::dispatchMessagesUntil(
            [this] { return about.isVisible() && about.getAlpha() >= 1.0f; }, ravo::test::hungTestLimitMs);
    }

    vortel::VortelLookAndFeel lookAndFeel;
    juce::Component parent;
    AboutWindow about;
    ravo::test::SyntheticMouse mouse;
};

TEST_F(AboutWindowTest, ShowsNameVersionAndCreditsInTheMiddle)
{
    EXPECT_FALSE(about.isVisible());
    about.show();
    ASSERT_TRUE(fadedIn());

    // The area is centred in the 1200 by 625 parent: (1200 - 240) / 2 = 480, and (625 - 370) / 2 =
    // 127.5, which rounds down to 127.
    EXPECT_EQ(about.getContentArea(), juce::Rectangle<int>(480, 127, 240, 370));
    const int lineTops[] = {73, 93, 125, 141, 170, 186, 225, 241, 270, 286, 318};
    for (int i = 0; i < AboutWindow::lineCount; ++i)
    {
        const auto& line = about.getLine(i);
        EXPECT_EQ(line.getY(), 127 + lineTops[i]) << i;
        EXPECT_EQ(line.getX(), 480) << i;
        EXPECT_TRUE(line.getText().isNotEmpty()) << i;
    }
    EXPECT_EQ(about.getLine(0).getText(), "RAVO");
    EXPECT_TRUE(about.getLine(0).getFont().isBold());
    EXPECT_TRUE(about.getLine(1).getText().contains("1.0.0"));
    EXPECT_TRUE(about.getLine(10).getText().startsWith(juce::String::fromUTF8("\xc2\xa9")));
    EXPECT_TRUE(about.getLine(5).getText().contains("Open Sans")); // the typeface we ship

    ASSERT_NE(about.getLogo(), nullptr);
    const auto logoArea = about.getLogo()->getBoundsInParent();
    // The logo may lie up to one pixel outside the expected 240 by 48 strip on any side.
    EXPECT_TRUE(juce::Rectangle<int>(480, 138, 240, 48).expanded(1).contains(logoArea))
        << logoArea.toString();

    // The clip reaches 10 pixels past the content area on every side: 480 - 10 = 470 and 240 + 20
    // = 260.
    EXPECT_TRUE(ravo::test::matchesReference(
        ravo::test::snapshotOf(parent).getClippedImage({470, 117, 260, 390}), "about-window"));
}

TEST_F(AboutWindowTest, OneClickAnywhereClosesAndReopeningRearms)
{
    // Each pass shows the panel again, so the second pass also checks that the click count went
    // back to 0.
    const juce::Point<float> inside{600.0f, 300.0f}, outside{50.0f, 50.0f};
    for (const auto where : {inside, outside})
    {
        about.show();
        ASSERT_TRUE(fadedIn());
        EXPECT_EQ(about.getClickCount(), 0);
        mouse.click(about, where);
        EXPECT_FALSE(about.isVisible());
    }
}

TEST_F(AboutWindowTest, ClickBeforeTheFadeInStartsDoesNothing)
{
    about.show(); // alpha 0 until the animator's first step
    ASSERT_EQ(about.getAlpha(), 0.0f);
    // The click arrives while alpha is still 0 and is ignored, so the panel stays open and the
    // fade-in still completes.
    mouse.clickBeforeAnyMessage(about, {600.0f, 300.0f});
    EXPECT_TRUE(about.isVisible());
    ASSERT_TRUE(fadedIn());
}
} // namespace
