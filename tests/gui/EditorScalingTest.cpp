// The editor shell: its size from the stored scale, the scale it gives the window, the
// corner resizer's limits and the delayed save of the window size.
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ravo::test::hungTestLimitMs;
using ravo::test::OpenEditor;

// Whether a transform scales both axes by s, without turning or moving.
bool scalesBy(const juce::AffineTransform& t, double s)
{
    const auto near = [](float a, double b) { return std::abs(double(a) - b) < 1e-6; };
    return near(t.mat00, s) && near(t.mat11, s) && near(t.mat01, 0) && near(t.mat10, 0) && near(t.mat02, 0) &&
           near(t.mat12, 0);
}

struct StoredScaleCase
{
    const char* name;
    double stored;
    int width, height;

    friend void PrintTo(const StoredScaleCase& c, std::ostream* out) { *out << c.name; }
};

class EditorOpening : public ::testing::TestWithParam<StoredScaleCase>
{
};

TEST_P(EditorOpening, SizesItselfFromTheStoredScaleAndScalesTheWindowAsAWhole)
{
    const auto c = GetParam();
    OpenEditor open(c.stored);
    ASSERT_NE(open.editor, nullptr);
    EXPECT_EQ(open.view().getWidth(), c.width);
    EXPECT_EQ(open.view().getHeight(), c.height);

    // The window keeps its design size under the scale transform.
    auto& window = open.window();
    EXPECT_EQ(window.getBounds(), juce::Rectangle<int>(0, 0, 1200, 625));
    EXPECT_TRUE(scalesBy(window.getTransform(), c.stored));
    EXPECT_DOUBLE_EQ(open.processor.getWindowSize(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(StoredScales, EditorOpening,
                         ::testing::Values(StoredScaleCase{"DesignSize", 1.0, 1200, 625},
                                           StoredScaleCase{"ThreeQuarters", 0.75, 900, 468},
                                           StoredScaleCase{"DoubleSize", 2.0, 2400, 1250}),
                         ::testing::PrintToStringParamName());

TEST(EditorScaling, AHostForcedSizeStoresAScaleWithinHalfToDouble)
{
    OpenEditor open;
    const struct
    {
        int width, height;
        double scale;
    } cases[] = {{480, 250, 0.5}, {2600, 1354, 2.0}, {1800, 937, 1.5}, {600, 312, 0.5}};
    for (const auto& c : cases)
    {
        open.view().setSize(c.width, c.height);
        EXPECT_DOUBLE_EQ(open.processor.getWindowSize(), c.scale) << c.width;
        EXPECT_TRUE(scalesBy(open.window().getTransform(), c.scale)) << c.width;
        EXPECT_EQ(open.window().getPosition(), juce::Point<int>(0, 0));
    }
}

TEST(EditorScaling, TheCornerResizerKeepsTheAspectRatioAndTheLimits)
{
    OpenEditor open;
    auto& view = open.view();
    ravo::test::showOnDesktop(view);
    ASSERT_NE(view.resizableCorner, nullptr);
    auto& corner = *view.resizableCorner;
    EXPECT_EQ(corner.getBounds(), juce::Rectangle<int>(1200 - 18, 625 - 18, 18, 18));

    const struct
    {
        float dx, dy;
        int width, height;
    } drags[] = {
        {300.0f, 300.0f, 0, 0},         // between the limits, at 1.92
        {5000.0f, 5000.0f, 2400, 1250}, // the largest size
        {-5000.0f, -5000.0f, 600, 312}, // the smallest size
    };
    ravo::test::SyntheticMouse mouse;
    for (const auto& d : drags)
    {
        const juce::Point<float> grip{9.0f, 9.0f};
        mouse.down(corner, grip);
        mouse.dragTo(corner, grip + juce::Point<float>(d.dx * 0.5f, d.dy * 0.5f));
        mouse.dragTo(corner, grip + juce::Point<float>(d.dx, d.dy));
        mouse.up(corner, grip + juce::Point<float>(d.dx, d.dy));
        if (d.width > 0)
        {
            EXPECT_NEAR(view.getWidth(), d.width, 2) << d.dx;
            EXPECT_NEAR(view.getHeight(), d.height, 2) << d.dx;
        }
        else
        {
            EXPECT_GT(view.getWidth(), 1200);
            EXPECT_LT(view.getWidth(), 2400);
        }
        EXPECT_NEAR(view.getWidth() / double(view.getHeight()), 1.92, 0.01);
        EXPECT_NEAR(open.processor.getWindowSize(), view.getWidth() / 1200.0, 1e-9);
    }
}

TEST(EditorScaling, TheSizeIsSavedAMomentAfterAResizeNotAtOnce)
{
    ravo::test::forgetStoredSettings();
    // Taken before the editor opens: a timer never comes due early, however late a loaded
    // machine delivers it, so only the lower bound is the editor's.
    auto start = juce::Time::getMillisecondCounter();
    OpenEditor open;
    // Opening saves once, 1.5 s later; the resize within that time does not postpone it.
    open.view().setSize(1800, 937);
    EXPECT_EQ(ravo::test::storedWindowSize(), -1.0);
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil([] { return ravo::test::storedWindowSize() > 0.0; },
                                                  hungTestLimitMs));
    EXPECT_GT(juce::Time::getMillisecondCounter() - start, 1200u);
    EXPECT_DOUBLE_EQ(ravo::test::storedWindowSize(), 1.5);

    // The next resize starts a new delay.
    start = juce::Time::getMillisecondCounter();
    open.view().setSize(900, 468);
    EXPECT_DOUBLE_EQ(ravo::test::storedWindowSize(), 1.5);
    ASSERT_TRUE(ravo::test::dispatchMessagesUntil([] { return ravo::test::storedWindowSize() == 0.75; },
                                                  hungTestLimitMs));
    EXPECT_GT(juce::Time::getMillisecondCounter() - start, 1200u);
}

TEST(EditorScaling, ADoubleClickOnTheCornerReturnsToTheDesignSizeAndSaves)
{
    ravo::test::forgetStoredSettings();
    OpenEditor open(1.5);
    auto& view = open.view();
    ravo::test::showOnDesktop(view);
    ASSERT_EQ(view.getWidth(), 1800);

    ravo::test::SyntheticMouse mouse;
    // A double-click inside the window does nothing. A corner reset it started would come
    // due within the reset's period; the framework's timers come due in the order of their
    // times, so once a timer of the test's own, started after the click and due later, has
    // fired, no reset is left to come. The save that opening started is waited for too.
    mouse.doubleClick(open.window(), {600.0f, 20.0f});
    ASSERT_TRUE(ravo::test::dispatchMessagesPastTimersDueWithin(
        2 * RavoEditor::cornerResetDelayMs, [] { return ravo::test::storedWindowSize() > 0.0; }));
    EXPECT_EQ(view.getWidth(), 1800);
    EXPECT_DOUBLE_EQ(ravo::test::storedWindowSize(), 1.5);

    mouse.doubleClick(*view.resizableCorner, {9.0f, 9.0f});
    // Only the corner's own timer sets the design size (the save timer keeps the size), so
    // its coming back shows the reset did not wait for the save; how soon it comes back is
    // the machine's load, not the editor's.
    ASSERT_TRUE(
        ravo::test::dispatchMessagesUntil([&view] { return view.getWidth() == 1200; }, hungTestLimitMs));
    EXPECT_EQ(view.getHeight(), 625);
    EXPECT_DOUBLE_EQ(open.processor.getWindowSize(), 1.0);
    EXPECT_DOUBLE_EQ(ravo::test::storedWindowSize(), 1.0);
}
} // namespace
