#pragma once

#include "core/StandaloneHost.h"
#include "standalone/VortelStandalonePluginHolder.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace vortel
{
// The standalone program's one top-level window: it owns the plug-in holder, shows the
// processor's editor as its content, lets the editor's size limits govern the window,
// keeps its position in the settings file, quits the program from its close button and
// carries the "Options" menu (audio settings, state files, reset). Message thread.
class VortelStandaloneFilterWindow final : public juce::DocumentWindow,
                                           public ravo::StandaloneHost,
                                           private juce::Button::Listener
{
public:
    // settings (not owned) is the application's user settings file.
    VortelStandaloneFilterWindow(const juce::String& title, juce::Colour backgroundColour,
                                 juce::PropertySet* settings);
    ~VortelStandaloneFilterWindow() override;

    void resized() override;
    void moved() override;
    void visibilityChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void closeButtonPressed() override;
    virtual VortelStandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    // ravo::StandaloneHost: the editor's settings menu opens the dialog through this.
    void showAudioSettingsDialog() override;

    // Stops the audio, replaces the processor by a new one in its construction state,
    // forgets the saved state and rebuilds the content; the device stays open.
    void resetToDefaultState();

    // The options menu's items, by id.
    enum MenuItem
    {
        audioSettingsItem = 1,
        saveStateItem,
        loadStateItem,
        resetItem
    };
    // Builds the "Options" menu and runs one of its items.
    static juce::PopupMenu buildOptionsMenu();
    void handleMenuResult(int result);

    juce::TextButton& getOptionsButton() noexcept { return optionsButton; }

    // What lies around the content: the title bar, the resizing border and any frame the
    // window manager draws.
    juce::BorderSize<int> getDecorationBorder();
    // The largest content that fits between the window's top-left corner and the far
    // edges of its display's user area.
    juce::Point<int> getRoomForContent();
    // bounds made small enough for room, keeping the limits' aspect ratio and never below
    // their minimum size; bounds that fit come back unchanged.
    static juce::Rectangle<int> fitWithin(juce::Rectangle<int> bounds, juce::Point<int> room,
                                          const juce::ComponentBoundsConstrainer& limits);

private:
    class MainContentComponent;
    class DecoratorConstrainer final : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit DecoratorConstrainer(VortelStandaloneFilterWindow& owner) : window(owner) {}
        void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                         const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                         bool isStretchingBottom, bool isStretchingRight) override;
        void setMainContentComponent(MainContentComponent* content) noexcept { contentComponent = content; }

    private:
        VortelStandaloneFilterWindow& window;
        MainContentComponent* contentComponent = nullptr;
    };

    void buttonClicked(juce::Button* button) override;
    void updateContent();
    void placeAtSavedPosition();

    std::unique_ptr<VortelStandalonePluginHolder> pluginHolder;
    juce::TextButton optionsButton{"Options"};
    DecoratorConstrainer decoratorConstrainer{*this};
    juce::Point<int> placedAt;
    // 0 until the window first shows; then the time until which its placement is held
    // (1 once the user has touched it).
    juce::uint32 placementHeldUntilMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelStandaloneFilterWindow)
};
} // namespace vortel
