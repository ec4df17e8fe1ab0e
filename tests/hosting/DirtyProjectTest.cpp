// An edit that is no parameter (here: dragging an effect to another place in the routing
// window) changes the saved state, and the host must hear of it to ask for a save. The
// built VST3 module is loaded through JUCE's hosting code, which turns the plug-in's
// "mark dirty" request into a non-parameter state change; the CLAP module through our own
// host, which counts the plug-in's state.mark_dirty calls. The drag is real input on the
// virtual display, so it takes the editor's own path from the mouse to the host.
//
// That opening the editor marks nothing is shown without waiting for time to pass: the
// count is still zero just before the drag, and once the new order is saved and a mark
// has arrived and the editor is closed (which ends every timer it ran), the host has heard
// of exactly one mark in all. A mark from opening, whether made at once or by a timer
// while the editor was open, would make that two.
#include "ClapTestHost.h"
#include "ClapTestWindow.h"
#include "ServerPointer.h"
#include "editor/MainPanelLayout.h"
#include "editor/RoutingWindow.h"
#include "support/MessagePump.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace
{
// A point on an empty part of the echo panel's plate, in slot 0 of the default order, in
// the editor at scale 1; and how far to drag it: its left edge then lies past the middle
// of slot 1, so the echo runs second.
juce::Point<int> echoGripInEditor()
{
    return ravo::layout::routingWindowBounds.getPosition() +
           juce::Point<int>(-6 + 200, RoutingWindow::moduleTop + 140);
}
constexpr int dragDistance = 400;

// Whether a saved state holds the order the drag makes: the echo second, the drive first.
// Read as bytes: a block's header holds zero bytes, where a text would end.
bool holdsTheNewOrder(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size).find("Module0=\"1\" Module1=\"0\"") !=
           std::string::npos;
}

// Shows the effects page when the editor opens: the saved page of a state is part of its
// text, and "0" and "2" have the same length, so the block keeps its size.
bool showEffectsPageIn(juce::MemoryBlock& block)
{
    const std::string from = "Page=\"0\"", to = "Page=\"2\"";
    std::string bytes(static_cast<const char*>(block.getData()), block.getSize());
    const auto at = bytes.find(from);
    if (at == std::string::npos)
        return false;
    bytes.replace(at, from.size(), to);
    block.replaceAll(bytes.data(), bytes.size());
    return true;
}

// Runs a host's loop until `done` holds or the deadline passes; true when it held.
using WaitUntil = std::function<bool(const std::function<bool()>& done)>;

// Presses at `from` (screen pixels), drags sideways in steps and lets go, once the
// plug-in's own window lies under the pointer: `nesting` windows deep inside the host's
// window `host` (the server sends the press to whichever window is there). `wait` runs
// the host's loop between the steps, as time passes between a hand's moves: it only paces
// the input, since the server keeps the events in order and the release alone decides
// where the effect lands.
void dragOnScreen(juce::Point<int> from, int distance, unsigned long host, int nesting,
                  const std::function<void(int)>& wait, const WaitUntil& waitUntil)
{
    ASSERT_TRUE(ravo::test::movePointerTo(from.x, from.y)) << "the display has no test extension";
    ASSERT_TRUE(waitUntil([&] { return ravo::test::windowsUnderPointerInside(host) >= nesting; }))
        << "the plug-in's window never showed under the pointer";
    ravo::test::pressLeftButton();
    wait(100);
    for (int step = 1; step <= 5; ++step)
    {
        ravo::test::movePointerTo(from.x + distance * step / 5, from.y);
        wait(80);
    }
    ravo::test::releaseLeftButton();
}

// Counts the hosted instance's non-parameter state changes, as a host marks its project.
struct DirtyCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }
    int count = 0;
};

// The host's window with the plug-in's view as its content.
struct Vst3HostWindow final : juce::DocumentWindow
{
    explicit Vst3HostWindow(juce::AudioProcessorEditor& view)
        : juce::DocumentWindow("Ravo host", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar(true);
        setContentNonOwned(&view, true);
        setVisible(true);
    }
    ~Vst3HostWindow() override { clearContentComponent(); }
    void closeButtonPressed() override {}
};

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::File(RAVO_VST3_PATH).getFullPathName());
    if (found.isEmpty())
        return {};
    juce::String error;
    return format.createInstanceFromDescription(*found[0], 48000.0, 256, error);
}

// The VST3 module's own state inside the state JUCE's host keeps for it.
bool showEffectsPageInVst3State(juce::MemoryBlock& hostState)
{
    auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    auto* component = xml != nullptr ? xml->getChildByName("IComponent") : nullptr;
    if (component == nullptr)
        return false;
    juce::MemoryBlock own;
    if (!own.fromBase64Encoding(component->getAllSubText()) || !showEffectsPageIn(own))
        return false;
    component->deleteAllTextElements();
    component->addTextElement(own.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary(*xml, hostState);
    return true;
}

bool vst3SavesTheNewOrder(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    auto* component = xml != nullptr ? xml->getChildByName("IComponent") : nullptr;
    juce::MemoryBlock own;
    return component != nullptr && own.fromBase64Encoding(component->getAllSubText()) &&
           holdsTheNewOrder(own.getData(), own.getSize());
}

TEST(HostedVst3, ReorderingTheEffectsMarksTheProjectDirty)
{
    auto plugin = loadVst3();
    ASSERT_NE(plugin, nullptr) << "could not load " << RAVO_VST3_PATH;
    plugin->setPlayConfigDetails(0, 2, 48000.0, 256);
    plugin->prepareToPlay(48000.0, 256);

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    ASSERT_TRUE(showEffectsPageInVst3State(state));
    plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    DirtyCounter dirty;
    plugin->addListener(&dirty);
    std::unique_ptr<juce::AudioProcessorEditor> view(plugin->createEditorIfNeeded());
    ASSERT_NE(view, nullptr);
    {
        Vst3HostWindow window(*view);
        const auto wait = [](int ms) { ravo::test::dispatchMessagesUntil([] { return false; }, ms); };
        const WaitUntil waitUntil = [](const std::function<bool()>& done)
        { return ravo::test::dispatchMessagesUntil(done); };
        ASSERT_TRUE(waitUntil([&] { return view->getWidth() == 1200; }));
        EXPECT_EQ(dirty.count, 0) << "opening the editor changes nothing";

        auto* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(
            ravo::test::windowScreenPosition(reinterpret_cast<unsigned long>(peer->getNativeHandle()), x, y));
        const auto viewInWindow = peer->getComponent().getLocalPoint(view.get(), juce::Point<int>());
        // The host's window holds the window it embeds the plug-in's window in.
        const auto hostWindow = reinterpret_cast<unsigned long>(peer->getNativeHandle());
        dragOnScreen(juce::Point<int>(x, y) + viewInWindow + echoGripInEditor(), dragDistance, hostWindow, 2,
                     wait, waitUntil);

        // Both: a stray mark may come before the drag has landed.
        EXPECT_TRUE(waitUntil([&] { return dirty.count > 0 && vst3SavesTheNewOrder(*plugin); }))
            << "the host never heard of the new effect order (" << dirty.count << " marks)";
    }
    view.reset();
    // Whatever closing left queued still reaches the host.
    ravo::test::dispatchPendingMessages();
    plugin->removeListener(&dirty);
    EXPECT_EQ(dirty.count, 1) << "opening, the drag and closing mark the project once in all";
    // The order the host was told of is the one it saves once the editor is gone.
    EXPECT_TRUE(vst3SavesTheNewOrder(*plugin));
    plugin->releaseResources();
}

TEST(HostedClap, ReorderingTheEffectsMarksTheProjectDirty)
{
    ravo::test::ClapModule module(RAVO_CLAP_PATH);
    ASSERT_TRUE(module.isLoaded()) << module.getError();
    ravo::test::ClapTestHost host(module, "com.Quenlor.RAVO");
    ASSERT_NE(host.plugin, nullptr);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(host.saveState(bytes));
    juce::MemoryBlock state(bytes.data(), bytes.size());
    ASSERT_TRUE(showEffectsPageIn(state));
    const auto* first = static_cast<const std::uint8_t*>(state.getData());
    ASSERT_TRUE(host.loadState({first, first + state.getSize()}));

    const auto* gui = host.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(host.plugin, &width, &height));
    ASSERT_EQ(width, 1200u);
    {
        ravo::test::ClapTestWindow parent(static_cast<int>(width), static_cast<int>(height));
        ASSERT_TRUE(parent.isOpen());
        ASSERT_TRUE(host.showEditorIn(parent.getId()));
        // A mark made while opening reaches the host only on its next turn: give it that.
        host.runMainThreadCallback();
        EXPECT_EQ(host.dirtyMarks, 0) << "loading a state and opening the editor change nothing";
        const auto wait = [&host](int ms) { host.runLoop(std::chrono::milliseconds(ms)); };
        const WaitUntil waitUntil = [&wait](const std::function<bool()>& done)
        {
            const auto deadline = std::chrono::steady_clock::now() + ravo::test::hungTestLimit;
            while (!done())
            {
                if (std::chrono::steady_clock::now() >= deadline)
                    return false;
                wait(20);
            }
            return true;
        };

        int x = 0, y = 0;
        ASSERT_TRUE(ravo::test::windowScreenPosition(parent.getId(), x, y));
        // The plug-in's window lies directly in the host's.
        dragOnScreen(juce::Point<int>(x, y) + echoGripInEditor(), dragDistance, parent.getId(), 1, wait,
                     waitUntil);

        // Both: a stray mark may come before the drag has landed.
        EXPECT_TRUE(waitUntil(
            [&] {
                return host.dirtyMarks > 0 && host.saveState(bytes) &&
                       holdsTheNewOrder(bytes.data(), bytes.size());
            }))
            << "the host never heard of the new effect order (" << host.dirtyMarks << " marks)";

        gui->destroy(host.plugin);
        // A mark the plug-in asked to pass on before closing still reaches the host.
        host.runMainThreadCallback();
        EXPECT_EQ(host.dirtyMarks, 1) << "opening, the drag and closing mark the project once in all";
    }

    // The order the host was told of is the one it saves once the editor is gone.
    ASSERT_TRUE(host.saveState(bytes));
    EXPECT_TRUE(holdsTheNewOrder(bytes.data(), bytes.size()));
}
} // namespace
