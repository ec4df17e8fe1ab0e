// What the editor shows: reference pictures at scale 1 and 2, and the same panel on the
// screen with and without accelerated painting.
#include "support/EditorTestSupport.h"
#include "support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using ravo::test::OpenEditor;

TEST(EditorSnapshot, ThePanelMatchesItsReferencesAtScaleOneAndTwo)
{
    OpenEditor open;
    for (const int scale : {1, 2})
    {
        open.view().setSize(1200 * scale, 625 * scale);
        const auto picture = open.view().createComponentSnapshot(open.view().getLocalBounds(), true, 1.0f);
        ASSERT_EQ(picture.getWidth(), 1200 * scale);
        EXPECT_TRUE(ravo::test::matchesReference(picture, "editor-scale" + std::to_string(scale)));
    }
}

void setAcceleratedPainting(bool on)
{
    vortel::GlobalSettings settings;
    settings.loadGlobal();
    settings.setGlobalInt("QN-AccelerateGUI", on ? 1 : 0);
    settings.saveGlobal();
}

class EditorPainting : public ::testing::TestWithParam<bool>
{
protected:
    void TearDown() override { setAcceleratedPainting(false); }
};

TEST_P(EditorPainting, TheWindowPaintsThePanelOnTheScreen)
{
    const bool accelerated = GetParam();
    setAcceleratedPainting(accelerated);
    {
        OpenEditor open;
        EXPECT_EQ(open.window().isOpenGLAttached(), accelerated);
        ravo::test::showOnDesktop(open.view());
        ASSERT_NE(open.view().getPeer(), nullptr);

        // The red section headers show once the first frame is on the screen. Mesa's
        // software renderer paints that frame on this program's own threads, and its
        // context waits for this thread to hand over the message loop's lock: the loop
        // keeps running, and the screen is read rarely, so that on a starved machine the
        // core goes to the frame rather than to looking for it. A reading (the display
        // server copying the window, this thread scanning it) takes the same core, and
        // starved it takes seconds: the next one comes only after nine times as long as
        // the last took, so looking never takes more than a tenth of what the core gives.
        // How long the frame takes is the machine's load, not the editor's.
        ravo::test::ScreenPicture screen;
        const auto handle = reinterpret_cast<unsigned long>(open.view().getPeer()->getNativeHandle());
        auto nextLook = juce::Time::getMillisecondCounter();
        bool seen = false;
        const auto shown = ravo::test::dispatchMessagesUntil(
            [&]
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (seen || now < nextLook)
                    return seen;
                screen = ravo::test::captureWindow(handle);
                seen = screen.shareNear(0x8f3233, 12) > 0.01;
                const auto took = juce::Time::getMillisecondCounter() - now;
                nextLook = juce::Time::getMillisecondCounter() + std::max<juce::uint32>(250, 9 * took);
                return seen;
            },
            ravo::test::hungTestLimitMs);
        EXPECT_TRUE(shown) << "red share " << screen.shareNear(0x8f3233, 12);
        EXPECT_EQ(open.window().isOpenGLRunning(), accelerated);
        EXPECT_EQ(screen.width, 1200);
        EXPECT_GT(screen.distinctColours(), 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(OpenGL, EditorPainting, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Accelerated" : "Plain"; });
} // namespace
