// The notifications panel, its rows and the unread badge, on the virtual display inside
// a plug-in-sized parent.
#include "gui/NotificationWindow.h"
#include "gui/VortelLookAndFeel.h"
#include "gui/VortelTopNotificationAmount.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using vortel::NotificationRecord;
using vortel::NotificationWindow;

// Builds a record whose title, text and id carry the number n. The link defaults to "#", which the
// tests treat as a row without a web address: such a row keeps the normal cursor and opens nothing
// when clicked.
NotificationRecord record(int n, const juce::String& link = "#")
{
    return {"Title " + juce::String(n), "Text of notification " + juce::String(n), link,
            "news-" + juce::String(n)};
}

class NotificationWindowTest : public ::testing::Test
{
protected:
    NotificationWindowTest()
    {
        parent.setLookAndFeel(&lookAndFeel);
        parent.setSize(1200, 625);
        // Added hidden: the window only becomes visible when showRecords fades it in, which is
        // what fadedIn waits for.
        parent.addChildComponent(window);
        window.setBounds(parent.getLocalBounds());
        // With this anchor and the 1200 by 625 parent, every case below expects the panel at x
        // 800, y 34.
        window.setAnchor(1100, 10);
        ravo::test::showOnDesktop(parent);
    }

    // Clears the parent's look and feel before the members are destroyed in reverse order: mouse,
    // window, parent, then lookAndFeel.
    ~NotificationWindowTest() override { parent.setLookAndFeel(nullptr); }

    // Pumps messages until the fade has ended with the window visible and fully opaque. Returns
    // false once the hung-test limit passes, so callers ASSERT on it.
    bool fadedIn()
    {
        return ravo::test::dispatchMessagesUntil(
            [this] { return window.isVisible() && window.getAlpha() >= 1.0f; }, ravo::test::hungTestLimitMs);
    }

    vortel::VortelLookAndFeel lookAndFeel;
    juce::Component parent;
    NotificationWindow window;
    ravo::test::SyntheticMouse mouse;
};

TEST_F(NotificationWindowTest, PanelSizeAndScrollBarFollowTheRows)
{
    struct Case
    {
        int records;
        int rows, height, paintedWidth;
        bool scrollBar;
    };
    // With no records there is still one row, the default one. Two rows give a 130 high panel, so
    // the viewport is 130 - 8 = 122 high and the 128 high list fits. Three rows keep the same
    // panel height, but the 192 high list overflows. The vertical scroll bar then appears and the
    // painted width grows from 289 to 299.
    for (const auto& c :
         {Case{0, 1, 66, 289, false}, Case{2, 2, 130, 289, false}, Case{3, 3, 130, 299, true}})
    {
        SCOPED_TRACE(c.records);
        std::vector<NotificationRecord> records;
        for (int i = 0; i < c.records; ++i)
            records.push_back(record(i));
        EXPECT_TRUE(window.showRecords(records, true));
        ASSERT_TRUE(fadedIn());

        EXPECT_EQ(window.list.getNumEntries(), c.rows);
        EXPECT_EQ(window.panelHeight, c.height);
        EXPECT_EQ(window.panelWidth + window.extraWidth - 1, c.paintedWidth);
        EXPECT_EQ(window.viewport.getVerticalScrollBar().isVisible(), c.scrollBar);
        EXPECT_FALSE(window.viewport.getHorizontalScrollBar().isVisible());
        EXPECT_EQ(window.panelX, 800);
        EXPECT_EQ(window.panelY, 34);
        EXPECT_EQ(window.viewport.getBounds(), juce::Rectangle<int>(804, 38, 294, c.height - 8));
        EXPECT_EQ(window.list.getBounds().getPosition(), juce::Point<int>());
        EXPECT_EQ(window.list.getHeight(), c.rows * 64);
    }
}

TEST_F(NotificationWindowTest, NoRecordsShowTheDefaultRowAndSwitchedOffOnlyTheOffRow)
{
    // An empty list shown while switched on returns true and puts the default "nothing new" row in
    // place.
    EXPECT_TRUE(window.showRecords({}, true));
    ASSERT_EQ(window.list.getNumEntries(), 1);
    EXPECT_EQ(window.list.getEntry(0)->link, "#");
    EXPECT_TRUE(
        window.list.getEntry(0)->content.getText().startsWith(NotificationWindow::nothingNewRecord.title));

    // Off: the records are ignored and the badge is not to be cleared.
    EXPECT_FALSE(window.showRecords({record(1), record(2)}, false));
    ASSERT_EQ(window.list.getNumEntries(), 1);
    EXPECT_TRUE(
        window.list.getEntry(0)->content.getText().startsWith(NotificationWindow::switchedOffRecord.title));
}

TEST_F(NotificationWindowTest, OnlyRowsFollowedByAnotherDrawTheSeparator)
{
    window.showRecords({record(1)}, true);
    auto* first = window.list.getEntry(0);
    EXPECT_TRUE(first->isLast);
    // Samples the pixel three rows above the bottom at mid width, where a row's separator line
    // would fall.
    const auto lineAt = [](vortel::NotificationList::NotificationEntry& row)
    { return ravo::test::snapshotOf(row).getPixelAt(row.getWidth() / 2, row.getHeight() - 3); };
    EXPECT_EQ(lineAt(*first).getAlpha(), 0);

    // Appending a row moves the isLast flag from the old last row to the new one, so the first row
    // now draws its separator.
    window.addNotification("Second", "Text", "#", "news-2");
    EXPECT_FALSE(first->isLast);
    EXPECT_TRUE(window.list.getEntry(1)->isLast);
    EXPECT_GT(lineAt(*first).getAlpha(), 0x60); // a one-pixel line across two pixel rows
    EXPECT_LT(lineAt(*first).getBrightness(), 0.15f);
    EXPECT_EQ(lineAt(*window.list.getEntry(1)).getAlpha(), 0);
}

TEST_F(NotificationWindowTest, RowsWithAWebAddressShowTheHandAndOpenIt)
{
    juce::StringArray opened;
    // Replaces the opener so clicks are recorded rather than sent to a browser.
    window.list.openLink = [&opened](const juce::URL& url) { opened.add(url.toString(true)); };
    window.showRecords({record(1, "#"), record(2, "https://www.quenlor.com/account/?source=pni")}, true);
    ASSERT_TRUE(fadedIn());

    auto* plain = window.list.getEntry(0);
    auto* linked = window.list.getEntry(1);
    EXPECT_TRUE(plain->getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_TRUE(linked->getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    mouse.click(*plain, {100.0f, 20.0f});
    EXPECT_TRUE(opened.isEmpty());
    mouse.click(*linked, {100.0f, 20.0f});
    EXPECT_EQ(opened.joinIntoString(" "), "https://www.quenlor.com/account/?source=pni");
    EXPECT_TRUE(window.isVisible()); // a click on a row does not close the panel
}

TEST_F(NotificationWindowTest, FirstClickOnTheDimmedAreaClosesThePanel)
{
    // Two rounds check that clickCount is back at 0 after each show, so the very first click on
    // the dimmed area closes the panel again.
    for (int round = 0; round < 2; ++round)
    {
        window.showRecords({record(1)}, true);
        ASSERT_TRUE(fadedIn());
        EXPECT_EQ(window.clickCount, 0);
        mouse.click(window, {100.0f, 400.0f});
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(NotificationWindowTest, LooksAsDrawn)
{
    window.showRecords(
        {record(1, "https://www.quenlor.com/"),
         {"New Version Available: v.1.2.0", "Log in to your account to download the new version.",
          "https://www.quenlor.com/account/?source=pni", "ravo-update-12"},
         {"Notifications are off", "Text", "#", "info-off"}},
        true);
    ASSERT_TRUE(fadedIn());
    // Compares only the 440 by 200 area at the top right of the parent, where the panel and its
    // rows are drawn.
    EXPECT_TRUE(ravo::test::matchesReference(
        ravo::test::snapshotOf(parent).getClippedImage({760, 0, 440, 200}), "notification-window"));
}

TEST(NotificationBadge, ShowsTheAmountOnlyWhenAboveZero)
{
    vortel::VortelTopNotificationAmount badge;
    badge.setTopLeftPosition(40, 5);
    // An amount of 1 gives an 11 by 16 badge at the set position.
    badge.setAmount(1);
    EXPECT_EQ(badge.getBounds(), juce::Rectangle<int>(40, 5, 11, 16));
    bool takesClicks = true, childrenTakeClicks = true;
    badge.getInterceptsMouseClicks(takesClicks, childrenTakeClicks);
    EXPECT_FALSE(takesClicks); // clicks reach the notifications button below
    auto picture = ravo::test::snapshotOf(badge);
    EXPECT_EQ(picture.getPixelAt(2, 3), juce::Colour(0xffe74f47));

    // At zero the badge must be fully transparent everywhere, not merely show an empty shape.
    badge.setAmount(0);
    picture = ravo::test::snapshotOf(badge);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            ASSERT_EQ(picture.getPixelAt(x, y).getAlpha(), 0);
}
} // namespace
