#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class RavoProcessor;

// The effects area of the panel's third page: one panel per effect, side by side in the
// order the audio thread runs them. Each panel (a Module) is the parent of its effect's
// switch and knobs, which the main panel places into it; a grey layer covers a panel
// whose effect is off. Message thread only.
class RoutingWindow final : public juce::Component,
                            public juce::ChangeBroadcaster,
                            public juce::ActionBroadcaster
{
public:
    class Module;

    explicit RoutingWindow(RavoProcessor& processor);
    ~RoutingWindow() override;

    // The module of an effect id (0 echo, 1 drive, 2 phaser, 3 spring).
    Module& getModule(int effectId);

    // Lays the modules out again after a preset load changed the processor's order.
    void syncOrderFromProcessor();
    // Notes each effect's enable state; the window then shows the disabled layers.
    void updateModuleStates();

    void mouseDown(const juce::MouseEvent&) override {}
    void paint(juce::Graphics&) override {}

    static constexpr int moduleWidth = 230;
    static constexpr int moduleHeight = 152;
    static constexpr int moduleTop = 5;

    class Module final : public juce::Component, private juce::Timer
    {
    public:
        // The grey cover of a switched-off effect.
        struct DisabledLayer final : juce::Component
        {
            void paint(juce::Graphics& g) override;
        };

        Module(const juce::String& moduleName, RoutingWindow& window);
        ~Module() override;

        void resized() override;
        void paint(juce::Graphics&) override {}

        juce::ComponentAnimator animator;
        DisabledLayer disabledLayer;
        int slot = 0;
        int dragStartSlot = 0;
        bool dragging = false;
        juce::ImageComponent panelImage;
        bool enabledState = true;
        juce::RangedAudioParameter* enableParameter = nullptr;
        RoutingWindow* owner;

    private:
        void timerCallback() override {}
    };

private:
    void initModuleSlots();
    void layoutModules(bool writeBack, int durationMs);
    juce::Rectangle<int> boundsOfSlot(int slot) const;

    Module echo{"ECHO", *this}, drive{"DRIVE", *this}, phaser{"PHASER", *this}, spring{"SPRING", *this};
    std::array<Module*, 4> modules{&echo, &drive, &phaser, &spring};
    std::array<int, 4> slotToModule{0, 1, 2, 3};
    RavoProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RoutingWindow)
};
