// The toolkit's small widgets on the virtual display: clickable labels and areas, the
// loading overlay's ticking dots and veil, and the bubble's look and fade-out.
#include "gui/ClickArea.h"
#include "gui/LoadingOverlay.h"
#include "gui/VortelBubble.h"
#include "gui/VortelLabel.h"
#include "gui/VortelLookAndFeel.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using ravo::test::dispatchMessagesUntil;
using ravo::test::dispatchPendingMessages;

// A window-sized host for the widgets under test, on the desktop.
struct Host : juce::Component
{
    // Sets its size before going on the desktop, so the window opens at 400 by 200; the destructor
    // takes it off the desktop again before the widgets it hosted are gone.
    Host()
    {
        setSize(400, 200);
        ravo::test::showOnDesktop(*this);
    }
    ~Host() override { removeFromDesktop(); }
    // An opaque black ground under the widgets, so what they leave unpainted shows as black in the
    // window.
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

// Records every mouse-down that reaches it as a listener.
struct DownCounter : juce::MouseListener
{
    void mouseDown(const juce::MouseEvent&) override { ++downs; }
    int downs = 0;
};

// Counts change messages; they come through the message loop, so tests wait on the count with
// dispatchMessagesUntil rather than reading it at once.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};

// Pixels in the area whose colour is close to the given opaque one.
int pixelsNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    int count = 0;
    // A pixel counts only when its alpha is above 200 and each of red, green and blue is strictly
    // within the tolerance: with 0x3d (61) and tolerance 40, a red of 22 to 100 passes, 21 or 101
    // does not.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            if (p.getAlpha() > 200 && std::abs(p.getRed() - colour.getRed()) < tolerance &&
                std::abs(p.getGreen() - colour.getGreen()) < tolerance &&
                std::abs(p.getBlue() - colour.getBlue()) < tolerance)
                ++count;
        }
    return count;
}

::testing::AssertionResult colourNear(juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // Unlike pixelsNear this bound is inclusive and covers alpha as well, so a translucent
    // expected colour must match its alpha too; a failure prints both colours.
    if (std::abs(actual.getRed() - expected.getRed()) <= tolerance &&
        std::abs(actual.getGreen() - expected.getGreen()) <= tolerance &&
        std::abs(actual.getBlue() - expected.getBlue()) <= tolerance &&
        std::abs(actual.getAlpha() - expected.getAlpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.toDisplayString(true) << " is not " << expected.toDisplayString(true);
}
} // namespace

TEST(VortelLabel, ClickRunsTheActionWithAnyButtonAndNeverEdits)
{
    Host host;
    vortel::VortelLabel label("option", "MANUAL");
    label.setBounds(20, 20, 80, 24);
    // Editing is switched on for single and double clicks, so the checks below show the click
    // action wins over it.
    label.setEditable(true, true);
    int clicks = 0;
    label.onClick = [&clicks] { ++clicks; };
    host.addAndMakeVisible(label);

    ravo::test::SyntheticMouse mouse;
    mouse.move(label, {10.0f, 10.0f});
    EXPECT_TRUE(label.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    const juce::ModifierKeys buttons[] = {juce::ModifierKeys::leftButtonModifier,
                                          juce::ModifierKeys::rightButtonModifier,
                                          juce::ModifierKeys::middleButtonModifier};
    // One click per button adds three; the double click adds two more, which makes the five
    // counted below.
    for (const auto button : buttons)
        mouse.click(label, {10.0f, 10.0f}, button);
    mouse.doubleClick(label, {10.0f, 10.0f});

    EXPECT_EQ(clicks, 5);
    EXPECT_FALSE(label.isBeingEdited());
    EXPECT_EQ(label.getText(), "MANUAL");
}

TEST(VortelLabel, WithoutAnActionKeepsTheNormalCursorAndIgnoresClicks)
{
    Host host;
    vortel::VortelLabel label("scale", "10");
    label.setBounds(20, 20, 80, 24);
    host.addAndMakeVisible(label);

    ravo::test::SyntheticMouse mouse;
    mouse.move(label, {10.0f, 10.0f});
    // With no onClick set the cursor stays normal and neither click opens the editor, although
    // setEditable is never called here.
    EXPECT_TRUE(label.getMouseCursor() == juce::MouseCursor::NormalCursor);
    mouse.click(label, {10.0f, 10.0f});
    mouse.click(label, {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(label.isBeingEdited());
    EXPECT_EQ(label.getText(), "10");
}

TEST(ClickArea, RunsItsActionOrPassesClicksToItsListenersAndDrawsNothing)
{
    Host host;
    vortel::ClickArea withAction;
    withAction.setBounds(10, 10, 40, 95);
    int clicks = 0;
    withAction.onClick = [&clicks] { ++clicks; };
    vortel::ClickArea forwarding;
    forwarding.setBounds(100, 10, 40, 95);
    DownCounter button;
    // The listener also hears nested children; the area's only job is to pass the left-button
    // press on to it.
    forwarding.addMouseListener(&button, true);
    host.addAndMakeVisible(withAction);
    host.addAndMakeVisible(forwarding);

    ravo::test::SyntheticMouse mouse;
    // A right-button click still runs the action, so the count of one below comes from this press
    // alone.
    mouse.click(withAction, {20.0f, 5.0f}, juce::ModifierKeys::rightButtonModifier);
    mouse.click(forwarding, {20.0f, 5.0f});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.downs, 1);
    EXPECT_TRUE(withAction.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_TRUE(forwarding.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    const auto picture = ravo::test::snapshotOf(forwarding);
    // Sampling every seventh pixel over 40 by 95 checks 6 columns by 14 rows, 84 pixels, each of
    // which must be fully transparent.
    for (int y = 0; y < picture.getHeight(); y += 7)
        for (int x = 0; x < picture.getWidth(); x += 7)
            ASSERT_EQ(picture.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
    // The counter is declared after the area and so destroyed first; removing it here keeps the
    // area from holding a pointer to a gone listener.
    forwarding.removeMouseListener(&button);
}

TEST(LoadingOverlay, DotsCountUpOnEachTickAndStartAgainAfterThree)
{
    vortel::LoadingOverlay overlay;
    const char* expected[] = {".", "..", "...", "", "."};
    EXPECT_EQ(overlay.getDots(), "");
    for (const auto* dots : expected)
    {
        // Calling the timer callback by hand makes each call exactly one tick, so the four-step
        // cycle of dots can be checked without waiting on a timer.
        overlay.timerCallback();
        EXPECT_EQ(overlay.getDots(), dots);
    }
    EXPECT_TRUE(overlay.isAlwaysOnTop());
}

TEST(LoadingOverlay, PaintsAVeilTheWordTheDotsAndADashedFrame)
{
    vortel::LoadingOverlay overlay;
    overlay.setSize(800, 300);
    const auto text = juce::Colour(0xff3d3d3d); // 0xff202020 brighter by 0.15
    const auto veil = juce::Colour(0xffc9c9c9).withAlpha(0.55f);

    // The word stands left of the middle, right-aligned up to x = 450, the dots after it;
    // both areas keep clear of the frame's sides.
    const juce::Rectangle<int> wordArea(20, 125, 430, 50), dotsArea(450, 125, 300, 50);
    auto picture = ravo::test::snapshotOf(overlay);
    EXPECT_GT(pixelsNear(picture, wordArea, text), 50);
    // withWidth(150) is x 20 to 169 of the word's area; right-aligned text up to x 450 leaves that
    // strip empty.
    EXPECT_EQ(pixelsNear(picture, wordArea.withWidth(150), text), 0) << "the word is right-aligned";
    // Before any tick the dots string is empty, so nothing of the text colour lies right of x 450.
    EXPECT_EQ(pixelsNear(picture, dotsArea, text), 0);

    EXPECT_TRUE(colourNear(picture.getPixelAt(100, 40), veil));
    // Dashes of 12 on, 12 off from (7, 7) around the four sides, 5 pixels thick.
    EXPECT_TRUE(colourNear(picture.getPixelAt(13, 7), text));
    EXPECT_TRUE(colourNear(picture.getPixelAt(13, 8), text));
    // With 12 on and 12 off from x 7, x 13 falls in the first dash (7 to 18) and x 25 in the first
    // gap (19 to 30), where the veil shows.
    EXPECT_TRUE(colourNear(picture.getPixelAt(25, 7), veil));
    EXPECT_TRUE(colourNear(picture.getPixelAt(793, 13), text));
    EXPECT_TRUE(colourNear(picture.getPixelAt(787, 293), text));
    EXPECT_TRUE(colourNear(picture.getPixelAt(7, 287), text));

    overlay.timerCallback();
    picture = ravo::test::snapshotOf(overlay);
    EXPECT_GT(pixelsNear(picture, dotsArea, text), 5);
    // After one tick a single dot is drawn; trimming 60 leaves x 510 to 749, which must stay clear
    // because the dot starts at the left of its area.
    EXPECT_EQ(pixelsNear(picture, dotsArea.withTrimmedLeft(60), text), 0) << "the dots are left-aligned";
}

TEST(VortelBubble, PaintsARoundedBubbleWithCentredText)
{
    vortel::VortelLookAndFeel lookAndFeel;
    vortel::VortelBubble bubble;
    bubble.setLookAndFeel(&lookAndFeel);
    bubble.setSize(120, 30);
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_TRUE(bubble.isAlwaysOnTop());

    bubble.font = vortel::VortelLookAndFeel::fontFor({false, 14.0f, 0.0f});
    bubble.setText("Saved");
    const auto picture = ravo::test::snapshotOf(bubble);
    // The fill has alpha 0xf2, and colourNear compares alpha, so the samples at both ends must
    // carry that translucency.
    const auto background = juce::Colour(0xf2d2d2d2);

    EXPECT_EQ(picture.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_TRUE(colourNear(picture.getPixelAt(8, 15), background));
    EXPECT_TRUE(colourNear(picture.getPixelAt(112, 15), background));
    // The outline runs along the edge, darker than the fill.
    EXPECT_LT(picture.getPixelAt(60, 0).getRed(), background.getRed() - 10);
    // Dark text in the middle, nothing of it near the ends.
    EXPECT_GT(pixelsNear(picture, {35, 5, 50, 20}, juce::Colour(0xff202020), 60), 5);
    // Against 0x202020 with tolerance 60, a channel from 0 to 91 counts; the strip at x 2 to 21
    // must hold none, while the middle holds more than five.
    EXPECT_EQ(pixelsNear(picture, {2, 5, 20, 20}, juce::Colour(0xff202020), 60), 0);
    bubble.setLookAndFeel(nullptr);
}

TEST(VortelBubble, FadesOutWhenClickedAndTellsItsListenersEachTime)
{
    Host host;
    vortel::VortelBubble bubble;
    bubble.setBounds(50, 50, 120, 30);
    host.addChildComponent(bubble);
    ChangeCounter listener;
    bubble.addChangeListener(&listener);

    // Hidden already: no picture, but the listeners hear of it.
    bubble.fadeOut();
    // Fading a hidden bubble adds no picture, so the host still has the bubble as its only child.
    EXPECT_EQ(host.getNumChildComponents(), 1);
    EXPECT_TRUE(dispatchMessagesUntil([&] { return listener.messages == 1; }, ravo::test::hungTestLimitMs));

    // The fade lasts 300 ms of the clock: it is looked at as the press is handled.
    bool visibleAtPress = true;
    bool fadingAtPress = false;
    int picturesAtPress = 0;
    ravo::test::AfterPointerEvent atPress(bubble, ravo::test::AfterPointerEvent::down,
                                          [&]
                                          {
                                              visibleAtPress = bubble.isVisible();
                                              fadingAtPress = bubble.isFading();
                                              // The bubble itself is one child of the host, so
                                              // anything beyond it is the fading picture that
                                              // stands in during the fade.
                                              picturesAtPress = host.getNumChildComponents() - 1;
                                          });

    // The bubble was added hidden with addChildComponent; it is shown so the click reaches it.
    bubble.setVisible(true);
    ravo::test::SyntheticMouse mouse;
    mouse.click(bubble, {60.0f, 15.0f});
    EXPECT_FALSE(visibleAtPress);
    EXPECT_TRUE(fadingAtPress);
    EXPECT_EQ(picturesAtPress, 1) << "a fading picture of the bubble stands in for it";
    EXPECT_TRUE(dispatchMessagesUntil([&] { return listener.messages == 2; }, ravo::test::hungTestLimitMs));

    // Once faded the bubble is transparent, and a fade-out has nothing more to do.
    EXPECT_TRUE(dispatchMessagesUntil([&] { return !bubble.isFading(); }, ravo::test::hungTestLimitMs));
    EXPECT_EQ(host.getNumChildComponents(), 1);
    EXPECT_EQ(bubble.getAlpha(), 0.0f);
    bubble.fadeOut();
    // Change messages are delivered through the message loop, so the queue is flushed first;
    // otherwise a message sent by this fadeOut could still be pending when the count is read.
    dispatchPendingMessages();
    EXPECT_EQ(listener.messages, 2);
    // The counter is declared after the bubble and destroyed before it, so it is detached here
    // first.
    bubble.removeChangeListener(&listener);
}
