#pragma once

#include "ravo_clap_abi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace ravo::clap
{
// The processor's editor embedded in a window of the host (X11), for the gui extension.
// Sizes towards the host are physical pixels, as CLAP has them on X11: the editor's size
// times the display's scale. Message thread (the caller takes the message-manager lock
// when the host's main thread is not the message thread).
class ClapEditorHost final : private juce::ComponentListener
{
public:
    ClapEditorHost(juce::AudioProcessor& processor, const clap_host_t* host, const clap_host_gui_t* hostGui);
    ~ClapEditorHost() override;

    static bool isApiSupported(const char* api, bool isFloating) noexcept;

    // Creates the editor; false when the processor has none.
    bool create();
    bool hasEditor() const noexcept { return editor != nullptr; }

    bool getSize(std::uint32_t& width, std::uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints(clap_gui_resize_hints_t& hints) const;
    bool adjustSize(std::uint32_t& width, std::uint32_t& height) const;
    bool setSize(std::uint32_t width, std::uint32_t height);
    bool setParent(const clap_window_t& window);
    bool show();
    bool hide();

private:
    // The editor resized itself (its own scale setting): the host is asked to follow.
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    double physicalScale() const;

    // A logical size held to the editor's limits and aspect ratio, as the host's drag of
    // the bottom-right corner would be.
    juce::Rectangle<int> constrained(int width, int height) const;

    juce::AudioProcessor& processor;
    const clap_host_t* host;
    const clap_host_gui_t* hostGui;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false;
};
} // namespace ravo::clap
