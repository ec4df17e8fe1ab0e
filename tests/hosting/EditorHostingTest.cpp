// The editor as hosts show it: the built VST3 and VST2 modules loaded through JUCE's own
// hosting code, the plug-in's view attached to a window of the host, resized, read back
// from the screen and closed; twice in one process, and two instances side by side.
#include "support/MessagePump.h"
#include "support/ScreenCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>

namespace
{
struct ModuleCase
{
    const char* formatName;
    const char* path;
};

void PrintTo(const ModuleCase& c, std::ostream* os)
{
    *os << c.formatName;
}

std::unique_ptr<juce::AudioPluginInstance> loadModule(const ModuleCase& module)
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    if (juce::String(module.formatName) == "VST3")
        format = std::make_unique<juce::VST3PluginFormat>();
    else
        format = std::make_unique<juce::VSTPluginFormat>();
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile(found, juce::File(module.path).getFullPathName());
    if (found.isEmpty())
        return {};
    juce::String error;
    return format->createInstanceFromDescription(*found[0], 48000.0, 256, error);
}

// A host's own window with the plug-in's view as its content.
struct HostWindow final : juce::DocumentWindow
{
    explicit HostWindow(juce::AudioProcessorEditor& view)
        : juce::DocumentWindow("Ravo host", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar(true);
        setContentNonOwned(&view, true);
        setVisible(true);
    }

    ~HostWindow() override { clearContentComponent(); }

    void closeButtonPressed() override {}

    // What the screen shows in the window's content area.
    ravo::test::ScreenPicture screenshot() const
    {
        auto* peer = getPeer();
        return peer == nullptr
                   ? ravo::test::ScreenPicture{}
                   : ravo::test::captureWindow(reinterpret_cast<unsigned long>(peer->getNativeHandle()));
    }
};

// The panel is on the screen: its red section headers and many colours, at this width.
bool showsThePanel(const HostWindow& window, int width)
{
    const auto picture = window.screenshot();
    return picture.width == width && picture.shareNear(0x8f3233, 16) > 0.01 &&
           picture.distinctColours() > 1000;
}

class HostedEditor : public ::testing::TestWithParam<ModuleCase>
{
protected:
    // Opens the editor in a window, waits for the panel on the screen, resizes it, waits
    // for it on the screen at each size and closes it again.
    static void openResizeAndClose(juce::AudioPluginInstance& plugin, bool hostResizes)
    {
        std::unique_ptr<juce::AudioProcessorEditor> view(plugin.createEditorIfNeeded());
        ASSERT_NE(view, nullptr);
        {
            HostWindow window(*view);
            ASSERT_TRUE(ravo::test::dispatchMessagesUntil([&] { return showsThePanel(window, 1200); },
                                                          ravo::test::hungTestLimitMs))
                << "the panel did not show at 1200 x 625; view " << view->getWidth() << " x "
                << view->getHeight();

            if (hostResizes)
            {
                view->setSize(1800, 937);
                EXPECT_TRUE(ravo::test::dispatchMessagesUntil([&] { return showsThePanel(window, 1800); },
                                                              ravo::test::hungTestLimitMs))
                    << "after the resize the view is " << view->getWidth() << " x " << view->getHeight();
                view->setSize(1200, 625);
                EXPECT_TRUE(ravo::test::dispatchMessagesUntil([&] { return showsThePanel(window, 1200); },
                                                              ravo::test::hungTestLimitMs))
                    << "back at its first size the view is " << view->getWidth() << " x "
                    << view->getHeight();
            }
        }
        view.reset();
    }

    static bool hostResizes() { return juce::String(GetParam().formatName) == "VST3"; }
};

TEST_P(HostedEditor, OpensResizesAndClosesTwiceInOneProcess)
{
    for (int round = 0; round < 2; ++round)
    {
        auto plugin = loadModule(GetParam());
        ASSERT_NE(plugin, nullptr) << "could not load " << GetParam().path;
        ASSERT_TRUE(plugin->hasEditor());
        plugin->prepareToPlay(48000.0, 256);
        openResizeAndClose(*plugin, hostResizes());
        // The same instance opens its editor again after closing it.
        openResizeAndClose(*plugin, false);
        plugin->releaseResources();
    }
}

TEST_P(HostedEditor, TwoInstancesShowTheirEditorsAtOnce)
{
    auto first = loadModule(GetParam());
    auto second = loadModule(GetParam());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> firstView(first->createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> secondView(second->createEditorIfNeeded());
    ASSERT_NE(firstView, nullptr);
    ASSERT_NE(secondView, nullptr);
    {
        HostWindow firstWindow(*firstView);
        HostWindow secondWindow(*secondView);
        firstWindow.setTopLeftPosition(0, 0);
        secondWindow.setTopLeftPosition(1250, 0);
        EXPECT_TRUE(ravo::test::dispatchMessagesUntil(
            [&] { return showsThePanel(firstWindow, 1200) && showsThePanel(secondWindow, 1200); },
            ravo::test::hungTestLimitMs));
    }
    firstView.reset();
    secondView.reset();
}

INSTANTIATE_TEST_SUITE_P(Modules, HostedEditor,
                         ::testing::Values(ModuleCase{"VST3", RAVO_VST3_PATH},
                                           ModuleCase{"VST", RAVO_VST2_PATH}),
                         [](const auto& info) { return std::string(info.param.formatName); });
} // namespace
